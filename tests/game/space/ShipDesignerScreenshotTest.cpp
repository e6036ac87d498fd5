// The ship designer drawn headless as a player sees it, on the bundle's placeholder art:
// build/screenshots/designer/weapon_over_slot.png (a rare cannon pulled out of the weapons grid
// and held over the free slot, which lights up while the other free slots glow) and
// build/screenshots/designer/station_panned.png (the station designer, its hull pushed down
// by a finger so that its upper slot shows, the engine tab greyed out).
#include <gtest/gtest.h>

#include "game/core/config/GameConfig.h"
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

}  // namespace
}  // namespace korvane::test
