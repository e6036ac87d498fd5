// The construction site on the bundled colony map: gathering the cost, starting construction,
// priorities, the switch, remains by state, the hand-over through the placement's factory, the
// shader's inputs, the placement dust, and the save record through the game's creation table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/workers/items/StaffSlots.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/BundledColonyTest.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/ColonyGround.h"
#include "game/core/CoreClasses.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using colony::Foundation;
using kelmora::config;

// Takes construction sites through their life: a site gathers deliveries into reserved slots,
// starts constructing when its list is complete, gains progress from its builders on update and is
// replaced by the finished building. The helpers play the parts around it: site() the placement,
// deliver() the carriers, worker() a builder and tick() the game loop. Tasks are read back from
// the game's main queue by building and kind, and events from the recorder started in SetUp. Tests
// that need another cost or duration change the shared catalogue before they create the site.
struct FoundationTest : BundledColonyWorldTest {
  void SetUp() override {
    BundledColonyWorldTest::SetUp();
    // A skip in the base SetUp ends only that function. Without this check the recorder would be
    // started on a world that is not there.
    if (IsSkipped()) return;
    recordEvents();
  }

  colony::BuildingFactory& factory() { return *game().getMapController()->getBuildingBuyer()->getBuildingFactory(); }
  TaskQueue& queue() { return *game().getMainTaskQueue(); }

  // A site of the id as the placement makes it: on the map at the cell, numbered, placed.
  std::shared_ptr<Foundation> site(const std::string& id, MapPair cell = {}) {
    // The factory hands back a general building; the cast gives null if it made something other
    // than a site, and the helper then stops before placing it.
    auto made = std::dynamic_pointer_cast<Foundation>(factory().createFoundation(id));
    EXPECT_TRUE(made) << id;
    if (!made) return nullptr;
    // Cell (0,0) means "not given" and puts the site at the centre, so this helper cannot place
    // one on (0,0) itself.
    game().addMapObject(made, cell.x == 0 && cell.y == 0 ? centre : cell);
    made->setConstructionNumber(0);
    // Comes last, when the site has its cell and number, because it may go further than gathering:
    // with an empty material list the site is already constructing when this returns.
    made->initializeFoundation();
    return made;
  }
  // Delivers n items of the type the way a worker's delivery does.
  int deliver(Foundation& s, const std::string& type, int n) {
    ItemFactory items;
    int placed = 0;
    for (int i = 0; i < n; ++i) {
      // No slot is given once the required count is reached, so the loop may end early. The result
      // is the number really placed, which can be less than n.
      auto slot = s.reserveInputSlot(type);
      if (!slot) break;
      s.placeItem(slot, items.create(type));
      ++placed;
    }
    return placed;
  }
  void deliverAll(Foundation& s) {
    s.getMaterialList().tablePtr()->forEach(
        [&](const Value& type, const Value& count) { deliver(s, type.asString(), count.asInt()); });
  }
  // Tasks of other sites share the queue, so both the building and the kind have to match.
  std::vector<TaskPtr> tasksOf(const std::shared_ptr<Foundation>& s, const kelmora::ClassInfo& kind) {
    std::vector<TaskPtr> out;
    for (const auto& task : queue().getTasks()) {
      if (task->getBuilding() == s && task->isInstanceOf(kind)) out.push_back(task);
    }
    return out;
  }
  PeepPtr worker() {
    // Made on first use and then shared by later workers, since many of the tests need none.
    if (!ground) ground = std::make_shared<ColonyGround>(game().getMapController()->getMap());
    auto peep = std::make_shared<Peep>(ground, game().getMainTaskQueue());
    peep->generateIdentity("worker");
    peep->loadConfig("worker", config()["peeps"]["worker"]);
    // The fixture keeps a hold of its own, so a worker lives on when the site that employed it is
    // gone and can still be asked for its workplace.
    peeps.push_back(peep);
    return peep;
  }
  // One tick of the map-object loop, with a second of frames for the shader's timed moves.
  void tick(Foundation& s, double seconds = 1) {
    // The update comes first because it sets where the shader's values should go; the frames after
    // it move them there. With update alone the site's progress grows but the transform does not
    // follow. One second makes 30 frames.
    s.update(seconds);
    kelmora::Engine::get().stepSeconds(seconds, 1.0 / 30);
  }

  WalkingGroundPtr ground;
  std::vector<PeepPtr> peeps;
};

