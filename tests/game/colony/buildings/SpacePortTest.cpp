// The space port and its expansions on the real colony map with the shipped catalogue: recipes
// that follow the ship's level (and the record they are written into), the stores' caps switching
// the expansions, the gauges, the repair of the crashed ship that raises the hangar and places the
// port's site, and a port with both expansions across a save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/config/ConfigFiles.h"
#include "fakes/Deliveries.h"
#include "game/core/CoreClasses.h"
#include "game/core/EconomyData.h"
#include "game/core/GameEvents.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SpaceStuffProgressBar.h"
#include "game/core/UiHooks.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/ColonyBuildingFixture.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/objects/StoryShips.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using colony::FusionCellFactory;
using colony::Hangar;
using colony::PortExpansion;
using colony::Shipyard;
using colony::SpaceFoodFactory;

// Reads a shipped file below KEL_SOURCE_DIR, or below the working directory when that variable is
// unset.
Value shippedConfig(const std::string& name) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return configfiles::read(std::string(src ? src : ".") + "/bundle/config/", name);
}

// One popup as the showMessage hook received it. A null title or text is kept as an empty string,
// so a test can compare plain strings.
struct Message {
  std::string title;
  std::string text;
  std::string style;
  bool closeControl;
};

// Ties each test to the shipped catalogue, a powered colony, and recorders for popups and events.
// The expansions change the catalogue record as well as their own state, so tests that run several
// cases have to reload "buildings" between them or expect the earlier case's values.
class SpacePortTest : public ColonyBuildingWorldFixture {
 protected:
  void SetUp() override {
    ColonyBuildingWorldFixture::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be checked again
    // here before the world is touched.
    if (IsSkipped()) return;
    const Value currencies = bundleConfig("settings/currencies");
    // Copies the currencies key by key to the top level of the config, which leaves the keys
    // already there in place.
    currencies.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    kelmora::config().set(SpaceStuffProgressBar::ID, bundleConfig("settings/presentation")[SpaceStuffProgressBar::ID]);
    // A fresh catalogue each test: the expansions write their recipes into it.
    useCatalogue(shippedConfig("buildings.json"));
    // The expansions only work with power. The store test later takes this balance below zero to
    // stop one.
    ledger().setEnergyDelta(100, EconomyData::EnergyType::Producer);
    savedHook = UiHooks::get().showMessage;
    // The hook captures this fixture, so it must not outlive it; TearDown puts the saved one back
    // before the base tears the world down.
    UiHooks::get().showMessage = [this](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text,
                                        const std::string& style, bool closeControl) {
      messages.push_back({title ? title->toString() : "", text ? text->toString() : "", style, closeControl});
    };
    kelmora::Events::instance().addEventHandler(events);
  }
  void TearDown() override {
    UiHooks::get().showMessage = savedHook;
    ColonyBuildingWorldFixture::TearDown();
  }

  Player& player() { return *GameWorld::instance().getPlayer(); }
  // Writes through to the ship's own config, because a Value copy shares its table. It fires no
  // event: the expansions keep their recipe until the test fires SHIP_UPGRADED.
  void setShipLevel(double level) {
    Value ship = player().getShip()->getConfig();
    ship.set("level", level);
  }
  // Looks the record up anew on each call. A Value held from before "buildings" was replaced would
  // still point into the old catalogue.
  Value record(const std::string& id) { return kelmora::config()["buildings"][id]; }
  std::string text(const Value& v) { return kelmora::json::encode(v); }
  // The types that have an input slot now, in the container's own order. They can differ from
  // getInputTypes, which holds the amounts the recipe asks for.
  std::vector<std::string> inputSlotTypes(const PortExpansion& expansion) {
    std::vector<std::string> out;
    for (const auto& [type, slot] : expansion.getInput()) out.push_back(type);
    return out;
  }
  // Straight into the expansion, as arriving workers do.
  void deliver(PortExpansion& expansion, const std::string& type, int n) { fakes::deliverItems(expansion, type, n); }
  // Updates of 1 s until the store changes (or a limit); the seconds taken.
  int runUntilStoreChanges(PortExpansion& expansion, int limit = 5000) {
    const double before = expansion.getStore();
    int n = 0;
    while (expansion.getStore() == before && n < limit) {
      expansion.update(1);
      ++n;
    }
    return n;
  }
  kelmora::ClassRegistry classes() {
    kelmora::ClassRegistry table;
    registerCoreClasses(table);
    registerColonyClasses(table);
    return table;
  }
  // Wraps the JSON in a record under "o", since the reader works on a whole document, and takes
  // the object out again. It neither places the object on the map nor calls onDeserialized; the
  // test does both, in the order it needs.
  template <typename Kind>
  std::shared_ptr<Kind> loadOne(const std::string& json) {
    kelmora::Deserializer reader;
    reader.setCreationTable(classes());
    return reader.deserialize(kelmora::json::decode(R"({"o":)" + json + "}"))["o"].template as<Kind>();
  }

