/*
 * Runs production buffers inside a fake building and checks when a run starts, how fast it goes,
 * when its products leave and what a save keeps. Typically a test puts a recipe in the building's
 * catalogue, builds a buffer from it, delivers inputs and calls the building's work, which starts
 * runs, advances them and hands out products. The recipe has to be set before the buffer loads it,
 * and the call that starts a run adds no progress to it. Speed also depends on the shared config
 * and economy, the mining charges and a static cheat value, so tests change those to vary the
 * duration.
 */
#include "game/core/items/ProductionBuffer.h"

#include <gtest/gtest.h>

#include "fakes/FakeBuildings.h"
#include "game/core/CoreClasses.h"
#include "game/core/items/ItemFixture.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/tools/LogRecorder.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "platform/core/Switches.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

struct ProductionBufferTest : ItemWorldTest {
  std::shared_ptr<fakes::FakeProductionBuilding> building =
      std::make_shared<fakes::FakeProductionBuilding>("smelter");

  ProductionBufferTest() {
    kelmora::config().set("slow_mining_multiplier", 0.2);
    Value ftue = Value::table();
    // The rows go from the largest population down, and each applies from its own figure upward:
    // 50 people get multiplier 1, while 8 people miss the 10 row and get 2 from the last one.
    const double steps[][2] = {{40, 1}, {35, 1.15}, {30, 1.33}, {25, 1.5}, {20, 1.66}, {15, 1.75}, {10, 1.9}, {0, 2}};
    for (const auto& s : steps) ftue.append(Value::record({{"population", s[0]}, {"multiplier", s[1]}}));
    kelmora::config().set("ftue_speed_multipliers", ftue);
    setRecipe(12, Value::record({{"titanium_ore", 2}}), Value::record({{"titanium", 1}}));
    economy().setPopulationDelta(50);
  }
  // Replaces the whole catalogue entry with a single recipe. A buffer picks it up in loadConfig,
  // so call this before addBuffer, or load the buffer again afterwards.
  void setRecipe(double duration, Value input, Value output) {
    building->setCatalogueEntry(Value::record(
        {{"buffers", Value::list({Value::record({{"duration", duration}, {"input", input}, {"output", output}})})}}));
  }
  // Recipes are numbered from 1, and setRecipe stores just one. The buffer joins the building's
  // list so that building->work() reaches it. The check is an EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  ProductionBufferPtr addBuffer() {
    auto buffer = std::make_shared<ProductionBuffer>();
    buffer->initialize();
    EXPECT_TRUE(buffer->loadConfig(1, building));
    building->buffers.push_back(buffer);
    return buffer;
  }
  // Each item gets its own reservation before it is placed, the same two steps a slot asks of a
  // worker.
  void deliver(const std::string& type, int count) {
    for (int i = 0; i < count; ++i) building->placeItem(building->reserveInputSlot(type), ItemFactory().create(type));
  }
  int held(const std::string& type) {
    SlotPtr slot = building->find(type);
    return slot ? slot->getNumExistingContent() : 0;
  }
  // An output slot may not exist before the first hand-out, so a missing one counts as zero, as in
  // held.
  int produced(const std::string& type) {
    auto it = building->output.find(type);
    return it == building->output.end() ? 0 : it->second->getNumExistingContent();
  }
};

TEST_F(ProductionBufferTest, RunsForTheScaledDurationAndCarriesTheRemainder) {
  auto buffer = addBuffer();
  deliver("titanium_ore", 4);
  building->work();  // starts the first run from the delivered ore
  ASSERT_TRUE(buffer->isProducing());
  EXPECT_EQ(held("titanium_ore"), 2);
  // With the starting call these are 12 calls, yet just 11 of the 12 seconds have passed, because
  // starting a run advances nothing.
  for (int i = 0; i < 11; ++i) building->work();
  EXPECT_EQ(produced("titanium"), 0);
  building->work();  // the 12th second finishes, hands out and starts again
  EXPECT_EQ(produced("titanium"), 1);
  EXPECT_TRUE(buffer->isProducing());
  EXPECT_EQ(held("titanium_ore"), 0);

  // At 1.25 a second the 10th second finishes the run and 0.5 s carries into the next one.
  deliver("titanium_ore", 2);
  // Nine calls give 11.25 of the 12 seconds, so the run is still going; the tenth brings it to
  // 12.5.
  for (int i = 0; i < 9; ++i) building->work(1.25);
  EXPECT_EQ(produced("titanium"), 1);
  building->work(1.25);
  EXPECT_EQ(produced("titanium"), 2);
  EXPECT_TRUE(buffer->isProducing());
  EXPECT_NEAR(buffer->getProgress(), 0.5 / 12, 1e-9);
}