TEST_F(FoundationTest, TheFactoryMakesASiteThatGathersTheCostOfItsConstructionNumber) {
  auto farm = site("grain_farm");
  ASSERT_TRUE(farm);
  EXPECT_STREQ(farm->className(), "korvane.game.map.buildings.Foundation");
  EXPECT_EQ(farm->getType(), "foundation");
  EXPECT_EQ(farm->getState(), Foundation::FOUNDATION);
  // The other expectations of this test follow from these three materials: three delivery tasks
  // with counts 30, 1 and 20, and a remaining need equal to the full list while nothing has
  // arrived.
  EXPECT_EQ(kelmora::json::encode(farm->getMaterialList()), R"({"building_block":30,"hydraulic_parts":1,"titanium":20})");
  EXPECT_DOUBLE_EQ(farm->getDuration(), 2000);
  EXPECT_EQ(kelmora::json::encode(farm->getConstructionStaff()), R"({"worker":1})") << "one worker without a record of its own";
  EXPECT_DOUBLE_EQ(farm->getEnergy(), 0) << "a site draws none of the farm's energy";
  // One fixed-priority delivery task per material, for the whole amount.
  auto deliveries = tasksOf(farm, InputTask::staticClass());
  ASSERT_EQ(deliveries.size(), 3u);
  for (const auto& task : deliveries) {
    EXPECT_DOUBLE_EQ(task->getPriority(), 60);
    // A single task covers the whole amount of its material; there is not one task per item.
    EXPECT_EQ(task->getCount(), farm->getMaxItemsPerType(task->getSlot()->getType()));
  }
  EXPECT_EQ(kelmora::json::encode(farm->getTotalConstructionResources()),
            R"({"building_block":30,"hydraulic_parts":1,"titanium":20})");
}

TEST_F(FoundationTest, AMaterialIsAcceptedUpToItsRequiredCountReservationsIncluded) {
  // Two materials, so that the site can be complete in one and still wait for the other.
  config()["buildings"]["grain_farm"].set("materials", Value::record({{"building_block", 20}, {"titanium", 1}}));
  auto farm = site("grain_farm");
  EXPECT_FALSE(farm->acceptsItem("wheat")) << "not on the list";
  EXPECT_FALSE(farm->reserveInputSlot("wheat"));
  // Leaves room for exactly two of the 20 blocks, which the two reservations below use up.
  EXPECT_EQ(deliver(*farm, "building_block", 18), 18);
  auto a = farm->reserveInputSlot("building_block");
  auto b = farm->reserveInputSlot("building_block");
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(farm->acceptsItem("building_block")) << "18 delivered and 2 promised";
  EXPECT_FALSE(farm->reserveInputSlot("building_block", true)) << "not even a reward overfills it";
  // What is still needed counts promised items as if they had come: 20 - 18 - 2 = 0 blocks, while
  // the titanium is untouched at 1.
  EXPECT_EQ(kelmora::json::encode(farm->getTotalConstructionResources()), R"({"building_block":0,"titanium":1})");
  ItemFactory items;
  farm->placeItem(a, items.create("building_block"));
  // The slot was already filled by the line before, and the null item must not change the count:
  // 18 + 1 stays 19.
  farm->placeItem(a, nullptr);
  EXPECT_EQ(farm->getNumExistingContent(), 19) << "placing nothing does nothing";
  // Titanium is now complete, but only 19 of the 20 blocks are there. A reservation blocks further
  // deliveries yet does not count towards starting the construction.
  deliver(*farm, "titanium", 1);
  EXPECT_TRUE(farm->isFoundation()) << "the 20th block is still on its way";
  // The last item starts the construction within this very call; no update is needed in between.
  farm->placeItem(b, items.create("building_block"));
  EXPECT_TRUE(farm->isConstructing());
  EXPECT_EQ(farm->getNumExistingContent(), 0) << "the delivered materials are used up";
  EXPECT_TRUE(tasksOf(farm, InputTask::staticClass()).empty());
  auto builders = tasksOf(farm, ConstructionTask::staticClass());
  // The delivery tasks are gone and one builder task takes their place, for the one worker the
  // site needs.
  ASSERT_EQ(builders.size(), 1u);
  EXPECT_DOUBLE_EQ(builders[0]->getPriority(), 50);
  EXPECT_DOUBLE_EQ(builders[0]->getCount(), 1);
  EXPECT_TRUE(farm->getTotalConstructionResources().tablePtr()->empty()) << "nothing more to come while constructing";
}