  std::function<void(kelmora::LocalizedStringPtr, kelmora::LocalizedStringPtr, const std::string&, bool)> savedHook;
  // Collects over the whole test. Tests with several cases clear it before they count.
  std::vector<Message> messages;
  std::shared_ptr<EventRecorder> events = std::make_shared<EventRecorder>();
};

// The gauge is a "progress" animation held at one time, and that time is the share of the cap: 3
// of 5 holds it at 0.6. A store above its cap is not cut off, so 200 of 150 gives 1.333, and a cap
// of zero gives 0 instead of a division by zero.
TEST_F(SpacePortTest, TheGaugeHoldsItsProgressAtTheStoresShareOfTheCapUnclamped) {
  struct Case {
    double value, cap, time;
  };
  const std::vector<Case> cases = {{3, 5, 0.6}, {0, 5, 0}, {5, 5, 1}, {200, 150, 200.0 / 150}, {4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.cap));
    auto gauge = std::make_shared<SpaceStuffProgressBar>(layer());
    gauge->initialize();
    ASSERT_TRUE(gauge->getSpineSkeletons() && !gauge->getSpineSkeletons()->empty()) << "the indicator skeleton loads";
    gauge->setMaxValue(c.cap);
    gauge->setProgress(c.value);
    auto skeleton = gauge->getSpineSkeletons()->front()->spineObject();
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->getCurrentAnimation(1), "progress");
    // forcedTime is empty while a track runs freely, so it has to be checked before it is
    // dereferenced.
    ASSERT_TRUE(skeleton->track(1) && skeleton->track(1)->forcedTime);
    EXPECT_DOUBLE_EQ(*skeleton->track(1)->forcedTime, c.time);
    gauge->destroy();
  }
}

// A newly built factory reports recipe 1 but keeps the amounts of its catalogue record, 15
// building blocks and 5 titanium. A factory loaded at recipe 1 gets the recipe's own 30 and 10
// instead, as the saved level test shows. The record's values therefore last until the first real
// rise.
TEST_F(SpacePortTest, ANewExpansionKeepsTheRecordsValuesUntilAShipUpgradeRaisesItsRecipe) {
  auto factory = finishedOn<FusionCellFactory>("fusion_cells_factory", {12, 12});
  EXPECT_EQ(factory->getRecipeLevel(), 1);
  EXPECT_EQ(text(factory->getInputTypes()), R"({"building_block":15,"titanium":5})") << "the record's own input";
  // Level 5 still belongs to recipe 1, so the event must neither rewrite the input nor show a
  // popup.
  setShipLevel(5);
  kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED);
  EXPECT_EQ(factory->getRecipeLevel(), 1) << "recipe 1 is no rise";
  EXPECT_EQ(text(factory->getInputTypes()), R"({"building_block":15,"titanium":5})");
  EXPECT_TRUE(messages.empty());
  // Level 13 reaches recipe 2, and now the whole input is replaced: building blocks and titanium
  // are gone, not merged with the new types.
  setShipLevel(13);
  kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED);
  EXPECT_EQ(factory->getRecipeLevel(), 2);
  EXPECT_EQ(text(factory->getInputTypes()), R"({"cable":4,"parts":2,"silicon":4})");
  factory->destroy();
}

