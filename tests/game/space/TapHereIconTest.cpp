// The tutorial's "Tap here" marker on the bundle's move marker: its place and priority, and
// the scale that follows the camera's zoom until it is destroyed.
#include <gtest/gtest.h>

#include "game/space/SpaceMapTestSupport.h"
#include "game/space/TapHereIcon.h"
#include "kelmora/map/camera/Nikon.h"

namespace korvane::test {
namespace {

using kelmora::Value;

struct TapHere : SpaceMapFixture {};

TEST_F(TapHere, TheMarkerStandsWhereItIsPutAndKeepsOneSizeOnScreen) {
  auto layer = kelmora::RenderService::instance().createLayer();
  auto marker = std::make_shared<TapHereIcon>(layer);
  ASSERT_TRUE(marker->prop) << "built from the configured look";
  marker->setPriority(100000);
  marker->setPosition(-1000, 1300);
  EXPECT_EQ(marker->prop->getLoc().x, -1000);
  EXPECT_EQ(marker->prop->getLoc().y, 1300);
  EXPECT_EQ(marker->getPriority(), 100000);
  ASSERT_TRUE(labelOf(marker)) << "the move marker's skeleton";
  for (double zoom : {0.25, 0.5}) {
    SCOPED_TRACE(zoom);
    kelmora::Nikon::instance().seekZoomPercentage(zoom, 0, 0, 0, {}, true);
    wait(0.05);
    const double expected = kelmora::Nikon::instance().getTrueZoom() * 2;
    EXPECT_NEAR(marker->prop->getScl().x, expected, 1e-9);
  }
  marker->destroy();
  marker.reset();
  wait(0.05);  // the per-frame follow ended with the marker: nothing touches it any more
}

}  // namespace
}  // namespace korvane::test
