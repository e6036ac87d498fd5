// A ground battle drawn headless on the colony map's object layer: a small hive with its grunts and
// marauders about it, armed workers at its edge firing, bullets in flight and a worker's remains.
// build/screenshots/battle/ground_battle.png shows it as a player would see it from above, and
// result.png the result window after a lost battle, over the map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/core/config/ConfigFiles.h"
#include "fakes/FakeBuildings.h"
#include "fakes/FakeHomes.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/battle/BattleController.h"
#include "game/battle/BattleModule.h"
#include "game/workers/units/BattleObject.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Weapon.h"
#include "game/colony/MapController.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/colony/objects/HiveTestSupport.h"
#include "game/battle/BattleWorldTest.h"
#include "game/battle/BattleUI.h"
#include "game/workers/units/Alien.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "game/ui/UIController.h"
#include "game/ui/popups/BattleResultPopup.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class GroundBattleScreenshotTest : public test::BattleWorldTest {};

TEST_F(GroundBattleScreenshotTest, AHiveItsAliensAndArmedWorkersFightOnTheMap) {
  constexpr int W = 1024, H = 640;
  // Opening comes first, so a machine without a headless window skips the test before an atlas or
  // a setting is loaded.
  if (!kelmora::platform::gfx::Window::get().open("battle", W, H)) GTEST_SKIP() << "no headless window";
  test::loadHiveAtlas();
  // Without KEL_SOURCE_DIR the path starts at the working directory, so the test then has to run
  // from the source root.
  const char* src = std::getenv("KEL_SOURCE_DIR");
  kelmora::config().set("peeps", configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "settings/colony.json")["peeps"]);
  const auto& layer = colony->map->getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));

  // Six grunts and two marauders. Battle state and modules are set by hand below, because this
  // test never calls startHiveBattle as the next one does.
  auto hive = test::restoreHive(*colony->map, test::hiveRecord("small_hive", test::alienCounts(6, 2)), {22, 22});
  hive->update(0);
  hive->setInBattle(true);
  BattleModule::attachNew(hive);
  for (const auto& [kind, list] : hive->getAliens()) {
    for (const auto& alien : list) BattleModule::attachNew(alien);
  }
  auto home = put<fakes::FakeHome>("house_1", {4, 34});
  const MapPair centre = colony->map->getWorldPosFromCell(hive->getCenterCellPos());
  std::vector<std::shared_ptr<Peep>> soldiers;
  for (int i = 0; i < 5; ++i) {
    auto p = peep({6, 6});
    home->addResident(p);
    p->setResidence(home);
    p->setItem(std::dynamic_pointer_cast<Weapon>(ItemFactory().create("blaster")));
    p->setInBattle(true);
    // Places the prop after the worker was made at cell {6, 6}. The five stand 60 apart in a
    // zigzag left of the hive: the offsets run from (-520, -260) and (-460, -190) to (-280, -260)
    // for i = 4.
    p->prop->setLoc(centre.x - 520 + i * 60, centre.y - 260 + (i % 2) * 70);
    BattleModule::attachNew(p);
    soldiers.push_back(p);
  }
  auto remains = BattleObject::create(layer, kelmora::config()["peep_data"]["death_anim"], 20);
  remains->prop->setLoc(centre.x - 600, centre.y - 180);

  auto& battles = this->battles();
  auto& game = this->game();
  // A few seconds of fighting, the aliens wandering meanwhile; the picture is taken mid-flight.
  for (int f = 0; f < 75; ++f) {
    const double dt = 1.0 / 30;
    // The engine's clock moves first, then units, battle modules and finally the controller, all
    // by the same dt; 75 frames of 1/30 s make 2.5 s.
    kelmora::Engine::get().step(dt);
    // Loops over a copy, since an update may change the game's own list: a worker who dies is
    // taken out of getUnits, which would upset a loop over it.
    for (const auto& unit : std::vector<GameWorld::UnitPtr>(game.getUnits())) unit->update(dt);
    for (const auto& p : soldiers) {
      if (p->battleModule) p->battleModule->update(dt);
    }
    for (const auto& [kind, list] : hive->getAliens()) {
      // The list is copied for the same reason, but the map of kinds is walked in place, so its
      // entries must stay put while the modules update.
      for (const auto& alien : std::vector<std::shared_ptr<Alien>>(list)) {
        if (alien->battleModule) alien->battleModule->update(dt);
      }
    }
    battles.update({}, dt);
  }
  // The picture would be saved even if nobody fired, so this check is what fails the test when
  // there is no fight.
  EXPECT_GT(battles.getShotsFired(), 0);

  auto cam = std::make_shared<kelmora::platform::gfx::Camera>();
  // Zoomed out so the whole hive, its aliens and the workers show.
  cam->setLoc(centre.x, centre.y + 60);
  // 1024 x 640 pixels at 2.2 cover about 2253 x 1408 map units, so the remains, 600 left of the
  // centre, fall well inside the half width of 1126.
  cam->setScl(2.2, 2.2);
  layer->setCamera(cam);
  kelmora::test::drawOnce({layer}, {0.16, 0.2, 0.14, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("battle", "ground_battle.png"));
}