TEST_F(FoundationTest, RemainsFollowTheState) {
  // Gathering gives back what was delivered; constructing the full cost in new items, since the
  // delivered ones were used up.
  struct Case {
    const char* name;
    int blocks;
    bool build;
    const char* remains;
  };
  // The first two rows leave the site gathering. In the third 20 blocks and 3 titanium complete
  // the list, so construction starts and the slots are emptied; its remains can therefore not come
  // from the slots.
  const Case cases[] = {
      {"nothing delivered", 0, false, R"({"building_block":0,"titanium":0})"},
      {"part delivered", 7, false, R"({"building_block":7,"titanium":0})"},
      {"constructing", 20, true, R"({"building_block":20,"titanium":3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config()["buildings"]["grain_farm"].set("materials", Value::record({{"building_block", 20}, {"titanium", 3}}));
    // The loop variable refers to the array element itself, so the pointer difference is its
    // index: 0, 1, 2. That sets the sites 6 cells apart; with a copy as loop variable the
    // subtraction would have no meaning.
    auto farm = site("grain_farm", {centre.x + 6 * (&c - cases), centre.y});
    ASSERT_TRUE(farm);
    deliver(*farm, "building_block", c.blocks);
    if (c.build) deliver(*farm, "titanium", 3);
    EXPECT_EQ(farm->isConstructing(), c.build);
    Value counts = Value::table();
    for (const auto& [type, slot] : farm->getRemains()) counts.set(type, slot->getNumExistingContent());
    EXPECT_EQ(kelmora::json::encode(counts), c.remains);
  }
}

TEST_F(FoundationTest, ThePriorityMarkRaisesTheDeliveriesAndPutsThemBack) {
  auto farm = site("grain_farm");
  // Acts on the tasks already in the queue: their priority goes from 60 to 100, and the second
  // toggle brings back 60.
  farm->togglePriority();
  EXPECT_TRUE(farm->isPrioritized());
  for (const auto& task : tasksOf(farm, InputTask::staticClass())) {
    EXPECT_DOUBLE_EQ(task->getPriority(), 100);
    EXPECT_TRUE(task->isPrioritized());
  }
  farm->togglePriority();
  for (const auto& task : tasksOf(farm, InputTask::staticClass())) {
    EXPECT_DOUBLE_EQ(task->getPriority(), 60);
    EXPECT_FALSE(task->isPrioritized());
  }
}

TEST_F(FoundationTest, SwitchedOffASiteKeepsItsProgressAndSendsItsBuildersAway) {
  // An empty list is complete from the start, which spares the test the deliveries.
  config()["buildings"]["grain_farm"].set("materials", Value::table());
  auto farm = site("grain_farm");
  ASSERT_TRUE(farm->isConstructing()) << "nothing to deliver: construction starts at placement";
  auto peep = worker();
  // A staff place is reserved first and filled second, the same two steps as for materials.
  auto place = farm->reserveStaffSlot("worker");
  ASSERT_TRUE(place);
  farm->placeStaff(place, peep);
  EXPECT_EQ(peep->getWorkplace(), farm);
  // Ten seconds are little against the farm's construction time of 2000, so the site gains some
  // progress and stays far from finished.
  tick(*farm, 10);
  const double progress = farm->getConstructionProgress();
  EXPECT_GT(progress, 0);
  // Switching off takes effect at once: the worker's workplace, the staff slot and the builder
  // task are checked before the next tick.
  farm->toggleEnable();
  EXPECT_EQ(peep->getWorkplace(), nullptr);
  EXPECT_EQ(farm->getStaff()->getNumOccupiedSlots(), 0);
  EXPECT_TRUE(tasksOf(farm, ConstructionTask::staticClass()).empty());
  EXPECT_FALSE(farm->isIndicatorEnabled());
  tick(*farm, 10);
  EXPECT_DOUBLE_EQ(farm->getConstructionProgress(), progress) << "no progress while switched off";
  farm->toggleEnable();
  // Switching on again puts a new builder task in the queue, since the worker was sent away.
  EXPECT_EQ(tasksOf(farm, ConstructionTask::staticClass()).size(), 1u);
}

TEST_F(FoundationTest, AFinishedSiteHandsOverToTheFactorysBuildingInItsPlace) {
  // The main warehouse has nothing to deliver and takes no time: its first tick hands it over,
  // builders or not.
  auto site = this->site("main_warehouse");
  ASSERT_TRUE(site);
  ASSERT_TRUE(site->isConstructing());
  // Cell, priority and access cells are read now because the update below destroys the site.
  const MapPair cell = site->getCellPos();
  const double priority = site->getPriority();
  const Value cells = site->getSurroundingCells();
  // One update without any builder is enough, as there is no construction time to work off.
  site->update(1);
  EXPECT_TRUE(site->isDestroyed());
  EXPECT_TRUE(game().getMapObjectsOfType("foundation").empty());
  auto built = events->argsOf("building_built");
  ASSERT_EQ(built.size(), 1u);
  // The event carries the new building as its first argument, which is how the test gets hold of
  // it.
  auto building = built[0].as<korvane::Building>();
  ASSERT_TRUE(building);
  EXPECT_STRNE(building->className(), "korvane.game.map.buildings.Foundation");
  EXPECT_EQ(building->getId(), Value("main_warehouse"));
  EXPECT_EQ(building->getCellPos(), cell);
  EXPECT_DOUBLE_EQ(building->getPriority(), priority);
  // Compares identity and not content: the new building has to hold the very same table, not an
  // equal copy.
  EXPECT_EQ(building->getSurroundingCells().identity(), cells.identity()) << "the site's access cells are handed over";
  // A cast across to the construction interface, which the general building type does not offer.
  // The number 0 given by site() must have come over to the new building.
  auto* steps = dynamic_cast<colony::ConstructionSteps*>(building.get());
  ASSERT_TRUE(steps);
  EXPECT_EQ(steps->getConstructionNumber(), 0);
  const auto& registered = game().getMapObjects();
  EXPECT_NE(std::find(registered.begin(), registered.end(), building), registered.end());
}

TEST_F(FoundationTest, ProgressGrowsByTheWorkersEfficiencyUntilTheHandOver) {
  config()["buildings"]["grain_farm"].set("materials", Value::table());
  // With 4 seconds in all, one second of work at efficiency 1 is a quarter, which gives the 25 and
  // the 0.25 below.
  config()["buildings"]["grain_farm"].set("construction_time", 4);
  auto farm = site("grain_farm");
  EXPECT_DOUBLE_EQ(farm->getEfficiency(), 0) << "no builder yet";
  // A tick without a builder adds nothing, so the later figures come from the worker alone.
  tick(*farm, 1);
  EXPECT_DOUBLE_EQ(farm->getConstructionProgress(), 0);
  auto peep = worker();
  farm->placeStaff(farm->reserveStaffSlot("worker"), peep);
  EXPECT_DOUBLE_EQ(farm->getEfficiency(), peep->getEfficiency());
  tick(*farm, 1);
  EXPECT_NEAR(farm->getConstructionPercentage(), 25 * peep->getEfficiency(), 1e-9);
  // The transform runs from 0 to 1 where the percentage runs from 0 to 100.
  EXPECT_NEAR(farm->getProgressTransform()->getLoc().x, 0.25 * peep->getEfficiency(), 1e-9)
      << "the shader's progress has moved there by the end of the tick";
  // The bound makes a site that stands still fail the test instead of hanging it. At efficiency 1
  // about three more ticks finish the job.
  for (int i = 0; i < 10 && !farm->isDestroyed(); ++i) tick(*farm, 1);
  EXPECT_TRUE(farm->isDestroyed());
  EXPECT_EQ(events->count("building_built"), 1u);
  EXPECT_EQ(peep->getWorkplace(), nullptr) << "the builder leaves the finished site";
}

TEST_F(FoundationTest, TheShaderTimeClimbsAndWrapsAfterFive) {
  auto farm = site("grain_farm");
  ASSERT_TRUE(farm->getShader()) << "the bundle's construction shader";
  tick(*farm, 1);
  // The time grows by 0.2 per tick of one second, whether or not anyone builds; this site is still
  // gathering.
  EXPECT_NEAR(farm->getTimeTransform()->getLoc().x, 0.2, 1e-9);
  double highest = 0;
  // Stops at the first value above 5. At 0.2 a tick that takes about 25 ticks, so 40 is room
  // enough and still an end if the time stopped climbing.
  for (int i = 0; i < 40 && farm->getTimeTransform()->getLoc().x <= 5; ++i) {
    tick(*farm, 1);
    highest = farm->getTimeTransform()->getLoc().x;
  }
  EXPECT_GT(highest, 5);
  // No step is larger than 0.2, so the first value above 5 can be at most 5.2.
  EXPECT_LE(highest, 5.2 + 1e-9);
  tick(*farm, 1);
  // The wrap and the usual step fall in the same tick. From 5.2 it ends at 5.2 - 6.28318 + 0.2 =
  // -0.88318, so the time restarts below zero and not at 0.
  EXPECT_NEAR(farm->getTimeTransform()->getLoc().x, highest - 6.28318 + 0.2, 1e-9) << "about -1.28, then climbing";
  // One more frame lets the shader take over the transform's value. The check below allows 1e-5,
  // wider than the one on the transform itself.
  kelmora::Engine::get().step(1.0 / 30);
  EXPECT_NEAR(farm->getShader()->uniform("time")[0], farm->getTimeTransform()->getLoc().x, 1e-5);
  farm->setTotalAlpha(0.4);
  // Read straight after the setter: the alpha reaches the shader without a frame in between.
  EXPECT_FLOAT_EQ(farm->getShader()->uniform("totalAlpha")[0], 0.4f);
}

TEST_F(FoundationTest, TheDustRisesFromEveryBorderCellAndSettles) {
  struct Case {
    MapPair size;
    std::size_t emitters;
  };
  // Corners emit twice; a 1 x 1 footprint is one corner.
  const Case cases[] = {{{1, 1}, 2}, {{3, 2}, 10}, {{4, 4}, 16}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emitters);
    // Copied deeply, because the size is changed next and the catalogue's own grain_farm has to
    // keep its footprint.
    Value rotation = kelmora::_::deepcopy(config()["buildings"]["grain_farm"]["rotations"][1]);
    rotation.set("size", Value::list({c.size.x, c.size.y}));
    const std::string id = "dusty_" + std::to_string(n);
    Value record = kelmora::_::deepcopy(config()["buildings"]["grain_farm"]);
    // The changed rotation is the only one left, so the site cannot pick another footprint.
    record.set("rotations", Value::list({rotation}));
    config()["buildings"].set(id, record);
    auto s = site(id, {centre.x + 6 * n, centre.y});
    ++n;
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getDustCount(), c.emitters);
    // 21 steps of half a second, just past the 10 seconds the dust lasts. The count above is taken
    // before any frame has run.
    kelmora::Engine::get().stepSeconds(10.5, 0.5);
    EXPECT_EQ(s->getDustCount(), 0u) << "gone after 10 s";
  }
}

