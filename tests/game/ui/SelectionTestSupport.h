#pragma once
// The colony HUD's selection on the colony map, with the shipped catalogue's records on a small
// bare footprint (so that nothing needs their art), the shipped items, colony settings and
// aliens, and buildings of the real classes made from those records.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/core/config/ConfigFiles.h"
#include "fakes/FakeColony.h"
#include "game/ui/UiTestSupport.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/BuildingStatus.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/objects/AlienHive.h"
#include "support/Rotations.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {

using ObjectRef = std::shared_ptr<kelmora::MapObject>;
using Labels = std::vector<std::string>;

using kelmora::test::rotation;

// The shipped items, aliens, expeditions, colony settings and building records, each building on
// a bare 2 x 2 footprint, with a plain warehouse "test_store" the catalogue lacks.
inline void useShippedRecords() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  const std::string dir = std::string(src ? src : ".") + "/bundle/config/";
  kelmora::config().set("items", configfiles::read(dir, "items.json"));
  kelmora::config().set("aliens", configfiles::read(dir, "aliens.json"));
  kelmora::config().set("expeditions", configfiles::read(dir, "expeditions.json"));
  for (const char* file : {"settings/colony.json", "settings/currencies.json"}) {
    configfiles::read(dir, file).tablePtr()->forEach([](const Value& key, const Value& value) {
      kelmora::config().set(key, value);
    });
  }
  // The shipped records with a small bare footprint, so that nothing needs their art.
  Value catalogue = configfiles::read(dir, "buildings.json");
  Value buildings = Value::table();
  catalogue.tablePtr()->forEach([&](const Value& id, const Value& record) {
    if (!record.isTable()) return;
    Value copy = Value::table();
    record.tablePtr()->forEach([&](const Value& key, const Value& value) {
      if (key != Value("variations")) copy.set(key, value);
    });
    copy.set("rotations", rotation(2, 2));
    buildings.set(id, copy);
  });
  buildings.set("test_store", Value::record({{"type", "warehouse"}, {"name", "Store"}, {"rotations", rotation(2, 2)}}));
  kelmora::config().set("buildings", buildings);
}

// A mine spot of the mine's id, and an alien hive of the hives table's id, made from their records.
inline ObjectRef mineSpot(const std::string& id) {
  auto mine = std::make_shared<colony::UnbuiltMine>(colony::BuildingFactory().getLayer());
  mine->loadConfig(Value(id), kelmora::config()["buildings"][id], 1, 1);
  return mine;
}
inline std::shared_ptr<AlienHive> alienHive(const std::string& id) {
  auto hive = std::make_shared<AlienHive>(colony::BuildingFactory().getLayer());
  hive->loadConfig(Value(id), kelmora::config()["aliens"]["hives"][id], 1, 1);
  return hive;
}

struct SelectionColonyTest : UiTest {
  std::shared_ptr<HudController> hud;
  std::shared_ptr<SelectionController> row;

  void TearDown() override { closePopups(); }
  void SetUp() override {
    if (!fakes::FakeColony::bundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    colony();
    useShippedRecords();
    // The ledger learns the weapon kinds from the items.
    player();
    recordEvents();
    game().setWindowController(std::make_shared<WindowController>("WINDOW"));
    game().setPopupController(std::make_shared<WindowController>("DIALOG"));
    hud = std::make_shared<HudController>(colony());
    game().setHudController(hud);
    row = hud->getSelectionController();
  }

  template <typename Kind>
  static ObjectRef made(const std::string& id) {
    auto b = std::make_shared<Kind>(colony::BuildingFactory().getLayer());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id]);
    return b;
  }
  // Placed at the cell (and set up as a finished building when asked) and selected.
  ObjectRef selected(ObjectRef object, MapPair cell = {8, 8}, bool finish = false) {
    game().addMapObject(object, cell);
    if (auto* steps = dynamic_cast<colony::ConstructionSteps*>(object.get()); steps && finish)
      steps->initializeAfterConstruction({}, {});
    colony()->getBuildingSelector()->select(object);
    return object;
  }
  // Deselected, off the map and destroyed.
  void drop(const ObjectRef& object) {
    colony()->getBuildingSelector()->deselect();
    game().removeMapObject(object);
    object->destroy();
  }
  // The popup shown last, none when none shows.
  static std::shared_ptr<Popup> lastPopup() { return Popup::shown().empty() ? nullptr : Popup::shown().back(); }
  static void closePopups() {
    while (!Popup::shown().empty()) Popup::shown().back()->close();
  }
  Labels labels() const {
    Labels out;
    for (const auto& b : row->getBottomLayout().getButtons()) out.push_back(b->getText());
    return out;
  }
};

}  // namespace korvane::test
