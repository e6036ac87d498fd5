// Demolition on the real colony map: the events and the analytics event by demolished kind, the
// wreckage that takes the remains, the freed cells and the reach flood of a demolition that leaves
// nothing, a house's residents leaving with it, and the selection's demolition.
#include "game/colony/manipulators/BuildingDestroyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/core/CoreClasses.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/Wreckage.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "game/colony/buildings/HouseTestSupport.h"
#include "game/colony/special/ReachController.h"
#include "game/workers/tasks/TaskQueue.h"
#include "support/Rotations.h"

namespace korvane::test {
namespace {

using colony::Residence;

class DemolitionTest : public HouseTest {
 protected:
  void SetUp() override {
    HouseTest::SetUp();
    // A skip in the base SetUp only returns from that function, so this one has to stop by itself
    // before it touches a colony that was not set up.
    if (IsSkipped()) return;
    Value buildings = kelmora::config()["buildings"];
    const Value rotation = kelmora::test::rotation(2, 2);
    // The amounts are chosen for the halving of remains: one block rounds down to nothing, while
    // ten blocks and three tools leave five and one. The hut thus vanishes completely and the shed
    // leaves a wreckage.
    buildings.set("hut", Value::record({{"rotations", rotation}, {"materials", Value::record({{"building_block", 1}})}}));
    buildings.set("shed", Value::record({{"rotations", rotation},
                                         {"materials", Value::record({{"building_block", 10}, {"tool", 3}})}}));
    recordEvents();
    ga = analytics();
  }
  BuildingDestroyer& destroyer() { return *game().getMapController()->getBuildingDestroyer(); }
  // The analytics events sent: their labels.
  std::vector<std::string> analyticsLabels() const {
    std::vector<std::string> out;
    for (const auto& call : ga->calls) {
      // Other calls on the bridge are passed over. The label is the third argument of a sendEvent
      // call.
      if (call.operation == "sendEvent") out.push_back(call.args[2].toString());
    }
    return out;
  }
  std::shared_ptr<kelmora::RecordingBridge> ga;
};

TEST_F(DemolitionTest, EventsAndAnalyticsFollowTheDemolishedKind) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<kelmora::MapObject>()> make;
    // The expected events in the order they fire. A last entry of destroyed_building marks a
    // demolition that leaves nothing on the cells, and the checks below branch on it.
    std::vector<std::string> fired;
    std::vector<std::string> labels;
  };
  const MapPair at = cell(20, 20);
  const std::vector<Case> cases = {
      {"a building without remains", [&] { return built<colony::Building>("hut", at); },
       {"building_demolished", "destroyed_building"}, {"hut"}},
      {"a construction site without delivered items",
       [&]() -> std::shared_ptr<kelmora::MapObject> {
         // The site holds no delivered items, so nothing can remain of it and its cells come free.
         // It reports the foundation event and sends no analytics label.
         auto site = std::make_shared<fakes::FakeSite>("shed", at);
         game().addMapObject(site, at);
         return site;
       },
       {"foundation_demolished", "destroyed_building"}, {}},
      // Half of the small house's two blocks stays behind as a wreckage (checked below).
      {"a house", [&] { return house(at); }, {"building_demolished"}, {"house_1"}},
  };
  // All cases use the same cells, so the order matters: the first two free them again, while the
  // house leaves a wreckage there and has to come last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto object = c.make();
    ASSERT_TRUE(object);
    // Cleared after the object is made, so that events and analytics calls from building it are
    // not taken for those of the demolition.
    events->fired.clear();
    ga->calls.clear();
    destroyer().destroyBuilding(object);
    std::vector<std::string> fired;
    for (const auto& f : events->fired) {
      // Only these three events are compared, in firing order. Others that a demolition sets off
      // do not disturb the check.
      if (f.event == "building_demolished" || f.event == "foundation_demolished" || f.event == "destroyed_building") {
        fired.push_back(f.event);
      }
    }
    EXPECT_EQ(fired, c.fired);
    EXPECT_EQ(analyticsLabels(), c.labels);
    EXPECT_FALSE(map().isOnMap(*object));
    if (c.fired.back() == "destroyed_building") {
      EXPECT_FALSE(map().getObjectOnCell(at)) << "the cells are free again";
    }
    EXPECT_EQ(std::count(game().getMapObjects().begin(), game().getMapObjects().end(), object), 0);
    const auto demolished = events->argsOf(c.fired.front());
    ASSERT_EQ(demolished.size(), 1u);
    // The event carries the demolished object itself and not its id, so listeners can still ask it
    // for details after it has left the map.
    EXPECT_EQ(demolished[0].asObject(), std::static_pointer_cast<kelmora::Object>(object));
  }
}

