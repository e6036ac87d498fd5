// The game root's ad controller hears the unlocking quest through the event bus.
#include <gtest/gtest.h>

#include "fakes/FakeAdServices.h"
#include "game/core/AdsController.h"
#include "game/root/GameTestSupport.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane {
namespace {

using kelmora::Value;
using test::GameTest;

// Configures an ad service to start after the quest mission_merchant, sets up the game's ad
// controller and checks that no ad is available yet. Firing the completion event for that quest on
// the global bus must then make ads available, with no second setup call in between.
TEST_F(GameTest, TheUnlockingQuestOpensTheAdsWithoutANewLoad) {
  kelmora::config().set("tapjoy", Value::record({{"start_after_quest", "mission_merchant"}}));
  kelmora::config().set("supersonic_probability", 0);
  auto service = fakes::offerAdService("TapjoyBridge.ios");
  const auto& ads = game().getAdsController();
  ads->setup(Value::table());
  ASSERT_FALSE(ads->isAvailable());
  auto quest = std::make_shared<kelmora::Achievement>();
  // The id must equal the start_after_quest value configured above.
  quest->initConfig("mission_merchant", Value::table());
  kelmora::Events::instance().fire(kelmora::AchievementService::EVENTS::CompletedAchievement, Value(quest));
  EXPECT_TRUE(ads->isAvailable());
}

}  // namespace
}  // namespace korvane
