// The wonder on the colony map: stage deliveries and the readiness check, claiming stages up to
// completion with the tech id each one unlocks, the save record across a load, and the hologram
// of the next look blinking on its one-second timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/config/ConfigFiles.h"
#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/CoreClasses.h"
#include "game/colony/buildings/WonderTestSupport.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/Wonder.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

TEST_F(WonderTest, AStageIsReadyOnlyWhenEveryItemIsIn) {
  wonder = build();
  ASSERT_TRUE(wonder);
  EXPECT_EQ(wonder->getStageCount(), 10);
  // Each stage has to be filled before it is claimed; two rounds of this lead from the first stage
  // to the third.
  fillStage();
  wonder->nextStage();
  fillStage();
  wonder->nextStage();
  ASSERT_EQ(wonder->getStage(), 3);
  EXPECT_EQ(wonder->getInputTypes(), (SlotUtil::CapacityMap{{"pump", 10}, {"silicon", 1000}, {"titanium", 1000}}));
  // Before any delivery the task calls for the stage's whole amount, and it shrinks as items
  // arrive.
  EXPECT_DOUBLE_EQ(taskCount("silicon"), 1000);
  EXPECT_DOUBLE_EQ(wonder->getInputTasks().at("silicon")->getPriority(), 100);
  deliver("pump", 10);
  deliver("titanium", 1000);
  // One silicon short keeps the whole stage unready, although the other two items are complete.
  // Acceptance is judged per type: silicon is still taken while the pumps are already refused.
  deliver("silicon", 999);
  EXPECT_FALSE(wonder->checkState());
  EXPECT_FALSE(wonder->canConfirmUpgrade());
  EXPECT_TRUE(wonder->acceptsItem("silicon"));
  EXPECT_FALSE(wonder->acceptsItem("pump")) << "the stage's ten are in";
  EXPECT_FALSE(wonder->acceptsItem("water")) << "not of this stage";
  deliver("silicon", 1);
  EXPECT_TRUE(wonder->checkState());
  EXPECT_TRUE(wonder->canConfirmUpgrade());
  // The last unit both makes the stage ready and brings the outstanding count to zero, so nothing
  // more is called for.
  EXPECT_DOUBLE_EQ(taskCount("silicon"), 0);
}

TEST_F(WonderTest, EachClaimUnlocksItsStageAndTheLastCompletesTheWonder) {
  wonder = build();
  ASSERT_TRUE(wonder);
  for (int stage = 1; stage <= 10; ++stage) {
    SCOPED_TRACE(stage);
    fillStage();
    wonder->nextStage();
    const auto fired = events->argsOf(Wonder::STAGE_COMPLETED_EVENT);
    // The captured events are not cleared between rounds, so a total equal to the stage number
    // means exactly one event per claim.
    ASSERT_EQ(fired.size(), static_cast<std::size_t>(stage));
    char expected[64];
    // The number is padded to two digits: stage 1 ends in _01 and stage 10 in _10. The longest id
    // has 34 characters and fits the buffer.
    std::snprintf(expected, sizeof expected, "intergalactic_transmitter_stage_%02d", stage);
    EXPECT_EQ(fired.back().asString(), expected);
    // This only bites once the stage number has passed 10: from then on no input slots may remain.
    EXPECT_TRUE(wonder->getInput().empty() || wonder->getStage() <= 10);
  }
  EXPECT_TRUE(wonder->isCompleted());
  EXPECT_TRUE(wonder->getInput().empty());
  EXPECT_TRUE(wonder->getInputTypes().empty());
  EXPECT_TRUE(wonder->getInputTasks().empty());
  EXPECT_TRUE(wonder->getSlotDisplays().empty());
  // With the input gone, every one of these types is refused, whichever stage once asked for it.
  for (const char* type : {"water", "pump", "silicon"}) EXPECT_FALSE(wonder->acceptsItem(type));
  EXPECT_FALSE(wonder->canConfirmUpgrade());
}