TEST_F(ProductionBufferTest, DurationFollowsColonySize) {
  auto buffer = addBuffer();
  EXPECT_DOUBLE_EQ(buffer->getDuration(), 12);
  // Deltas add up: 50 - 42 leaves 8 people, whose multiplier 2 halves 12 seconds to 6, and the
  // later -8 brings the colony to zero.
  economy().setPopulationDelta(-42);  // 8 people
  EXPECT_DOUBLE_EQ(buffer->getDuration(), 6);
  economy().setPopulationDelta(-8);  // nobody: base speed
  EXPECT_DOUBLE_EQ(buffer->getDuration(), 12);
}

TEST_F(ProductionBufferTest, AMineWithoutChargesRunsSlowUntilRefreshed) {
  setRecipe(10, Value::table(), Value::record({{"titanium_ore", 1}}));
  // Set before the first work call, so that the run begins without a charge and goes at the slow
  // multiplier.
  building->fastCharges = 0;
  auto buffer = addBuffer();
  building->work();  // a recipe without inputs starts whenever idle
  ASSERT_TRUE(buffer->isProducing());
  EXPECT_FALSE(buffer->isFastMining());
  buffer->increaseProgress(5);
  // 5 seconds at 0.2 count as 1 of the 10 needed. After the refresh the next 5 count in full,
  // giving 6 of 10; the progress made slowly is kept as it was.
  EXPECT_NEAR(buffer->getProgress(), 0.1, 1e-9);
  buffer->refreshFastMining();
  buffer->increaseProgress(5);
  EXPECT_NEAR(buffer->getProgress(), 0.6, 1e-9);
}

TEST_F(ProductionBufferTest, DoesNotStartOnReservedOrMissingInputs) {
  auto buffer = addBuffer();
  deliver("titanium_ore", 1);
  // One ore is less than the two the recipe needs. In the next attempt two are held, but one is
  // promised, so again just one is free.
  EXPECT_FALSE(buffer->tryStartWork(building->slots));
  deliver("titanium_ore", 1);
  building->find("titanium_ore")->reserveTaking();  // promised to a worker
  EXPECT_FALSE(buffer->tryStartWork(building->slots));
  // A refused start takes nothing: both ores are still in the slot and the buffer stays idle.
  EXPECT_EQ(held("titanium_ore"), 2);
  EXPECT_TRUE(buffer->isIdle());
  EXPECT_FALSE(buffer->tryStartWork({}));  // no input slot of the type at all
}

TEST_F(ProductionBufferTest, ProductsWaitWhileTheOutputIsFull) {
  setRecipe(2, Value::table(), Value::record({{"titanium", 1}}));
  // No room for output, so a finished run has to keep its products in the buffer and cannot start
  // another.
  building->outputCapacity = 0;
  auto buffer = addBuffer();
  building->work();
  building->work();
  building->work();
  EXPECT_TRUE(buffer->isReady());
  EXPECT_EQ(buffer->getProducts().at("titanium")->getNumExistingContent(), 1);
  // One place opens up, and a single work call both empties the buffer into it and begins the next
  // run.
  building->outputCapacity = 1;
  building->work();
  EXPECT_EQ(produced("titanium"), 1);
  EXPECT_TRUE(buffer->isProducing());  // handed out, then the next run started
}

TEST_F(ProductionBufferTest, TheLedgerCountsEveryItemARunFinishesWhenItFinishes) {
  setRecipe(2, Value::table(), Value::record({{"titanium", 2}, {"battery", 1}}));
  building->outputCapacity = 0;
  addBuffer();
  // The first call starts the run and the next two fill its 2 seconds, so it finishes with 2
  // titanium and 1 battery, 3 items in total.
  building->work();
  building->work();
  building->work();
  EXPECT_EQ(economy().getNumProducedItems("titanium"), 2) << "counted at the finish, though nothing is handed out";
  EXPECT_EQ(economy().getNumProducedItems("battery"), 1);
  EXPECT_EQ(economy().getNumProducedItems(), 3);
  building->outputCapacity = 3;
  building->work();
  EXPECT_EQ(economy().getNumProducedItems(), 3) << "handing out counts nothing more";
}