TEST_F(DemolitionTest, ADemolishedHouseTakesItsResidentsOutOfTheColony) {
  setOxygen(4);
  auto h = house(cell(20, 20));
  // One update moves the residents in. Four units of oxygen admit four of them at one unit each,
  // which leaves the ledger at 0.
  h->update(1);
  // Kept apart from the house, whose own list is empty after the demolition, so that each former
  // resident can still be checked.
  const auto gone = residents(*h);
  ASSERT_EQ(gone.size(), 4u);
  ASSERT_DOUBLE_EQ(ledger().getOxygen(), 0);
  const double population = ledger().getPopulation();
  // One of them is on its way somewhere with a task of the house's.
  destroyer().destroyBuilding(h);
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), 4) << "each resident gives its unit back";
  EXPECT_DOUBLE_EQ(ledger().getPopulation(), population - 4);
  for (const auto& peep : gone) {
    EXPECT_EQ(std::find(game().getUnits().begin(), game().getUnits().end(), peep), game().getUnits().end());
    EXPECT_TRUE(peep->getTasks().empty());
  }
  EXPECT_TRUE(residents(*h).empty());
  // A task that still named the house would send workers to a building that no longer exists.
  for (const auto& task : queue().getTasks()) {
    EXPECT_NE(task->getBuilding(), std::static_pointer_cast<kelmora::MapObject>(h)) << "its food deliveries went";
  }
}

TEST_F(DemolitionTest, TheSelectionsDemolitionTakesTheSelectedObjectOrNothing) {
  auto hut = built<colony::Building>("hut", cell(20, 20));
  destroyer().destroy();
  EXPECT_FALSE(hut->isDestroyed()) << "nothing selected";
  EXPECT_EQ(events->count("destroyed_building"), 0u);
  auto& selector = *game().getMapController()->getBuildingSelector();
  // The selection is what destroy() acts on. The same call a moment earlier, with nothing
  // selected, left the hut standing and fired no event.
  selector.select(hut);
  destroyer().destroy();
  EXPECT_TRUE(hut->isDestroyed());
  EXPECT_FALSE(selector.getSelected()) << "deselected first";
  EXPECT_EQ(events->count("destroyed_building"), 1u);
}