// Each case loads an expansion at a saved recipe, gives it a delivered item and a reserved slot,
// then raises the ship's level. The recipe, the catalogue record, the production buffer and the
// input slots must all agree afterwards, since each of them holds its own view of the recipe.
TEST_F(SpacePortTest, AShipUpgradeMovesTheRecipeUpOnlyAndRebuildsTheInputSide) {
  struct Case {
    const char* name;
    const char* id;
    int savedLevel;
    double shipLevel;
    int recipe;  // after the upgrade
    const char* input;
    // What one production run takes, as opposed to the stock that is ordered. For fusion cells it
    // is half the input: 4 cables ordered, 2 used per run.
    const char* bufferInput;
  };
  // The third case is the one that must not change: ship level 13 alone would give recipe 2, but
  // the save already holds 3, so 3 stays. The second skips recipes 2 and 3 in a single event.
  const std::vector<Case> cases = {
      {"fusion cells to recipe 2", "fusion_cells_factory", 1, 13, 2, R"({"cable":4,"parts":2,"silicon":4})",
       R"({"cable":2,"parts":1,"silicon":2})"},
      {"fusion cells straight to the last", "fusion_cells_factory", 1, 40, 4, R"({"acid":10,"battery":4,"titanium":40})",
       R"({"acid":5,"battery":2,"titanium":20})"},
      {"fusion cells never go back", "fusion_cells_factory", 3, 13, 3, R"({"cable":8,"chip":2,"silicon":4})",
       R"({"cable":4,"chip":1,"silicon":2})"},
      {"space food at level 10", "space_food_factory", 1, 10, 3, R"({"bread":10,"juice":10,"meat":10})",
       R"({"bread":2,"juice":1,"meat":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before wrote its recipe into the record, so the catalogue is read again to start
    // from the shipped values.
    kelmora::config().set("buildings", shippedConfig("buildings.json"));
    messages.clear();
    const std::string cls = std::string(c.id) == "fusion_cells_factory" ? "FusionCellFactory" : "SpaceFoodFactory";
    // The saved form nests the building's id and cell below "extendableBuilding", while "rLevel"
    // sits beside it at the top.
    auto expansion = loadOne<PortExpansion>(R"({"__id":"class korvane.game.map.buildings.)" + cls +
                                            R"(","rLevel":)" + std::to_string(c.savedLevel) +
                                            R"(,"extendableBuilding":{"building":{"id":")" + c.id + R"(","pos":[12,12]}}})");
    ASSERT_TRUE(expansion);
    GameWorld::instance().addMapObject(expansion);
    // Applies the saved recipe and builds the input slots, so the slot types can only be read
    // after this call.
    expansion->onDeserialized();
    // Something delivered for the old recipe, and a worker still carrying one more.
    const std::string oldType = inputSlotTypes(*expansion).front();
    deliver(*expansion, oldType, 1);
    // The slot belongs to the old recipe's input. The test keeps this handle across the upgrade,
    // just as a worker on the way would.
    SlotPtr carried = expansion->reserveInputSlot(oldType);
    ASSERT_TRUE(carried);

    setShipLevel(c.shipLevel);
    kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED, Value("ship"), Value(c.shipLevel));
    EXPECT_EQ(expansion->getRecipeLevel(), c.recipe);
    EXPECT_EQ(text(expansion->getInputTypes()), c.input);
    EXPECT_EQ(text(record(c.id)["input"]), c.input) << "written into the catalogue record";
    // Lists in a Value count from one, so index 1 is the first and only buffer.
    EXPECT_EQ(text(record(c.id)["buffers"][1]["input"]), c.bufferInput);
    ASSERT_EQ(expansion->getBuffers().size(), 1u);
    // The buffer is rebuilt too and must not carry on with a run of the old recipe.
    EXPECT_TRUE(expansion->getBuffers().front()->isIdle());
    EXPECT_EQ(text(Value(expansion->getBuffers().front()->getInput().size())),
              std::to_string(record(c.id)["buffers"][1]["input"].tablePtr()->count()));
    // False for the case that stays at recipe 3. There the popup must be missing and the input
    // side is left as it was, so the checks below do not apply.
    const bool changed = c.recipe != c.savedLevel;
    EXPECT_EQ(messages.size(), changed ? 1u : 0u);
    if (changed) {
      EXPECT_EQ(messages[0].title, "Attention");
      EXPECT_FALSE(messages[0].closeControl);
      EXPECT_EQ(messages[0].style, "GREEN");
      // Delivered items are lost, new empty slots of the new types are ordered.
      for (const auto& [type, slot] : expansion->getInput()) {
        EXPECT_TRUE(expansion->getInputTypes()[type].isNumber()) << type;
        EXPECT_EQ(slot->getNumExistingContent(), 0) << type;
        ASSERT_TRUE(expansion->getInputTasks().count(type)) << type;
      }
      // The loop proved that each slot is wanted by the recipe; equal counts prove that no wanted
      // type lacks a slot.
      EXPECT_EQ(expansion->getInput().size(), expansion->getInputTypes().tablePtr()->count());
      // The worker arrives with the old item: it is destroyed, not stored.
      auto item = ItemFactory().create(oldType);
      // The carried slot is no longer part of the input. Storing into it would lose the item
      // unseen, and storing by type could fill a new slot with an item from an old order, so the
      // expansion destroys what arrives.
      expansion->placeItem(carried, item);
      EXPECT_TRUE(item->isDestroyed());
      // Some types return in a later recipe, as titanium does in recipes 1 and 4. A slot of the
      // old type may therefore exist again, but it has to be empty.
      EXPECT_FALSE(expansion->getInput().count(oldType) && expansion->getInput().at(oldType)->getNumExistingContent() > 0);
    }
    // A second upgrade event of the same level changes nothing.
    messages.clear();
    // The recipe for this level is already in force, so the same event must not wipe deliveries
    // again or repeat the popup.
    kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED, Value("ship"), Value(c.shipLevel));
    EXPECT_EQ(expansion->getRecipeLevel(), c.recipe);
    EXPECT_TRUE(messages.empty());
    // Frees the cell, because the next case loads its expansion at the same place.
    GameWorld::instance().removeMapObject(expansion);
    expansion->destroy();
  }
}