TEST_F(ProductionBufferTest, MissingRecipeIsRefused) {
  auto buffer = std::make_shared<ProductionBuffer>();
  // The catalogue holds one recipe, so index 2 has none. The buffer is built by hand because
  // addBuffer expects loading to succeed.
  EXPECT_FALSE(buffer->loadConfig(2, building));
}

TEST_F(ProductionBufferTest, SaveRoundTripKeepsTheRunAndReadsTheRecipeAgain) {
  setRecipe(4, Value::table(), Value::record({{"titanium", 2}}));
  auto buffer = addBuffer();
  building->fastCharges = 0;
  building->outputCapacity = 0;  // the products stay in the buffer
  building->work();
  // The starting call above adds nothing; these 20 add 0.2 each and reach the duration of 4.
  for (int i = 0; i < 20; ++i) building->work();  // 4 work seconds at a fifth of the speed: ready
  ASSERT_TRUE(buffer->isReady());

  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"buffer", Value(kelmora::ObjectPtr(buffer))}}));
  const std::string text = kelmora::json::encode(writer.serialize());
  kelmora::ClassRegistry table;
  // The reader creates objects by the class name in the record, so the core classes have to be
  // registered before it runs.
  registerCoreClasses(table);
  kelmora::Deserializer reader;
  reader.setCreationTable(std::move(table));
  auto loaded = reader.deserialize(kelmora::json::decode(text))["buffer"].as<ProductionBuffer>();
  ASSERT_TRUE(loaded);

  setRecipe(8, Value::table(), Value::record({{"titanium", 3}}));  // the catalogue changed since
  // The saved index finds the recipe in the building again. Duration 8 and output 3 come from the
  // changed catalogue, while the finished products come from the save.
  ASSERT_TRUE(loaded->loadConfig(loaded->getIndex(), building));
  loaded->onDeserialized();
  EXPECT_TRUE(loaded->isReady());
  EXPECT_FALSE(loaded->isFastMining());
  EXPECT_EQ(loaded->getOutput().at("titanium"), 3);
  EXPECT_DOUBLE_EQ(loaded->getDuration(), 8);
  EXPECT_TRUE(loaded->getBufferDisplay()->isVisible());
  // The save held 2 titanium, made under the old recipe, so two calls give an item and the third
  // gives none, although the recipe now says 3. Taking the last product makes the buffer idle.
  EXPECT_TRUE(loaded->getProducedItem());
  EXPECT_TRUE(loaded->getProducedItem());
  EXPECT_FALSE(loaded->getProducedItem());
  EXPECT_TRUE(loaded->isIdle());
}

// A buffer writes its record straight into the save: the bytes are those of its table's encoding
// idle, part-way through a run (slow or fast) and ready with its products held.
TEST_F(ProductionBufferTest, TheDirectRecordIsTheTablesEncodingInEveryState) {
  setRecipe(4, Value::table(), Value::record({{"titanium", 2}, {"battery", 1}}));
  auto buffer = addBuffer();
  building->outputCapacity = 0;
  auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record({{"buffer", Value(kelmora::ObjectPtr(buffer))}}));
    const std::string text = kelmora::json::encode(writer.serialize());
    // Both ways of writing must agree to the byte. The text is returned so that a caller can also
    // look for what its state should contain.
    EXPECT_EQ(writer.serializeToJson(), text);
    return text;
  };
  EXPECT_NE(check("idle").find(R"("products":{})"), std::string::npos);
  building->work();
  building->work(1.5);
  ASSERT_TRUE(buffer->isProducing());
  check("producing");
  building->fastCharges = 0;
  building->work(0.25);
  check("producing slowly");
  // Even at 0.2 a second the remaining time takes about 13 calls. The limit of 60 lets a stuck run
  // fail at the assertion below instead of looping forever.
  for (int i = 0; i < 60 && !buffer->isReady(); ++i) building->work();
  ASSERT_TRUE(buffer->isReady());
  EXPECT_NE(check("ready").find(R"("titanium")"), std::string::npos);
}

