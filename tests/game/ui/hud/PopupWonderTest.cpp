// The wonder's popup on the colony map: its claim pays the ready stage's reward and moves the
// wonder on, and does nothing before every item of the stage is in.
#include "game/ui/hud/buildings/PopupWonder.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/colony/buildings/WonderTestSupport.h"
#include "game/ui/UiTestSupport.h"

namespace korvane::test {
namespace {

using PopupWonderTest = WonderTestOn<UiTest>;

TEST_F(PopupWonderTest, ThePopupsClaimPaysTheReadyStagesRewardAndMovesTheWonderOn) {
  wonder = build();
  ASSERT_TRUE(wonder);
  while (wonder->getStage() < 4) {
    fillStage();
    wonder->nextStage();
  }
  auto popup = std::make_shared<PopupWonder>(wonder);
  const double scraps = player()->getScraps();
  popup->claim();
  EXPECT_EQ(wonder->getStage(), 4) << "not before every item is in";
  EXPECT_DOUBLE_EQ(player()->getScraps(), scraps);
  fillStage();
  popup->claim();
  EXPECT_EQ(wonder->getStage(), 5);
  EXPECT_DOUBLE_EQ(player()->getScraps(), scraps + 2000) << "the fourth stage pays 2000 scraps";
}

}  // namespace
}  // namespace korvane::test
