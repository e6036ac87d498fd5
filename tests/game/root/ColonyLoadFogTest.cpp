// A colony load through the root starts from a clean fog: another colony's explored ground is
// fogged again, the starting areas are cut and the camera's bounds are the configured ones
// widened by them.
#include <gtest/gtest.h>

#include "game/colony/view/FogTestSupport.h"
#include "game/root/GameTestSupport.h"
#include "game/root/GameController.h"
#include "kelmora/map/camera/Nikon.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using FogTest = test::FogTestOn<test::GameTest>;

TEST_F(FogTest, EachColonyLoadStartsFromACleanFog) {
  kelmora::config().set("default_unfogged_areas", Value::list({Value::list({3, 20, 80})}));
  // Another colony's explored ground, and the bounds it widened.
  fog->cutCell({40, 50}, 5);
  ASSERT_TRUE(fog->isCut({40, 50}));
  player();
  game().deserialize(Value::record({{"deviceTimeAtThisSave", game().getTime()}}), {});
  EXPECT_FALSE(fog->isCut({40, 50}));
  const MapPair g = grid({40, 50});
  auto mask = fog->getMask()->capture();
  EXPECT_NEAR(red(mask, g.x, g.y), 1, 0.01) << "the old cut is fogged again";
  EXPECT_TRUE(fog->isCut({20, 80}));
  EXPECT_NEAR(red(mask, grid({20, 80}).x, grid({20, 80}).y), 0, 0.05);
  // The configured bounds, widened by the default area only: cell (20, 80) is at (6464, 2904).
  const auto hard = kelmora::Nikon::instance().getLimits();
  EXPECT_EQ(hard.leftTop, (kelmora::CameraPair{5080, 12512}));
  EXPECT_EQ(hard.rightBottom, (kelmora::CameraPair{12576, 1616}));
}

}  // namespace
}  // namespace korvane