// The fusion-cell factory built under other rules has no slot for the catalogue's input: it runs
// on its save version's inputs instead, quietly; any other building logs the misconfiguration.
TEST_F(ProductionBufferTest, AFusionCellFactoryWithoutTheInputSlotAdoptsItsVersionsInputs) {
  // These two types are added to the item catalogue so that deliver can create them for the cases
  // below.
  kelmora::config()["items"].set("computer", itemRecord("raw"));
  kelmora::config()["items"].set("photon_capacitor", itemRecord("raw"));
  auto log = kelmora::test::LogRecorder::attach(ProductionBuffer::logger());
  // Version 0 expects the same inputs as version 1; version 2 has its own.
  struct Case {
    int version;
    ProductionBuffer::Recipe input;
  } cases[] = {{1, {{"battery", 3}, {"computer", 1}}}, {2, {{"battery", 2}, {"photon_capacitor", 1}}},
               {0, {{"battery", 3}, {"computer", 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    game().getGameVersioningWrapper()->_fusionCellVersion = c.version;
    // A new building for each case, put in place before setRecipe and addBuffer since both work on
    // the current one. It starts with no slots or adopted inputs from the case before.
    building = std::make_shared<fakes::FakeProductionBuilding>(ProductionBuffer::FUSION_CELLS_FACTORY);
    setRecipe(1200, Value::record({{"titanium", 2}}), Value::record({{"fusion_cell", 1}}));
    auto buffer = addBuffer();
    for (const auto& [type, count] : c.input) deliver(type, count);
    // The first attempt swaps the inputs and still reports failure; the second one starts the run
    // and uses up everything delivered.
    EXPECT_FALSE(buffer->tryStartWork(building->slots));
    EXPECT_EQ(buffer->getInput(), c.input);
    EXPECT_TRUE(buffer->tryStartWork(building->slots));
    for (const auto& [type, count] : c.input) EXPECT_EQ(held(type), 0) << type;
  }
  // Checked before the smelter part, because the same recorder also catches the message expected
  // there.
  EXPECT_FALSE(log->contains("misconfigured"));

  // Any other building keeps its recipe and says what is wrong, every time.
  building = std::make_shared<fakes::FakeProductionBuilding>("smelter");
  setRecipe(12, Value::record({{"titanium", 2}}), Value::record({{"titanium_ore", 1}}));
  auto buffer = addBuffer();
  deliver("battery", 3);
  EXPECT_FALSE(buffer->tryStartWork(building->slots));
  // Tried twice because an adopted recipe would show at the second attempt, as it does for the
  // factory above.
  EXPECT_FALSE(buffer->tryStartWork(building->slots));
  EXPECT_EQ(buffer->getInput(), (ProductionBuffer::Recipe{{"titanium", 2}}));
  EXPECT_TRUE(log->contains("Production building misconfigured!"));
}

// The production cheat divides the duration under the debug or cheat switch; the speed switch
// divides it further, under the debug switch only; values that are not positive numbers are
// passed over.
TEST_F(ProductionBufferTest, TheCheatAndTheSpeedSwitchShortenTheRunsOfDevelopmentBuilds) {
  // From a base of 12: cheat 5 gives 2.4, speed 4 gives 3, and both together give 12 / 5 / 4 =
  // 0.6. The "cheats" case stays at 2.4 because its speed switch has no debug switch beside it.
  struct Case {
    const char* name;
    std::optional<double> cheat;
    bool debug, cheats;
    std::optional<std::string> speed;
    double duration;
  } cases[] = {{"release", 5, false, false, "4", 12},     {"debug", 5, true, false, std::nullopt, 2.4},
               {"cheats", 5, false, true, "4", 2.4},      {"debug and speed", 5, true, false, "4", 0.6},
               {"speed alone", std::nullopt, true, false, "4", 3}, {"bad speed", 5, true, false, "fast", 2.4},
               {"zero speed", std::nullopt, true, false, "0", 12}, {"zero cheat", 0.0, false, true, std::nullopt, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionBuffer::setCheatProductionMultiplier(c.cheat);
    kelmora::ScopedSwitch debug("_DEBUG", c.debug ? std::optional<std::string>("1") : std::nullopt);
    kelmora::ScopedSwitch cheats("_CHEATS", c.cheats ? std::optional<std::string>("1") : std::nullopt);
    kelmora::ScopedSwitch speed("_PRODUCTION_SPEED_MULTIPLIER", c.speed);
    // Built after the multiplier and switches are set, so that they are in force both when the
    // recipe loads and when the duration is read.
    auto buffer = std::make_shared<ProductionBuffer>();
    ASSERT_TRUE(buffer->loadConfig(1, building));
    EXPECT_DOUBLE_EQ(buffer->getDuration(), c.duration);
  }
  // The multiplier is static and outlives the test, so it is cleared to keep it out of later ones.
  ProductionBuffer::setCheatProductionMultiplier(std::nullopt);
}

}  // namespace
}  // namespace korvane::test
