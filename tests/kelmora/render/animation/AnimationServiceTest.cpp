// Reading frame-animation files: the list, the name and direction filing, bad files and parts.
#include "kelmora/render/animation/AnimationService.h"

#include <gtest/gtest.h>

#include "kelmora/render/animation/AnimationTestSupport.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

class AnimationServiceTest : public ::testing::Test {
 protected:
  AnimationService& service() { return AnimationService::instance(); }
  test::AnimationBundle files;
};

TEST_F(AnimationServiceTest, EntriesAreListedAndFiledByNameAndDirection) {
  test::LogCapture logs;
  service().load("directions.json");
  ASSERT_TRUE(service().isLoaded("directions.json"));
  // Every entry with an animation is listed in reading order, named or not.
  const auto& list = service().getAnimations("directions.json");
  ASSERT_EQ(list.size(), 13u);
  EXPECT_EQ(list[0]->direction(), 0);
  EXPECT_EQ(list[10]->name(), "");
  EXPECT_TRUE(logs.contains("Skipping an entry without animation in directions.json", LogLevel::Warn));

  auto named = service().getNamedAnimations("directions.json");
  ASSERT_EQ(named->size(), 3u);  // walk, turn, nodir
  EXPECT_EQ(named->at("walk").size(), 8u);
  EXPECT_EQ(named->at("turn").size(), 2u);
  // Without a direction an entry is filed under 1, which is also getAnimation's default.
  EXPECT_EQ(service().getAnimation("directions.json", "nodir"), named->at("nodir").at(1));
  // A later entry with the same name and direction replaces the earlier one.
  EXPECT_EQ(service().getAnimation("directions.json", "walk", 0), list[12]);
  EXPECT_DOUBLE_EQ(service().getAnimation("directions.json", "walk", 0)->frameLength, 0.5);
  EXPECT_EQ(service().getAnimation("directions.json", "walk", 45), list[1]);
  EXPECT_EQ(service().getAnimation("directions.json", "walk", 30), nullptr);
  EXPECT_EQ(service().getAnimation("directions.json", "run", 0), nullptr);
  EXPECT_EQ(service().getAnimation("other.json", "walk", 0), nullptr);
}

TEST_F(AnimationServiceTest, AFileIsReadOnceAndObjectsWorkAsWellAsLists) {
  service().load("playback.json");
  auto run = service().getAnimation("playback.json", "run", 0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->frames, 4);
  // Changing the file on disk changes nothing once it is loaded.
  files.bundle.text("playback.json", "[]");
  service().load("playback.json");
  EXPECT_EQ(service().getAnimation("playback.json", "run", 0), run);

  // add() files a new entry into the same maps.
  auto extra = AnimationData::create(Value::record({{"frames", Value::table()}}),
                                     Value::record({{"name", "run"}, {"direction", 90}}));
  service().add("playback.json", extra);
  EXPECT_EQ(service().getAnimation("playback.json", "run", 90), extra);
  EXPECT_EQ(service().getAnimations("playback.json").back(), extra);
}

TEST_F(AnimationServiceTest, BadFilesLogAndAreTriedAgainLater) {
  for (const char* file : {"broken.json", "missing.json"}) {
    SCOPED_TRACE(file);
    test::LogCapture logs;
    service().load(file);
    EXPECT_TRUE(logs.contains(std::string("Couldn't parse json file: ") + file, LogLevel::Error));
    EXPECT_FALSE(service().isLoaded(file));
    EXPECT_TRUE(service().getAnimations(file).empty());
    EXPECT_TRUE(service().getNamedAnimations(file)->empty());
    service().addParts(file, Value::list({"body"}));  // prepares nothing, breaks nothing
  }
  // A file that is not a list or record of entries is not one either.
  files.bundle.text("number.json", "42");
  service().load("number.json");
  EXPECT_FALSE(service().isLoaded("number.json"));

  // Once the file is there, the next load reads it.
  files.bundle.text("missing.json", test::animationFixture("playback.json"));
  service().load("missing.json");
  EXPECT_TRUE(service().isLoaded("missing.json"));

  test::LogCapture quiet;
  service().load("");
  EXPECT_FALSE(service().isLoaded(""));
  EXPECT_EQ(quiet.count(LogLevel::Warn), 0u);
}

TEST_F(AnimationServiceTest, AddPartsPreparesEveryListedPartOnEveryAnimation) {
  Value parts = Value::list({"body", Value::list({"look", "1"})});
  EXPECT_EQ(AnimationService::partNames(parts), (std::vector<std::string>{"body", "look", "1"}));
  EXPECT_TRUE(AnimationService::partNames(Value()).empty());
  EXPECT_EQ(AnimationService::partNames(Value::list({1, 2})), (std::vector<std::string>{"1", "2"}));

  service().addParts("directions.json", parts);
  for (const auto& a : service().getAnimations("directions.json")) {
    EXPECT_TRUE(a->isPrepared("body"));
    EXPECT_TRUE(a->isPrepared("look"));
    EXPECT_TRUE(a->isPrepared("1"));
    EXPECT_FALSE(a->isPrepared("other"));
  }
  auto walk = service().getAnimation("directions.json", "walk", 90);
  ASSERT_TRUE(walk->getFrame(0, "look"));
  EXPECT_EQ(walk->getFrame(0, "look")->texture(), DeckService::instance().getTextureData("anim/look_1.png").texture);
}

}  // namespace
}  // namespace kelmora