TEST_F(FoundationTest, TheSaveRecordRoundTripsThroughTheCreationTable) {
  // Saves the site as text and reads it back into a new object, returning both. Going through text
  // makes sure that nothing survives merely because the two share a live table.
  auto reload = [&](const std::shared_ptr<Foundation>& s) {
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record({{"site", Value(std::static_pointer_cast<kelmora::Object>(s))}}));
    const std::string text = kelmora::json::encode(writer.serialize());
    // The reader makes objects from the class names in the text, so it needs the core and colony
    // classes registered before it starts. The table is built anew on each call because it is
    // moved into the reader.
    kelmora::ClassRegistry table;
    registerCoreClasses(table);
    registerColonyClasses(table);
    kelmora::Deserializer reader;
    reader.setCreationTable(std::move(table));
    auto loaded = reader.deserialize(kelmora::json::decode(text))["site"].as<Foundation>();
    return std::make_pair(loaded, text);
  };

  // Gathering: the delivered materials and the mark come back.
  auto farm = site("grain_farm");
  // 12 of the 30 blocks and nothing else, so the site is still gathering when it is saved.
  deliver(*farm, "building_block", 12);
  farm->togglePriority();
  auto [gathering, text] = reload(farm);
  ASSERT_TRUE(gathering);
  EXPECT_TRUE(gathering->isFoundation());
  EXPECT_TRUE(gathering->isPrioritized());
  EXPECT_EQ(gathering->getSlots().at("building_block")->getNumExistingContent(), 12);
  EXPECT_EQ(gathering->getSlots().size(), 3u) << "the missing materials get empty slots";
  // Saves the loaded site once more. Equal text shows that loading neither drops a field nor adds
  // one to the record, the empty slots included.
  EXPECT_EQ(reload(gathering).second, text) << "the same record twice";

  // Constructing at half of 100 s shows half at once.
  config()["buildings"]["grain_farm"].set("construction_time", 100);
  config()["buildings"]["grain_farm"].set("materials", Value::table());
  auto building = site("grain_farm", {centre.x + 6, centre.y});
  building->placeStaff(building->reserveStaffSlot("worker"), worker());
  // Calls update without running frames, so this site's shader values have not followed its
  // progress. At efficiency 1 it takes 50 updates to reach half of 100 seconds; the bound only
  // ends a site that makes no progress.
  for (int i = 0; i < 1000 && building->getConstructionPercentage() < 50; ++i) building->update(1);
  const double percentage = building->getConstructionPercentage();
  auto [constructing, again] = reload(building);
  ASSERT_TRUE(constructing);
  EXPECT_TRUE(constructing->isConstructing());
  EXPECT_DOUBLE_EQ(constructing->getConstructionPercentage(), percentage);
  // No frame has run since the load, so the loaded site must have put its transform there directly
  // instead of starting a timed move from 0.
  EXPECT_DOUBLE_EQ(constructing->getProgressTransform()->getLoc().x, percentage / 100) << "not animated";
  EXPECT_DOUBLE_EQ(constructing->getTimeTransform()->getLoc().x, 0);
  EXPECT_EQ(constructing->getStaff()->getNumOccupiedSlots(), 0) << "builders are not saved";
}