// The amounts in the text are those for one product, not the ordered stock. At recipe 2 the input
// is 4 cables, 2 parts and 4 silicon, while the buffer uses 2, 1 and 2, and the popup names the
// latter.
TEST_F(SpacePortTest, TheRecipeNoticeNamesTheProductAndTheNewInputs) {
  // The items as the game reads them: their names are localised texts.
  kelmora::config().set("items", shippedConfig("items.json"));
  auto factory = finishedOn<FusionCellFactory>("fusion_cells_factory", {12, 12});
  setShipLevel(13);
  kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED);
  ASSERT_EQ(messages.size(), 1u);
  const std::string expected =
      "Your ship is much more advanced now.\nFrom now on to make 1 Fusion cell you will need\n 2 Cables, 1 Parts, 2 Silicon";
  EXPECT_EQ(messages[0].text, expected);
  factory->destroy();
}

// A level above the list is cut to the last recipe without a warning: 7 becomes 4. Zero, a
// negative number and a text are no levels at all; they fall back to recipe 1 and leave a warning
// in the log. The text "3" counts as invalid too, although its digits would fit.
TEST_F(SpacePortTest, ASavedRecipeLevelIsAppliedWithinTheRecipeList) {
  struct Case {
    const char* name;
    // Spliced into the save as raw JSON, so the quotes of the text case belong to the value. A
    // null pointer leaves the key out altogether, which is the one way to reach recipe 1 without a
    // warning besides saving a valid 1.
    const char* saved;  // JSON, or nothing
    int level;
    bool logged;
  };
  const std::vector<Case> cases = {{"absent", nullptr, 1, false}, {"the second", "2", 2, false},
                                   {"beyond the four recipes", "7", 4, false}, {"zero", "0", 1, true},
                                   {"negative", "-3", 1, true}, {"text", "\"3\"", 1, true}};
  // The full input of recipes 1 to 4, so level n is found at index n - 1.
  const std::vector<std::string> inputs = {R"({"building_block":30,"titanium":10})", R"({"cable":4,"parts":2,"silicon":4})",
                                           R"({"cable":8,"chip":2,"silicon":4})", R"({"acid":10,"battery":4,"titanium":40})"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a warning from an earlier one cannot count here.
    kelmora::test::LogCapture sink;
    std::string saved = R"({"__id":"class korvane.game.map.buildings.FusionCellFactory",)";
    if (c.saved) saved += std::string(R"("rLevel":)") + c.saved + ",";
    saved += R"("extendableBuilding":{"building":{"id":"fusion_cells_factory","pos":[12,12]}}})";
    auto factory = loadOne<FusionCellFactory>(saved);
    ASSERT_TRUE(factory);
    factory->onDeserialized();
    EXPECT_EQ(factory->getRecipeLevel(), c.level);
    // The catalogue is not reloaded between the cases. "zero" follows one that ended at recipe 4,
    // so recipe 1 has to be applied actively and not just assumed to be in the record.
    EXPECT_EQ(text(factory->getInputTypes()), inputs[c.level - 1]);
    // The level in force is written back, so a save with 7 turns into one with 4.
    EXPECT_EQ(factory->serialize()["rLevel"].asInt(), c.level);
    EXPECT_EQ(sink.contains("recipe level", kelmora::LogLevel::Warn), c.logged);
    factory->destroy();
  }
}