TEST_F(GroundBattleScreenshotTest, TheResultWindowOfALostBattleShowsItsFigures) {
  constexpr int W = 1136, H = 640;
  kelmora::RenderService::instance().createWindow({double(W), double(H)});
  if (!kelmora::platform::gfx::Window::get().open("battle", W, H)) GTEST_SKIP() << "no headless window";
  // One function that ignores its arguments and answers 0.5 is registered under all three names.
  auto half = Value::function([](const kelmora::Args&) { return Value(0.5); }, "half");
  kelmora::Unpacker::instance().initFunctions(Value::record({{"default", half}, {"ui", half}, {"popups", half}}));
  test::loadHiveAtlas();
  const char* src = std::getenv("KEL_SOURCE_DIR");
  const std::string config = std::string(src ? src : ".") + "/bundle/config/";
  kelmora::config().set("peeps", configfiles::read(config, "settings/colony.json")["peeps"]);
  kelmora::config().set("fonts", configfiles::read(config, "settings/startup.json")["fonts"]);
  auto root = std::make_shared<UIController>(game().getMapController());

  // Two armed workers against a hive; one falls and the other retreats after 1:05.
  auto store = put<fakes::FakeWarehouse>("armoury", {10, 12});
  for (int i = 0; i < 2; ++i) {
    store->slotOf("blaster")->reservePlacing();
    store->slotOf("blaster")->placeContent(ItemFactory().create("blaster"));
  }
  // Two blasters fill the store, so it takes nothing else.
  store->maxItems = 2;
  game().getPlayer()->getEconomy()->recalculateItems();
  auto home = put<fakes::FakeHome>("house_1", {4, 34});
  std::vector<std::shared_ptr<Peep>> warriors;
  for (int i = 0; i < 2; ++i) {
    auto p = peep({8.0 + i, 8});
    home->addResident(p);
    p->setResidence(home);
    warriors.push_back(p);
  }
  auto hive = test::restoreHive(*colony->map, test::hiveRecord("small_hive", test::alienCounts(1, 0)), {26, 26});
  hive->update(0);
  auto& battles = this->battles();
  battles.startHiveBattle(hive, 2);
  // Arms them directly once the battle has started, so that no walk to the armoury is needed
  // before the fight.
  for (const auto& p : warriors) p->setItem(std::dynamic_pointer_cast<Weapon>(ItemFactory().create("blaster")));
  kelmora::Engine::get().step(1.0 / 30);
  battles.update({}, 1.0 / 30);
  // The clock jumps 65 s with no battles.update after it; with the frame before, that makes 65.03
  // s of battle.
  kelmora::Engine::get().step(65);
  auto alien = hive->getAliens().at("grunt").front();
  // The alive check runs before each hit, so the module is not used once the worker is dead. Five
  // hits are the upper limit, and the other worker is left to retreat.
  for (int i = 0; i < 5 && warriors[0]->isAlive(); ++i) warriors[0]->battleModule->onHit(*alien->battleModule);
  battles.retreat();
  auto window = std::dynamic_pointer_cast<BattleResultPopup>(battles.getBattleUI()->getResultPopup());
  ASSERT_TRUE(window && window->isOpen());
  // BattleTime counts from one and the rows from zero, hence the - 1. Seconds are not padded: 65 s
  // gives "1:5", not "1:05".
  EXPECT_EQ(window->getRows()[BattleResultPopup::BattleTime - 1].second, "1:5");
  for (int f = 0; f < 30; ++f) kelmora::Engine::get().step(1.0 / 30);

  const auto& layer = colony->map->getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto cam = std::make_shared<kelmora::platform::gfx::Camera>();
  const MapPair centre = colony->map->getWorldPosFromCell(hive->getCenterCellPos());
  cam->setLoc(centre.x, centre.y + 60);
  cam->setScl(2.2, 2.2);
  layer->setCamera(cam);
  // The map's layer goes in first and the controller's layers after it, so that the window is
  // painted over the map.
  std::vector<kelmora::platform::gfx::LayerPtr> layers{layer};
  for (const auto& l : root->getLayers()) {
    l->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    layers.push_back(l);
  }
  // The picture is of the window over the map, without the fog a map gets when it is built while
  // a window is open (an earlier test's).
  if (const auto& fog = colony->map->getFog()) fog->disable();
  kelmora::test::drawOnce(layers, {0.16f, 0.2f, 0.14f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("battle", "result.png"));
}

}  // namespace
}  // namespace korvane
