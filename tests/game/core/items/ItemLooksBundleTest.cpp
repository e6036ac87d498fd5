// The looks of the held tools from the bundle's own placeholder files: each kind's frame
// animation and particle effects load through the real builders without a complaint.
#include <gtest/gtest.h>

#include "game/core/items/ItemFixture.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

TEST_F(ItemWorldTest, ToolLooksLoadFromTheBundle) {
  if (!kelmora::test::bundleHas("transports/car3/car3.json")) GTEST_SKIP() << "the bundle is not assembled";
  kelmora::test::useGeneratedBundle();
  kelmora::DeckService::instance().loadAtlasMetadata("peeps/peeps.atlas", false);
  auto peep = std::make_shared<kelmora::GameObject>(kelmora::test::layer());
  peep->loadConfig("peep_1", Value::record({{"layers", Value::table()}}));
  kelmora::test::LogCapture capture;
  for (const char* id : {"exoskeleton", "car", "blaster"}) {
    ItemPtr item = make(id);
    auto prop = item->insertProp(*peep);
    ASSERT_TRUE(prop) << id;
    auto controller = peep->getFrameAnimation(*item->getAnimController());
    ASSERT_TRUE(controller) << id;
    EXPECT_EQ(controller->kind(), kelmora::GameObjectChild::Kind::FrameAnimation) << id;
    item->removeProp(*peep);
  }
  EXPECT_EQ(capture.count(kelmora::LogLevel::Warn), 0u) << (capture.lines().empty() ? "" : capture.lines()[0].message);
}

}  // namespace
}  // namespace korvane::test