// The product goes into the player's store, and a change of that store switches the expansion at
// once, without an update in between. The caps used here are 150 for space food and 5 for fusion
// cells.
TEST_F(SpacePortTest, EachStoreSwitchesItsExpansionOffAtTheCapAndOnBelowIt) {
  // The space food factory at 149 makes one unit: 150 switches it off, spending one switches it on.
  auto food = finishedOn<SpaceFoodFactory>("space_food_factory", {12, 12});
  player().addSpaceFood(149);
  ASSERT_TRUE(food->isEnabled());
  // The first tick starts the work; the ingredients come only after it.
  food->update(1);
  ASSERT_TRUE(food->isWorking());
  deliver(*food, "veggie", 3);
  deliver(*food, "water", 3);
  // Enough was delivered for one unit, which takes the store from 149 to 150. The bound of 100
  // seconds below also catches a run that never ends, since that would return 5000.
  const int seconds = runUntilStoreChanges(*food);
  EXPECT_LT(seconds, 100);
  EXPECT_DOUBLE_EQ(player().getSpaceFood(), 150);
  EXPECT_FALSE(food->isEnabled()) << "full store";
  EXPECT_EQ(food->getNumProducedItems(), 1);
  EXPECT_TRUE(food->getOutput().empty()) << "the unit went into the store, not an output slot";
  EXPECT_EQ(events->count("item_produced"), 0u);
  // The cap shows in the switch and the gauge. The full storage sign of ordinary output slots
  // stays off.
  EXPECT_FALSE(food->isIndicatorFullStorage());
  EXPECT_DOUBLE_EQ(food->getProgressIndicator()->getCurValue(), 150);
  ASSERT_FALSE(food->getBuffers().empty());
  EXPECT_EQ(food->getBuffers().front()->getBufferDisplay()->getCount(), 150) << "the badge counts the store";
  player().addSpaceFood(-1);
  EXPECT_TRUE(food->isEnabled());
  EXPECT_DOUBLE_EQ(food->getProgressIndicator()->getCurValue(), 149);

  // Switching on at the cap is refused with a popup; an unpowered factory stays on below it.
  auto cells = finishedOn<FusionCellFactory>("fusion_cells_factory", {15, 15});
  // Five cells fill the store, so the factory is already off before the player touches its switch.
  player().addFusionCells(5);
  EXPECT_FALSE(cells->isEnabled());
  cells->toggleEnable();
  EXPECT_FALSE(cells->isEnabled()) << "refused";
  // Just one popup, from the refused toggle. Both expansions have been switched off automatically
  // by now, and neither of those showed one.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "Can't enable Factory");
  EXPECT_EQ(messages[0].text,
            "You can not enable the Fusion Cell Factory since the Fusion Cell capacity limit has been reached.");
  EXPECT_TRUE(messages[0].closeControl);
  player().addFusionCells(-1);
  EXPECT_TRUE(cells->isEnabled()) << "back below the cap";
  // Takes away the whole balance and one more, which leaves it at -1 whatever the buildings use at
  // this point.
  ledger().setEnergyDelta(-ledger().getEnergy() - 1);
  cells->update(1);
  EXPECT_FALSE(cells->isWorking()) << "no power";
  // Being switched on and having power are separate states: a store below the cap keeps the
  // factory enabled while it stands still.
  player().addFusionCells(-1);
  EXPECT_TRUE(cells->isEnabled());
  cells->destroy();
  food->destroy();
}

TEST_F(SpacePortTest, ThePopupGaugeShowsTheStore) {
  // Stands in for the popup's view and keeps what it was told to draw. The share starts at -1, a
  // value no store can give, so a draw that never happened would fail the check.
  struct Icons : kelmora::Object, colony::OutputIconView {
    void setOutputIcons(const std::string& countText, double fraction) override {
      count = countText;
      held = fraction;
    }
    std::string count;
    double held = -1;
  };
  auto cells = finishedOn<FusionCellFactory>("fusion_cells_factory", {12, 12});
  auto food = finishedOn<SpaceFoodFactory>("space_food_factory", {15, 15});
  player().addFusionCells(3);
  player().addSpaceFood(200, true);  // a reward lifts it above the cap
  struct Case {
    std::shared_ptr<PortExpansion> expansion;
    const char* count;
    double fraction;
  };
  // The popup cuts the share at 1, unlike the gauge on the map, but its text still shows the real
  // amount: 200 of 150 draws a full bar with "200" on it. 3 of 5 cells gives 0.6.
  for (const Case& c : std::vector<Case>{{cells, "3", 0.6}, {food, "200", 1}}) {
    SCOPED_TRACE(c.expansion->getExpansionType());
    auto icons = std::make_shared<Icons>();
    auto draw = c.expansion->getOutputUpdateOverrideFunction();
    ASSERT_TRUE(draw);
    draw(c.expansion, icons);
    EXPECT_EQ(icons->count, c.count);
    EXPECT_DOUBLE_EQ(icons->held, c.fraction);
  }
  cells->destroy();
  food->destroy();
}

TEST_F(SpacePortTest, TheExpansionsKeepAnimatingWhenTheThrottleStopsBuildingsAndTheirGaugesHideWithThem) {
  auto food = finishedOn<SpaceFoodFactory>("space_food_factory", {12, 12});
  auto skeletons = food->getSpineSkeletons();
  ASSERT_TRUE(skeletons && !skeletons->empty());
  auto skeleton = skeletons->front()->spineObject();
  ASSERT_TRUE(skeleton);
  // Compared with the state before the call, so the test does not depend on whether the animation
  // runs in a headless setup.
  const bool before = skeleton->isAnimating();
  food->stopAnimations();
  EXPECT_EQ(skeleton->isAnimating(), before);
  // Its gauge stands and hides with it.
  food->setVisible(false);
  EXPECT_FALSE(food->getProgressIndicator()->isVisible());
  food->setVisible(true);
  EXPECT_TRUE(food->getProgressIndicator()->isVisible());
  food->destroy();
}