TEST_F(WonderTest, ASavedStageComesBackWithItsDeliveriesAndTheRestCalled) {
  wonder = build();
  ASSERT_TRUE(wonder);
  // Four claims lead to the fifth stage, which is then left partly delivered.
  for (int stage = 1; stage < 5; ++stage) {
    fillStage();
    wonder->nextStage();
  }
  deliver("copper", 300);
  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"o", Value(std::static_pointer_cast<korvane::Building>(wonder))}}));
  // The text is made before the wonder is destroyed, so the load has nothing but the saved record
  // to work from.
  const std::string text = kelmora::json::encode(writer.serialize());
  wonder->destroy();

  kelmora::ClassRegistry table;
  registerCoreClasses(table);
  registerColonyClasses(table);
  kelmora::Deserializer reader;
  reader.setCreationTable(std::move(table));
  wonder = reader.deserialize(kelmora::json::decode(text))["o"].as<Wonder>();
  ASSERT_TRUE(wonder);
  wonder->onDeserialized();
  EXPECT_EQ(wonder->getStage(), 5);
  EXPECT_EQ(wonder->getInput().at("copper")->getNumExistingContent(), 300);
  // The outstanding amount is worked out again from what was saved: 1000 copper less the 300
  // delivered gives 700, while the untouched blocks still need all 1000.
  EXPECT_DOUBLE_EQ(taskCount("copper"), 700);
  EXPECT_DOUBLE_EQ(taskCount("building_block"), 1000);
}

TEST_F(WonderTest, AMissingOrDamagedStageLoadsAsTheFirst) {
  struct Case {
    const char* name;
    const char* stage;  // the saved value's JSON, or nothing
    bool logged;
  };
  // Absence is normal and stays silent; a present but unusable value falls back to the first stage
  // with an error. The text "4" is rejected although it reads as a number. 1e10 does not fit a
  // 32-bit integer, so it has to be caught before any narrowing; 99 does fit and fails only on the
  // range of stages.
  const std::vector<Case> cases = {
      {"absent", nullptr, false}, {"zero", "0", true}, {"negative", "-3", true}, {"not whole", "2.5", true}, {"text", "\"4\"", true},
      {"far past the last", "1e10", true}, {"past the finished wonder", "99", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps an earlier case's error from counting for a later one.
    kelmora::test::LogCapture sink;
    kelmora::ClassRegistry table;
    registerCoreClasses(table);
    registerColonyClasses(table);
    kelmora::Deserializer reader;
    reader.setCreationTable(std::move(table));
    // The record is put together by hand because a working wonder would not write such values. For
    // the absent case the key is left out altogether, not written as null.
    std::string saved = std::string(R"({"o":{"__id":"class korvane.game.map.buildings.Wonder","building":{"id":")") + ID + R"("})";
    if (c.stage) saved += std::string(R"(,"stage":)") + c.stage;
    saved += "}}";
    auto loaded = reader.deserialize(kelmora::json::decode(saved))["o"].as<Wonder>();
    ASSERT_TRUE(loaded);
    loaded->onDeserialized();
    EXPECT_EQ(loaded->getStage(), 1);
    EXPECT_EQ(sink.contains("stage", kelmora::LogLevel::Error), c.logged);
    // Checking the three inputs shows that the first stage was really set up, not just its number
    // restored.
    EXPECT_EQ(loaded->getInputTypes().size(), 3u);
    loaded->destroy();
  }
}

TEST_F(WonderTest, TheHologramBlinksEachSecondBetweenTheSecondAndTheLastButOneStage) {
  struct Case {
    int stage;
    bool selected;
    bool hasHologram;
    int holoStage;
    std::vector<double> alphas;  // after each of three seconds
  };
  // The hologram shows the next stage's look, except at stage 1, where it shows stage 1 and stays
  // hidden. From 2 to 9 it alternates 1, 0, 1 by the second, selecting the wonder keeps it at 0,
  // and at stage 10 there is none, so no values are collected.
  const std::vector<Case> cases = {
      {1, false, true, 1, {0, 0, 0}},
      {2, false, true, 3, {1, 0, 1}},
      {9, false, true, 10, {1, 0, 1}},
      {5, true, true, 6, {0, 0, 0}},
      {10, false, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    wonder = build();
    ASSERT_TRUE(wonder);
    // The stage is reached by real claims, so the hologram goes through each change on the way;
    // for stage 1 the loop does not run.
    while (wonder->getStage() < c.stage) {
      fillStage();
      wonder->nextStage();
    }
    ASSERT_EQ(static_cast<bool>(hologram()), c.hasHologram);
    // Selection comes before the first second passes, so the blink never gets to show.
    if (c.selected) wonder->onSelected();
    std::vector<double> alphas;
    for (int second = 0; second < 3 && hologram(); ++second) {
      kelmora::Engine::get().stepSeconds(1, 0.25);
      alphas.push_back(hologram()->alpha);
    }
    EXPECT_EQ(alphas, c.alphas);
    if (hologram()) {
      EXPECT_EQ(hologram()->stage, c.holoStage);
    }
    // Each case builds its own wonder, so the old one is destroyed and released first.
    wonder->destroy();
    wonder.reset();
  }
}

}  // namespace
}  // namespace korvane::test