TEST_F(DemolitionTest, ADemolitionWithoutRemainsFloodsTheReachAgainOverFrames) {
  auto main = place<MainDepot>("main_warehouse", cell(6, 6));
  const MapPair beside = cell(6, 8);
  // The depot gets one surrounding cell by hand, keyed by the cell's map index, before the hut is
  // demolished.
  main->surroundingCells.set(static_cast<double>(map().getObjectMapIndexFromCell(beside.x, beside.y)), 0);
  auto hut = built<colony::Building>("hut", cell(20, 20));
  auto& reach = *map().getReachController();
  // No flood may be running yet, otherwise the check after the demolition would not show that the
  // demolition started it.
  ASSERT_FALSE(reach.isFlooding());
  destroyer().destroyBuilding(hut);
  // Checked before any frame has passed: the flood has been started but not finished within the
  // call.
  EXPECT_TRUE(reach.isFlooding()) << "spread over frames";
  EXPECT_EQ(events->count("destroyed_building"), 1u);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

class WreckageTest : public DemolitionTest {
 protected:
  std::shared_ptr<colony::Wreckage> wreckAt(MapPair at) {
    // Gives null both for an empty cell and for one that holds something other than a wreckage, so
    // a test can use it to show that no wreckage was left.
    return std::dynamic_pointer_cast<colony::Wreckage>(map().getObjectOnCell(at));
  }
  static std::map<std::string, int> contents(colony::Wreckage& w) {
    std::map<std::string, int> out;
    // Keeps one number per item type, so it relies on each type appearing once among the slots; a
    // second entry would overwrite the first.
    for (const auto& [type, slot] : w.getSlots()) out[type] = slot->getNumExistingContent();
    return out;
  }
};

TEST_F(WreckageTest, TheRemainsOfTheDemolishedKindLieInAWreckageOnItsCells) {
  struct Case {
    const char* name;
    const char* id;
    std::map<std::string, int> remains;  // empty: no wreckage
  };
  const std::vector<Case> cases = {
      {"half of ten blocks and three tools", "shed", {{"building_block", 5}, {"tool", 1}}},
      {"a single block rounds down to nothing", "hut", {}},
  };
  const MapPair at = cell(20, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events->fired.clear();
    auto b = built<colony::Building>(c.id, at);
    destroyer().destroyBuilding(b);
    auto wreck = wreckAt(at);
    EXPECT_EQ(events->count("building_demolished"), 1u);
    if (c.remains.empty()) {
      // Half of one block rounds down to 0, so no wreckage is made and the demolition reports the
      // cells as freed at once.
      EXPECT_FALSE(wreck);
      EXPECT_EQ(events->count("destroyed_building"), 1u);
      continue;
    }
    ASSERT_TRUE(wreck);
    EXPECT_EQ(wreck->getId(), Value(c.id));
    EXPECT_EQ(contents(*wreck), c.remains);
    EXPECT_EQ(events->count("destroyed_building"), 0u) << "the wreckage stands on the same cells";
    // A wreckage only gives items away. Both ways in are closed: it accepts no item and hands out
    // no input slot, not even for a type it holds.
    EXPECT_FALSE(wreck->acceptsItem("building_block"));
    EXPECT_FALSE(wreck->reserveInputSlot("building_block"));
    for (const auto& [type, n] : c.remains) {
      const auto& task = wreck->getOutputTasks().at(type);
      // Each remaining type has its own output task that asks for exactly the items lying there,
      // for the shed five blocks and one tool.
      EXPECT_DOUBLE_EQ(task->getCount(), n) << type;
      EXPECT_DOUBLE_EQ(task->getPriority(), 10) << type;
    }
    // Cleaned up for the next case: a wreckage fires nothing of its own.
    events->fired.clear();
    // The demolition of the shed sent its own label, which has to go before the check that
    // clearing the wreckage sends none.
    ga->calls.clear();
    destroyer().destroyBuilding(wreck);
    EXPECT_EQ(events->count("building_demolished"), 0u);
    EXPECT_EQ(events->count("destroyed_building"), 1u);
    EXPECT_TRUE(analyticsLabels().empty());
  }
}

// A wreckage shows the demolished building's foundation only: an animated layer it drops (here a
// smoke emitter) goes with all the props it put into the layer, not just its carrier.
TEST_F(WreckageTest, TheDroppedLayersOfAWreckageLeaveNothingInTheLayer) {
  Value smoke = Value::record({{"particle", Value::record({{"file", "particles/smoke_white/smoke_white_long.pex"}, {"scale", 1}})}});
  Value look = Value::record({{"size", Value::list({2, 2})}, {"layers", Value::list({smoke})}});
  kelmora::config()["buildings"].set(
      "smoky_shed", Value::record({{"rotations", Value::list({look})}, {"materials", Value::record({{"building_block", 10}})}}));
  const auto& layer = map().getObjectLayer();
  ASSERT_TRUE(layer);
  auto particleSystems = [&] {
    std::size_t n = 0;
    // The layer may hold empty entries, so the pointer is tested before its class name is read.
    // The sum then grows by one for each particle system.
    for (const auto& p : layer->props()) n += p && std::string(p->className()) == "kelmora.particles.ParticleSystem";
    return n;
  };
  const std::size_t systemsBefore = particleSystems();
  const MapPair at = cell(20, 20);
  auto b = built<colony::Building>("smoky_shed", at);
  // Makes sure the emitter really added something, since otherwise the return to the earlier count
  // would hold without any clean-up.
  ASSERT_GT(particleSystems(), systemsBefore) << "the standing building smokes";
  destroyer().destroyBuilding(b);
  auto wreck = wreckAt(at);
  ASSERT_TRUE(wreck);
  EXPECT_EQ(particleSystems(), systemsBefore) << "the wreckage does not";
  destroyer().destroyBuilding(wreck);
  EXPECT_EQ(particleSystems(), systemsBefore);
}

TEST_F(WreckageTest, TakingTheLastItemRemovesTheWreckage) {
  const MapPair at = cell(20, 20);
  destroyer().destroyBuilding(built<colony::Building>("shed", at));
  auto wreck = wreckAt(at);
  ASSERT_TRUE(wreck);
  events->fired.clear();
  ga->calls.clear();
  // The shed leaves five blocks and one tool. These five takes leave a single block, and the
  // wreckage has to survive each of them.
  for (const char* type : {"tool", "building_block", "building_block", "building_block", "building_block"}) {
    SlotPtr slot = wreck->reserveOutputSlot(type);
    ASSERT_TRUE(slot);
    EXPECT_TRUE(wreck->takeItem(slot));
    EXPECT_FALSE(wreck->isDestroyed());
  }
  SlotPtr last = wreck->reserveOutputSlot("building_block");
  // The take removes the wreckage while it is still running, yet it must report success, or the
  // worker would lose the item it came for.
  ASSERT_TRUE(wreck->takeItem(last)) << "the last item is handed over";
  EXPECT_TRUE(wreck->isDestroyed());
  EXPECT_FALSE(map().getObjectOnCell(at));
  EXPECT_EQ(events->count("destroyed_building"), 1u);
  EXPECT_EQ(events->count("building_demolished"), 0u);
  EXPECT_TRUE(analyticsLabels().empty());
}

TEST_F(WreckageTest, APaymentThatEmptiesAWreckageWalksOnThroughTheOtherWarehouses) {
  const MapPair at = cell(20, 20);
  destroyer().destroyBuilding(built<colony::Building>("shed", at));
  auto wreck = wreckAt(at);
  ASSERT_TRUE(wreck);
  auto store = place<fakes::FakeWarehouse>("store", cell(6, 30));
  ItemFactory items;
  // Three blocks here and five in the wreckage make the eight that the ledger counts after its
  // recalculation.
  for (int i = 0; i < 3; ++i) store->placeItem(store->reserveInputSlot("building_block", true), items.create("building_block"));
  ledger().recalculateItems();
  ASSERT_DOUBLE_EQ(ledger().getNumItems("building_block"), 8);
  // Emptying the wreckage takes all five of its blocks and its tool, so the other two blocks come
  // from the store and one is left. The wreckage disappears in the middle of the payment, which
  // must still go on to the next warehouse.
  EXPECT_TRUE(ledger().payMaterials(Value::record({{"building_block", 7}, {"tool", 1}})));
  EXPECT_TRUE(wreck->isDestroyed()) << "emptied by the payment";
  ledger().recalculateItems();
  EXPECT_DOUBLE_EQ(ledger().getNumItems("building_block"), 1);
  EXPECT_EQ(events->count("destroyed_building"), 1u);
}

TEST_F(WreckageTest, ARestoredWreckageGetsItsTasksBackAndIsNoStandingBuilding) {
  const MapPair at = cell(20, 20);
  destroyer().destroyBuilding(built<colony::Building>("shed", at));
  auto wreck = wreckAt(at);
  ASSERT_TRUE(wreck);
  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"o", Value(std::static_pointer_cast<kelmora::Object>(wreck))}}));
  const Value saved = writer.serialize();
  // The original goes after it has been saved, which frees its cells for the restored one and
  // leaves no other wreckage of the shed in the colony.
  destroyer().destroyBuilding(wreck);
  kelmora::ClassRegistry classes;
  // Both sets of classes are registered before the reader runs, so that it can create the saved
  // objects by class.
  registerCoreClasses(classes);
  registerColonyClasses(classes);
  kelmora::Deserializer reader;
  reader.setCreationTable(classes);
  auto restored = reader.deserialize(saved)["o"].as<colony::Wreckage>();
  ASSERT_TRUE(restored);
  EXPECT_DOUBLE_EQ(restored->getOutputTasks().at("building_block")->getCount(), 5);
  game().addMapObject(restored);
  // Called once the wreckage is back in the game, and before the ledger counts the buildings
  // again.
  restored->onDeserialized();
  ledger().validateCurrentBuildings();
  // The wreckage still carries the id of the shed, so a count by id alone would wrongly report one
  // standing shed.
  EXPECT_DOUBLE_EQ(ledger().getNumCurrentBuildings("shed"), 0) << "not counted among the standing buildings";
}

}  // namespace
}  // namespace korvane::test
