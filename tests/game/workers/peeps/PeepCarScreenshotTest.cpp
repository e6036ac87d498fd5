// A driver on the map, read back from a headless frame: the car's figure in place of the body,
// its two crates above it in the item's colour, beside a worker on foot carrying one
// (build/screenshots/peeps/driver.png).
#include <gtest/gtest.h>

#include "game/core/items/ItemFactory.h"
#include "game/core/items/Vehicle.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/peeps/PeepItemIndicator.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class PeepCarScreenshotTest : public test::WalkingTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", test::bundleConfig("items"));
  }
  std::shared_ptr<Peep> worker(MapPair cell) {
    auto peep = std::make_shared<Peep>(ground, nullptr);
    peep->generateIdentity("worker");
    peep->loadConfig("worker", Value::record({{"speed", 1}}));
    const MapPair c = centre(cell.x, cell.y);
    peep->prop->setLoc(c.x, c.y);
    return peep;
  }
};

TEST_F(PeepCarScreenshotTest, ADriverShowsTheCarInPlaceOfItsBodyWithItsTwoCratesAbove) {
  constexpr int W = 320, H = 240;
  ASSERT_TRUE(openWindow("driver", W, H));
  auto driver = worker({10, 30});
  auto walker = worker({11, 31});
  ItemFactory items;
  auto car = std::dynamic_pointer_cast<Vehicle>(items.create("car"));
  driver->setItem(car);
  driver->setItem(items.create("fruit"));
  driver->setItem(items.create("fruit"));
  walker->setItem(items.create("fruit"));
  ASSERT_EQ(driver->getItemCount(), 2);
  // Up the screen a driver's crates are in front of the car; down it a walker's are in front of it.
  driver->getItemIndicator()->updateDirection(0);
  walker->getItemIndicator()->updateDirection(180);
  for (const auto& p : {driver, walker}) {
    p->update(0);
    p->setPriority(map->getYLocPriorityForWorldPos(p->prop->getLoc().y));
  }
  auto body = driver->getFrameAnimation(Value(Peep::ANIM_CONTROLLER));
  ASSERT_TRUE(body && body->mainProp());
  EXPECT_FALSE(body->mainProp()->getVisible());
  EXPECT_FALSE(driver->getShadowProp()->getVisible());
  auto figure = driver->getFrameAnimation(Value(Vehicle::ANIM_CONTROLLER));
  ASSERT_TRUE(figure && figure->mainProp());
  EXPECT_TRUE(figure->mainProp()->getVisible());

  const Shot shot = shoot(std::vector<std::shared_ptr<Peep>>{driver, walker}, W, H);
  const auto at = driver->prop->getLoc();
  // The car is drawn where the driver stands, the crates 15 and 33 above it in the fruit's
  // colour; the walker's one crate is 30 above it.
  EXPECT_TRUE(shot.drawn(at.x, at.y - 20));
  const auto rgb = Item::getFloatColor("fruit");
  for (double y : {15.0, 33.0}) {
    const auto c = shot.at(at.x - 20, at.y + y);
    EXPECT_NEAR(c.r, rgb[0], 0.1) << y;
    EXPECT_NEAR(c.g, rgb[1], 0.1) << y;
  }
  const auto w = walker->prop->getLoc();
  const auto crate = shot.at(w.x - 20, w.y + 30);
  EXPECT_NEAR(crate.r, rgb[0], 0.1);
  EXPECT_TRUE(saveShot("driver.png"));
}

}  // namespace
}  // namespace korvane
