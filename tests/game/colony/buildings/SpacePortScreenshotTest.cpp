// The repaired ship's port on the bundled colony map, drawn headless for a person to look at
// (build/screenshots/port/): the wreck repaired into the port's site, the port finished with both
// expansions beside it, each with its store's gauge, and the ship hovering on top.
#include <gtest/gtest.h>

#include "game/colony/BundledColonyTest.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/objects/StoryShips.h"
#include "game/core/SpaceStuffProgressBar.h"
#include "platform/core/Engine.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct SpacePortScreenshotTest : BundledColonyWorldTest {
  static constexpr int W = 1600, H = 1200;

  void SetUp() override {
    BundledColonyWorldTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("port", W, H));
  }
  // Moves the device clock and the engine together in steps of 0.25 s, so that code reading either
  // sees the same time pass. A call with 0.5 makes two steps.
  void frames(double seconds) {
    constexpr double dt = 0.25;
    for (double t = 0; t < seconds; t += dt) {
      deviceClock->advance(dt);
      kelmora::Engine::get().step(dt);
    }
  }
  // Draws the object layer alone, with a viewport and camera set for this picture. The drawing
  // must come before keepScreenshot(), which keeps what was drawn last.
  kelmora::platform::gfx::Image shoot(const std::string& file, const MapPair& look) {
    const auto& layer = map->getObjectLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    auto view = std::make_shared<kelmora::platform::gfx::Camera>();
    view->setLoc(look.x, look.y);
    view->setScl(2);
    layer->setCamera(view);
    auto image = kelmora::test::drawOnce({layer});
    EXPECT_TRUE(kelmora::test::keepScreenshot("port", file));
    return image;
  }
  // Builds at the place given in the configuration, whose position list counts from 1, and skips
  // the player's confirmation. The owner is the port that the expansion belongs to.
  std::shared_ptr<colony::Foundation> placeSite(const std::string& id, const std::shared_ptr<kelmora::MapObject>& owner) {
    const Value position = config()["buildings"][id]["position"];
    auto site = game().getMapController()->getBuildingBuyer()->buildWithoutConfirmation(
        id, owner, MapPair{position[1].asNumber(), position[2].asNumber()});
    return std::dynamic_pointer_cast<colony::Foundation>(site);
  }
};

TEST_F(SpacePortScreenshotTest, TheWreckIsRepairedIntoAPortWithBothExpansionsAndTheirGauges) {
  const Value wreckCell = config()["buildings"][CrashedShip::ID]["position"];
  auto wreck = std::make_shared<CrashedShip>(map->getObjectLayer());
  game().addMapObject(wreck, MapPair{wreckCell[1].asNumber(), wreckCell[2].asNumber()});
  ASSERT_TRUE(wreck->isLoaded());
  // The trigger is set before the repair is asked for.
  player()->setPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt);
  auto hangar = colony::Hangar::repairCrashedShip();
  ASSERT_TRUE(hangar);
  frames(0.5);
  // The location is kept as a value, so both pictures of the site look at the same point.
  const auto root = wreck->getRootLocation();
  shoot("repair.png", {root.x, root.y + 300});
  // Ends the repair at once rather than playing it out; the port's site can then be found on the
  // map by its id.
  hangar->endAnimation();
  auto portSite = std::dynamic_pointer_cast<colony::Foundation>(game().getMapObjectById(Value("shipyard")));
  ASSERT_TRUE(portSite);
  frames(0.5);
  shoot("port_site.png", {root.x, root.y + 300});

  auto port = std::dynamic_pointer_cast<colony::Shipyard>(portSite->finish(true));
  ASSERT_TRUE(port);
  hangar->endAnimation();
  player()->setPermanentTrigger("can_repair_ship");
  // The ship is added by hand, after the trigger for repairing it is set, so that it appears in
  // the last picture.
  port->addHoveringShip();
  // The stores are filled before the expansions exist, so their gauges have to take up amounts the
  // player already holds.
  player()->addFusionCells(3);
  player()->addSpaceFood(100);
  auto cells = std::dynamic_pointer_cast<colony::FusionCellFactory>(placeSite("fusion_cells_factory", port)->finish(true));
  auto food = std::dynamic_pointer_cast<colony::SpaceFoodFactory>(placeSite("space_food_factory", port)->finish(true));
  ASSERT_TRUE(cells && food);
  // Both expansions were placed with the port as owner, but only one is listed among its
  // extensions.
  EXPECT_EQ(port->getExtensions().size(), 1u);
  frames(0.5);
  const auto portRoot = port->getRootLocation();
  shoot("port.png", {portRoot.x, portRoot.y + 500});
  // Three cells at a fraction of 0.6 mean a store of five, as 3 / 5 = 0.6; the food gauge shows
  // 100 of 150.
  EXPECT_DOUBLE_EQ(cells->getProgressIndicator()->getFraction(), 0.6);
  EXPECT_DOUBLE_EQ(food->getProgressIndicator()->getFraction(), 100.0 / 150);
}

}  // namespace
}  // namespace korvane::test