// A port of two by two cells on the test map, its catalogue position with it.
class PortTest : public SpacePortTest {
 protected:
  // Where the tests build the port, and also its catalogue position, so the site that the hangar
  // places lands here too.
  static constexpr MapPair PORT{6, 16};
  void SetUp() override {
    SpacePortTest::SetUp();
    if (IsSkipped()) return;
    smallPort();
    UiHooks::get().removeWreckedShip = [this] { ++wrecksRemoved; };
  }
  // Changes the catalogue in place. It has to run again after each reload of "buildings", or the
  // port takes its shipped size and position.
  void smallPort() {
    record("shipyard")["rotations"][1].set("size", Value::list({2, 2}));
    record("shipyard").set("position", Value::list({PORT.x, PORT.y}));
  }
  // The extra config by which an expansion names the cell of the port it belongs to.
  Value ownedBy(MapPair cell) { return Value::record({{"ownerCell", Value::list({cell.x, cell.y})}}); }
  bool registeredAsFake(const std::shared_ptr<kelmora::MapObject>& object) {
    const auto& fakes = GameWorld::instance().getMapController()->getBuildingSelector()->getFakeObjects();
    return std::find(fakes.begin(), fakes.end(), object) != fakes.end();
  }
  bool trigger(const char* name) { return player().getPermanentTrigger(name).truthy(); }
  // How often the port asked for the wrecked ship's decoration to go.
  int wrecksRemoved = 0;
};

// Covers a whole round trip: build and link, upgrade, save, destroy all three, reload the
// catalogue, load. After it the recipes can only come from the save, because the record holds the
// shipped values again.
TEST_F(PortTest, APortWithBothExpansionsComesBackFromASaveLinkedWithTheirRecipesAndTheShipOnTop) {
  auto port = finishedOn<Shipyard>("shipyard", PORT);
  EXPECT_EQ(events->count(Shipyard::EVENTS::Show), 1u) << "construction ended";
  EXPECT_EQ(wrecksRemoved, 1) << "the wreck is declared gone";
  EXPECT_TRUE(registeredAsFake(port));
  EXPECT_FALSE(port->getHoveringShip()) << "not before the quests let the ship be repaired";
  auto cells = finishedOn<FusionCellFactory>("fusion_cells_factory", {12, 12}, ownedBy(PORT));
  auto food = finishedOn<SpaceFoodFactory>("space_food_factory", {15, 15}, ownedBy(PORT));
  // Both expansions were given the port's cell as owner, yet the food factory does not appear
  // among the extensions.
  ASSERT_EQ(port->getExtensions().size(), 1u) << "only the fusion cell factory links itself";
  EXPECT_EQ(port->getExtensions().front(), cells);
  EXPECT_EQ(cells->getOwner(), port);
  setShipLevel(13);
  kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED);
  ASSERT_EQ(cells->getRecipeLevel(), 2);
  ASSERT_EQ(food->getRecipeLevel(), 3);
  // Two of the four cables, so the loaded factory shows both sides: a partly filled slot and types
  // that are still on order.
  deliver(*cells, "cable", 2);
  // Switched off by hand with its store below the cap, so the state after loading must come from
  // the save and not from the cap rule.
  food->toggleEnable();
  ASSERT_FALSE(food->isEnabled());
  // Set after the port was finished, so the ship is first created when the port is loaded.
  player().setPermanentTrigger("can_repair_ship");

  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"port", Value(std::static_pointer_cast<korvane::Building>(port))},
                                              {"cells", Value(std::static_pointer_cast<korvane::Building>(cells))},
                                              {"food", Value(std::static_pointer_cast<korvane::Building>(food))}}));
  const std::string saved = kelmora::json::encode(writer.serialize());
  // The old objects have to leave the map first, since the loaded ones take the same cells.
  for (const std::shared_ptr<korvane::Building>& b : std::vector<std::shared_ptr<korvane::Building>>{port, cells, food}) {
    GameWorld::instance().removeMapObject(b);
    b->destroy();
  }
  EXPECT_FALSE(registeredAsFake(port));
  // A new run: the catalogue as shipped, the recipes come from the save.
  kelmora::config().set("buildings", shippedConfig("buildings.json"));
  smallPort();
  events->fired.clear();

  kelmora::Deserializer reader;
  reader.setCreationTable(classes());
  const Value loaded = reader.deserialize(kelmora::json::decode(saved));
  auto port2 = loaded["port"].as<Shipyard>();
  auto cells2 = loaded["cells"].as<FusionCellFactory>();
  auto food2 = loaded["food"].as<SpaceFoodFactory>();
  ASSERT_TRUE(port2 && cells2 && food2);
  // All three are placed before the first onDeserialized. The port saves its expansions as cells
  // and looks for them on the map, so the factory must already stand at [12,12].
  for (const auto& b : std::vector<std::shared_ptr<kelmora::MapObject>>{port2, cells2, food2}) GameWorld::instance().addMapObject(b);
  port2->onDeserialized();
  cells2->onDeserialized();
  food2->onDeserialized();

  ASSERT_EQ(port2->getExtensions().size(), 1u);
  EXPECT_EQ(port2->getExtensions().front(), cells2);
  EXPECT_EQ(cells2->getOwner(), port2);
  EXPECT_EQ(text(port2->serialize()["extensions"]), "[[12,12]]");
  EXPECT_EQ(events->count(Shipyard::EVENTS::Show), 1u) << "fired again on load";
  EXPECT_TRUE(registeredAsFake(port2));
  EXPECT_EQ(cells2->getRecipeLevel(), 2);
  EXPECT_EQ(text(record("fusion_cells_factory")["input"]), R"({"cable":4,"parts":2,"silicon":4})");
  EXPECT_EQ(cells2->getInput().at("cable")->getNumExistingContent(), 2);
  EXPECT_TRUE(cells2->getInputTasks().count("silicon"));
  EXPECT_EQ(food2->getRecipeLevel(), 3);
  EXPECT_FALSE(food2->isEnabled());
  EXPECT_TRUE(food2->getInputTasks().empty()) << "switched off";
  EXPECT_EQ(text(food2->getInputTypes()), R"({"bread":10,"juice":10,"meat":10})");
  // The ship hovers on top, with its shadow, and is no map object.
  auto ship = port2->getHoveringShip();
  ASSERT_TRUE(ship);
  EXPECT_TRUE(ship->hasShadow());
  // The ship's level is still 13, which falls into the second model's range.
  EXPECT_EQ(ship->getBaseAnim(), "ship_2_");
  ASSERT_TRUE(ship->prop);
  const auto main = port2->getPropByName("main_prop");
  // The ship hangs on the port's "main_prop" when the model has one, otherwise on the port's own
  // prop.
  EXPECT_EQ(ship->prop->getParent(), main ? main : port2->prop);
  EXPECT_TRUE(GameWorld::instance().getMapObjectsOfInstance(HoveringShip::staticClass()).empty());
  port2->destroy();
  // The test still holds a pointer, so the ship can be asked after the port has unloaded it.
  EXPECT_FALSE(ship->isLoaded()) << "it goes with the port";
  cells2->destroy();
  food2->destroy();
}

