// The ship designer drawn headless as a player sees it, on the bundle's placeholder art:
// build/screenshots/designer/weapon_over_slot.png (a rare cannon pulled out of the weapons grid
// and held over the free slot, which lights up while the other free slots glow) and
// build/screenshots/designer/station_panned.png (the station designer, its hull pushed down
// by a finger so that its upper slot shows, the engine tab greyed out),
// build/screenshots/designer/part_one_material_short.png (a laser's information panel with its
// upgrade cost, one material short in red, the others held in grey) and
// build/screenshots/designer/tooltip_preview.png (a mounted cannon pulled off its slot: the
// tooltip shows the damage lost in red and the mass saved in green).
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/config/GameConfig.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/ShipDesignerTestSupport.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

struct DesignerScreenshot : DesignerTest {
  void SetUp() override {
    DesignerTest::SetUp();
    if (IsSkipped()) return;
    // The fonts and the rest of the game's configuration.
    loadGameConfiguration(kelmora::test::sourceBundle());
    kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
    kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
    kelmora::config().set("space_qualities", kelmora::test::bundleConfig("settings/collectables")["space_qualities"]);
  }
};

TEST_F(DesignerScreenshot, AWeaponDraggedOverASlot) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("designer", W, H));
  open();
  const Value cannon = ownedPart("plasma_cannon", 7);
  pullFromGrid(cellOf(cannon), at(designer().getSlot(2)));
  step(30);
  ASSERT_TRUE(designer().isDragging());
  EXPECT_EQ(skeletonOf(designer().getSlot(2))->getCurrentAnimation(1), "selected");
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("designer", "weapon_over_slot.png"));
  up(at(designer().getSlot(2)));
  step(10);
  EXPECT_EQ(shipItems()[2], cannon);
}

TEST_F(DesignerScreenshot, TheStationPanned) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("designer", W, H));
  open(true);
  const auto base = emptyHull();
  down(base);
  move({base.x + 30, base.y - 150});
  move({base.x + 60, base.y - 300});
  up({base.x + 60, base.y - 300});
  step(30);
  EXPECT_NE(designer().getHullView()->getPos(), (std::pair<double, double>{0, 0}));
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("designer", "station_panned.png"));
}

TEST_F(DesignerScreenshot, APartsPanelWithOneMaterialShort) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("designer", W, H));
  kelmora::config().set("item_upgrade_costs", kelmora::test::bundleConfig("item_upgrade_costs"));
  auto warehouse = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  warehouse->maxItems = 5000;
  warehouse->maxItemsPerType = 1000;
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  Value cost = Value::table();
  ShipInfoHelper::getUpgradeCost(laser["id"], 4, laser["quality"], cost);
  bool first = true;
  cost.tablePtr()->forEach([&](const Value& type, const Value& amount) {
    fakes::deliverItems(*warehouse, type.toString(), first ? amount.asNumber() - 2 : amount.asNumber());
    first = false;
  });
  auto cell = cellOf(laser);
  ASSERT_TRUE(cell);
  down(at(cell));
  up(at(cell));
  step(30);
  auto info = skeletonOf(designer().getInformationPanel());
  EXPECT_EQ(info->getCurrentAnimation(1), "item_information_upgrade_disabled");
  EXPECT_NE(text(info, "UPGRADE_COST_1_RED"), "");
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("designer", "part_one_material_short.png"));
}

TEST_F(DesignerScreenshot, TheTooltipPreviewsAMountedCannonPulledOff) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("designer", W, H));
  open();
  auto element = designer().getSlot(1)->getChildren().front();
  const auto from = at(element);
  down(from);
  move({from.x + 15, from.y + 5});
  move({from.x + 200, from.y + 150});
  step(30);
  auto tip = skeletonOf(designer().getTooltip());
  EXPECT_NE(text(tip, "TOOLTIP_STATISTIC_1_UPGRADED").find(ShipInfoHelper::Colours::Red), std::string::npos);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("designer", "tooltip_preview.png"));
  up(emptyHull());
  step(10);
}

}  // namespace
}  // namespace korvane::test
