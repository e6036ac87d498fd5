#pragma once
// The ship designer on the UI shell's HUD with the bundle's placeholder skeletons and its ship
// and part catalogues: the player's adventurer of level 10 (seven slots) carries a common cannon
// of level 5 in slot 1 and a shield in slot 3; the owned parts are a rare cannon of level 7, a
// common laser of level 4, a common laser of level 12 (above the hull), a shield and an engine.
// Fingers go through the touch service at panels' world places, frames are stepped.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/space/ShipDesigner.h"
#include "game/space/SpaceGame.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/HudController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "platform/core/Json.h"

namespace korvane::test {

struct DesignerTest : ShellTest {
  std::shared_ptr<SpaceGame> space;
  std::vector<std::string> sounds;

  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
    kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
    kelmora::config().set("space_qualities", kelmora::test::bundleConfig("settings/collectables")["space_qualities"]);
    player()->getShip()->initialize(Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
    player()->getSpaceStation()->initialize(Value::record({{"shipId", "space_station_1"}, {"level", 1}}), 1);
    Value items = Value::table();
    items.set(1, part("plasma_cannon", 5, "common"));
    items.set(3, part("protector", 3, "common"));
    player()->getShipConfig().set("items", items);
    for (const Value& p : {part("plasma_cannon", 7, "rare"), part("plasma_beam", 4, "common"),
                           part("plasma_beam", 12, "common"), part("protector", 2, "common"), part("transam", 1, "common")}) {
      player()->getShipParts().append(p);
    }
    space = std::make_shared<SpaceGame>(std::weak_ptr<CombatController>{});
    game().setSpaceScreens(space);
  }

  static Value part(const char* id, int level, const char* quality) {
    return Value::record({{"id", id}, {"level", level}, {"quality", quality}});
  }

  ShipDesigner& open(bool station = false, Value tab = Value(1)) {
    space->showShipDesigner(station, tab);
    auto designer = space->getShipDesigner();
    designer->setSoundPlayer([this](const std::string& key) { sounds.push_back(key); });
    step(2);
    events->fired.clear();
    sounds.clear();
    return *designer;
  }
  ShipDesigner& designer() { return *space->getShipDesigner(); }
  Value shipItems() { return player()->getShipConfig()["items"]; }
  Value owned() { return player()->getShipParts(); }

  // --- fingers ---
  static kelmora::platform::gfx::Vec2 at(const kelmora::nui::PanelPtr& panel) { return panel->getProp()->worldLoc(); }
  static void finger(int type, double x, double y) {
    kelmora::TouchInputService::instance().onTouch(type, Value(7), {x + W / 2.0, H / 2.0 - y});
  }
  static void down(kelmora::platform::gfx::Vec2 p) { finger(kelmora::Touch::TYPE::Down, p.x, p.y); }
  static void move(kelmora::platform::gfx::Vec2 p) { finger(kelmora::Touch::TYPE::Move, p.x, p.y); }
  static void up(kelmora::platform::gfx::Vec2 p) { finger(kelmora::Touch::TYPE::Up, p.x, p.y); }
  // Down on the grid cell, a sideways exit out of the cell, then over the point.
  void pullFromGrid(const kelmora::nui::PanelPtr& cell, kelmora::platform::gfx::Vec2 to) {
    ASSERT_TRUE(cell);
    auto from = at(cell);
    down(from);
    move({from.x + 20, from.y});
    move({from.x + 160, from.y});
    move(to);
  }
  void dragFromGrid(const kelmora::nui::PanelPtr& cell, kelmora::platform::gfx::Vec2 to) {
    pullFromGrid(cell, to);
    up(to);
    step(10);
  }
  // Down on the part in a slot, then over the point and release.
  void dragFromSlot(int slot, kelmora::platform::gfx::Vec2 to) {
    auto panel = designer().getSlot(slot);
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->getChildren().empty()) << "slot " << slot << " holds no element";
    auto from = at(panel->getChildren().front());
    down(from);
    move({from.x + 15, from.y + 5});
    move({(from.x + to.x) / 2, (from.y + to.y) / 2});
    move(to);
    up(to);
    step(10);
  }
  // The laid-out grid cell of a displayed part record.
  kelmora::nui::PanelPtr cellOf(const Value& partRecord) {
    const Value& list = designer().getDisplayedList();
    for (std::size_t i = 1; i <= list.len(); ++i) {
      if (list[int(i)] == partRecord) return designer().getGrid()->getChild(int(i));
    }
    return nullptr;
  }
  Value ownedPart(const char* id, int level) {
    const Value list = owned();
    for (std::size_t i = 1; i <= list.len(); ++i) {
      if (list[int(i)]["id"] == Value(id) && list[int(i)]["level"] == Value(level)) return list[int(i)];
    }
    return Value();
  }
  // Where nothing of the designer accepts a drop: the empty hull area right of the hull, between
  // the information panel and the tooltip.
  kelmora::platform::gfx::Vec2 emptyHull() {
    auto area = designer().getView()->find(Value("ship_overlay")).first;
    auto c = at(area);
    return {c.x + area->getSize().first / 2 - 25, c.y + 60};
  }
  kelmora::platform::gfx::Vec2 overInventory() {
    auto c = at(designer().getScroll());
    return {c.x, c.y - 200};
  }
};

}  // namespace korvane::test