// Older and damaged forms of the save must give a working port at the same cell. Cells that hold
// nothing or are no cells are dropped without failing the load.
TEST_F(PortTest, APortSavedWithoutExpansionsLoadsWithoutThemAndSavesNoExpansionCells) {
  struct Case {
    const char* name;
    const char* record;
    std::size_t extensions;
  };
  const std::vector<Case> cases = {
      {"no extensions key", R"("building":{"id":"shipyard","pos":[6,16]},"constructing":false)", 0},
      {"the flat form", R"("id":"shipyard","pos":[6,16])", 0},
      {"a cell that holds nothing", R"("building":{"id":"shipyard","pos":[6,16]},"extensions":[[12,12]])", 0},
      {"a cell that is no cell", R"("building":{"id":"shipyard","pos":[6,16]},"extensions":["x"])", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's text is spliced in after the class id, which is how the flat form can put id and
    // cell at the top level.
    auto port = loadOne<Shipyard>(std::string(R"({"__id":"class korvane.game.map.buildings.Shipyard",)") + c.record + "}");
    ASSERT_TRUE(port);
    GameWorld::instance().addMapObject(port);
    port->onDeserialized();
    EXPECT_EQ(port->getCellPos(), PORT);
    EXPECT_EQ(port->getExtensions().size(), c.extensions);
    // With no expansion linked the key is left out of the save, not written as an empty list; this
    // also clears a stale cell.
    EXPECT_TRUE(port->serialize()["extensions"].isNil());
    EXPECT_FALSE(port->getHoveringShip()) << "no trigger";
    GameWorld::instance().removeMapObject(port);
    port->destroy();
  }
}

// On the quests' start the port looks for a hangar and, if none stands, fires the event that the
// hangar's animation would have ended with. It then stops listening either way, so the second
// start event finds no one.
TEST_F(PortTest, WhenTheQuestsStartThePortTellsThemOnceThatNoHangarStands) {
  struct Case {
    const char* name;
    bool hangar;
    std::size_t fired;
  };
  for (const Case& c : std::vector<Case>{{"no hangar", false, 1}, {"a hangar stands", true, 0}}) {
    SCOPED_TRACE(c.name);
    auto port = finishedOn<Shipyard>("shipyard", PORT);
    std::shared_ptr<Hangar> hangar;
    if (c.hangar) {
      hangar = std::make_shared<Hangar>(layer());
      hangar->loadConfig(Value("hangar"), record("hangar"));
      GameWorld::instance().addMapObject(hangar, Hangar::POS);
    }
    // Finishing the port fired events of its own, which must not count here.
    events->fired.clear();
    kelmora::Events::instance().fire("achievement_service_started");
    kelmora::Events::instance().fire("achievement_service_started");
    EXPECT_EQ(events->count(Hangar::EVENT_HANGAR_ANIMATION_ENDED), c.fired);
    EXPECT_FALSE(port->isListening());
    if (hangar) {
      GameWorld::instance().removeMapObject(hangar);
      hangar->destroy();
    }
    GameWorld::instance().removeMapObject(port);
    port->destroy();
  }
}

// Follows the chain from wreck to port: the repair needs the trigger, the hangar's construction
// removes the wreck and places the site, and the finished port moves the hangar on. The test ends
// each animation by hand, so every step can be checked before the next one starts.
TEST_F(PortTest, RepairingTheWreckRaisesTheHangarWhoseConstructionPlacesThePortsSite) {
  // A smaller wreck, set before it is created because it takes its size from the record.
  record("crashed_ship")["variations"][1]["rotations"][1].set("size", Value::list({2, 2}));
  auto wreck = std::make_shared<CrashedShip>(layer());
  GameWorld::instance().addMapObject(wreck, MapPair{9, 13});
  ASSERT_TRUE(wreck->isLoaded());
  auto& game = GameWorld::instance();

  // Before the quests grant it: a popup, and nothing changes.
  EXPECT_FALSE(Hangar::repairCrashedShip());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "Crashed Ship");
  EXPECT_EQ(messages[0].text, "We lack resources to repair this ship but soon we should have them");
  EXPECT_EQ(messages[0].style, "SAND");
  EXPECT_TRUE(game.getMapObjectsOfInstance(Hangar::staticClass()).empty());
  EXPECT_FALSE(trigger("hangar_built"));
  EXPECT_FALSE(Hangar::hidesSelectionHud(*wreck));

  player().setPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt);
  auto hangar = Hangar::repairCrashedShip();
  ASSERT_TRUE(hangar);
  EXPECT_EQ(hangar->getCellPos(), Hangar::POS);
  EXPECT_EQ(game.getMapObjectsOfInstance(Hangar::staticClass()).size(), 1u);
  EXPECT_TRUE(trigger("hangar_built"));
  EXPECT_EQ(hangar->getAnimationName(), "construction");
  EXPECT_TRUE(Hangar::hidesSelectionHud(*wreck)) << "no selection HUD while the hangar is up";
  EXPECT_TRUE(wreck->isLoaded()) << "until the construction has played";

  hangar->endAnimation();
  EXPECT_FALSE(wreck->isLoaded()) << "destroyed";
  EXPECT_TRUE(game.getMapObjectsOfInstance(CrashedShip::staticClass()).empty());
  // The object found under the id "shipyard" is still a Foundation here, and only finishing it
  // gives the Shipyard.
  auto site = std::dynamic_pointer_cast<colony::Foundation>(game.getMapObjectById(Value("shipyard")));
  ASSERT_TRUE(site) << "the port's construction site, placed without confirmation";
  EXPECT_EQ(site->getCellPos(), PORT);
  // The site was placed through the buyer without leaving the player in the buying mode.
  EXPECT_FALSE(game.getMapController()->getBuildingBuyer()->isBuying());
  EXPECT_TRUE(Hangar::hidesSelectionHud(*site));

  // The port is finished: the hangar plays its part and the selection comes back.
  auto port = std::dynamic_pointer_cast<Shipyard>(site->finish(true));
  ASSERT_TRUE(port);
  // Finishing the port is enough to move the hangar; the test fires no event itself.
  EXPECT_EQ(hangar->getState(), Hangar::BUILT_SHIPYARD);
  EXPECT_EQ(hangar->getAnimationName(), "finished_port");
  EXPECT_TRUE(Hangar::hidesSelectionHud(*port));
  hangar->endAnimation();
  EXPECT_TRUE(trigger("hangar_idle_port"));
  // The selection comes back with the end of the animation, not with the finished port.
  EXPECT_FALSE(Hangar::hidesSelectionHud(*port));
  GameWorld::instance().removeMapObject(port);
  port->destroy();
  GameWorld::instance().removeMapObject(hangar);
  hangar->destroy();
}

}  // namespace
}  // namespace korvane::test