TEST_F(FoundationTest, ALoadReconcilesTheSavedMaterialsWithTheList) {
  auto farm = site("grain_farm");
  // All 20 titanium but only 10 of 30 blocks, so the list is incomplete and the delivered items
  // are still in their slots when the record is taken.
  deliver(*farm, "titanium", 20);
  deliver(*farm, "building_block", 10);
  Value record = farm->serialize();
  // The catalogue has changed since the save: fewer titanium, no blocks, a new material.
  config()["buildings"]["grain_farm"].set("materials", Value::record({{"titanium", 5}, {"glass", 2}}));
  // Made directly instead of through the factory, so that the saved record meets the changed
  // catalogue in deserialize alone.
  auto loaded = std::make_shared<Foundation>(map->getObjectLayer(), game().getMainTaskQueue());
  loaded->deserialize(record, {});
  const auto& slots = loaded->getSlots();
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_FALSE(slots.count("building_block"));
  // The saved 20 are cut to the 5 the list now asks for. The 10 blocks lose their slot, and glass
  // gets an empty one to be filled.
  EXPECT_EQ(slots.at("titanium")->getNumExistingContent(), 5);
  EXPECT_EQ(slots.at("glass")->getNumExistingContent(), 0);
}

TEST_F(FoundationTest, AnExtensionSiteThatGoesFreesItsOwnerForAnother) {
  // The owner is made as a finished building, without a site of its own, so that the only site in
  // this test is the extension's.
  auto farm = std::make_shared<colony::ExtendableBuilding>(map->getObjectLayer(), game().getMainTaskQueue());
  farm->loadConfig(Value("grain_farm"), config()["buildings"]["grain_farm"]);
  game().addMapObject(farm, centre);
  // Demolished while gathering, and finished: either way the owner has no extension under way.
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    // Set again in each round, because clearing it is what the round checks.
    farm->setIsConstructingExtension(true);
    if (finished) config()["buildings"]["grain_extension"].set("materials", Value::table());
    // No materials and no time: a single update without a builder then finishes the extension.
    if (finished) config()["buildings"]["grain_extension"].set("construction_time", 0);
    auto made = std::dynamic_pointer_cast<Foundation>(factory().createFoundation("grain_extension"));
    ASSERT_TRUE(made);
    game().addMapObject(made, MapPair{centre.x + 6, centre.y + (finished ? 6 : 0)});
    made->setConstructionNumber(0);
    // The site knows its owner only by this cell, which has to be the one the farm was put on.
    made->initializeFoundation(Value::record({{"ownerCell", Value::list({centre.x, centre.y})}}));
    if (finished) {
      made->update(1);
    } else {
      // Demolition here is two steps: the site leaves the map and is then destroyed. The owner has
      // to be freed although nothing was built.
      game().removeMapObject(made);
      made->destroy();
    }
    EXPECT_TRUE(made->isDestroyed());
    EXPECT_FALSE(farm->isConstructingExtension());
  }
}

}  // namespace
}  // namespace korvane::test
