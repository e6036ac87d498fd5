// The colony building on the real map: power and the switch against the colony's energy, reach
// from the access ring, staff, efficiency and boosts, switched-off places, remains, and the save
// record through the game's creation table and the colony load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/workers/items/StaffSlots.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/log/Logging.h"
#include "support/LogCapture.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/render/system/PropFactory.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane {
namespace {

using colony::BuildingIndicator;
using kelmora::MapPair;
using kelmora::Value;

using test::rotation;

// Runs colony::Building through its life on a small test map and checks what it leaves in the
// shared state around it: the colony's energy ledger, the main task queue, the access cell table,
// the status icons and the saved record. A test sets the ledger first, takes a building from make
// or finished, changes it by ticks, switches or staff, and then reads that state back. The
// catalogue in the configuration is shared too, so a test that needs another kind writes it there
// before loading the building. The derived looks fixture adds the presentation settings that icons
// and bars are drawn from.
class ColonyBuildingTest : public test::ColonyHomeTest {
 protected:
  // A skip in the base SetUp only returns from that function, so this one has to ask IsSkipped
  // before it goes on. Otherwise it would carry on without the map and world the base prepares.
  void SetUp() override {
    ColonyHomeTest::SetUp();
    if (IsSkipped()) return;
    // Replaces the whole building table, so only these kinds exist unless a test adds one. A
    // negative energy is consumption and a positive one production: the plant takes 20 from the
    // ledger while it works, the generator gives 30. The plaza has neither energy nor staff and
    // serves as the neutral case in many tests.
    kelmora::config().set(
        "buildings",
        Value::record({
            {"plant", Value::record({{"rotations", rotation(2, 2)}, {"energy", -20}})},
            {"generator", Value::record({{"rotations", rotation(1, 1)}, {"energy", 30}})},
            {"plaza", Value::record({{"rotations", rotation(1, 1)}})},
            {"tower", Value::record({{"rotations", rotation(1, 1)}, {"indicator_offset", 100}})},
            {"monument", Value::record({{"rotations", rotation(2, 2)}, {"leave_map_props", true}})},
            {"site", Value::record({{"rotations", rotation(2, 2)}, {"progressbar_offset", Value::list({10, 20})}})},
            {"factory", Value::record({{"name", "Factory"},
                                       {"rotations", rotation(1, 1)},
                                       {"operation_staff", Value::record({{"worker", 3}})},
                                       {"materials", Value::record({{"building_block", 30}, {"parts", 1}, {"titanium", 20}})}})},
        }));
  }

  // A building of the id loaded from its record, standing at the cell of the test map, with its
  // access ring generated and staff set up as a finished building has them.
  std::shared_ptr<colony::Building> make(const std::string& id, MapPair cell = {10, 10}) {
    // Gives the building a layer of its own, so its props do not mix with those of another
    // building in the same test, but the world's main task queue, where the staff tests look for
    // its work tasks.
    auto b = std::make_shared<colony::Building>(kelmora::RenderService::instance().createLayer(),
                                                GameWorld::instance().getMainTaskQueue());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id]);
    b->setCellPos(cell);
    b->setMap(map.get());
    return b;
  }
  // Finished with every access cell at `mark`.
  std::shared_ptr<colony::Building> finished(const std::string& id, int mark, MapPair cell = {10, 10}) {
    auto b = make(id, cell);
    // Reading its own record back lays out the access ring. Straight after make the cell table is
    // still empty, so without this round trip the marking below would find no keys.
    b->deserialize(b->serialize(), {});
    Value cells = b->getSurroundingCells();
    // Overwrites the values of keys already present and adds none, so the table can be written
    // while it is being walked. The Value is a handle to the building's own table, not a copy,
    // which is also how later tests change the reach of a finished building.
    cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, mark); });
    // With marks of 1 the building becomes reachable here and starts working at once, so its
    // energy is already booked when finished returns. A test must therefore set the ledger before
    // calling finished.
    b->initializeAfterConstruction({}, cells);
    return b;
  }
  // Every icon's kind, height and draw priority, lowest first.
  struct Icon {
    int kind;
    double height;
    double priority;
    // Compares the doubles exactly. That holds because heights and priorities here are sums of
    // whole numbers, such as 350 + 40.
    bool operator==(const Icon&) const = default;
  };
  // Needs an indicator whose icons are loaded, since it reads the height from the icon's prop. The
  // result is a plain list, so a test compares count, order, place and priority in one step.
  static std::vector<Icon> icons(const colony::Building& b) {
    std::vector<Icon> out;
    for (const auto& [kind, icon] : b.getIndicator()->getIcons()) {
      out.push_back({kind, icon->prop->getLoc().y, icon->getPriority()});
    }
    return out;
  }
  // The ledger takes changes rather than totals, so the wanted value is turned into a difference.
  // With 80 in the ledger and 100 wanted, it books +20.
  void setColonyEnergy(double energy) { ledger().setEnergyDelta(energy - ledger().getEnergy()); }
};

TEST_F(ColonyBuildingTest, PowerFollowsTheColonysEnergyOnTheTick) {
  // Both energies are the ledger's balance: the first before the building books anything, the
  // second after its first tick. The start made on becoming reachable lies between the two and is
  // not part of the table.
  struct Case {
    const char* name;
    const char* id;
    double colonyEnergy;      // before the building is reached
    bool startsOnTick;        // after the first tick
    double energyAfter;       // the colony's energy after it
  };
  // The plant's 20 leaves 15 - 20 = -5, which is refused, while 20 - 20 = 0 is accepted, so zero
  // still counts as enough. The generator lifts -10 to 20 and may run in debt because it improves
  // the balance. The plaza books nothing and leaves -5 as it is.
  const std::vector<Case> cases = {
      {"a consumer the colony cannot carry", "plant", 15, false, 15},
      {"a consumer the colony can just carry", "plant", 20, true, 0},
      {"a producer on a colony in debt", "generator", -10, true, 20},
      {"a building without energy on a colony in debt", "plaza", -5, true, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setColonyEnergy(c.colonyEnergy);
    auto b = finished(c.id, 1);
    // Becoming reachable starts it at once, without the energy test.
    ASSERT_TRUE(b->isWorking());
    // The tick is where the balance is tested. In the first case the early start has taken the
    // ledger from 15 to -5, so the plant stops and returns its 20, which gives 15 again.
    b->update(1);
    EXPECT_EQ(b->isWorking(), c.startsOnTick);
    EXPECT_DOUBLE_EQ(ledger().getEnergy(), c.energyAfter);
    // Takes the building out of the world before the next case. Whatever balance it leaves does
    // not matter, because setColonyEnergy works from the current value.
    b->destroy();
  }
}

TEST_F(ColonyBuildingTest, AConsumerWaitsForEnergyAndStopsWhenTheColonyFallsBelowZero) {
  // The start inside finished takes the ledger to -5, and the first tick stops the plant and
  // brings it back to 15. It then waits, showing the NoEnergy icon, until a tick finds enough.
  setColonyEnergy(15);
  auto plant = finished("plant", 1);
  plant->update(1);
  ASSERT_FALSE(plant->isWorking()) << "15 cannot carry 20";
  EXPECT_TRUE(plant->getIndicator()->holds(BuildingIndicator::NoEnergy));
  // Changing the ledger alone does not wake the plant; the next update does. It then books its 20,
  // which leaves exactly 0.
  setColonyEnergy(20);
  plant->update(1);
  EXPECT_TRUE(plant->isWorking());
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 0);
  EXPECT_FALSE(plant->getIndicator()->holds(BuildingIndicator::NoEnergy));

  // The plaza runs beside the plant as the control. It goes through the same shortage, so the
  // checks can tell a stop caused by the plant's own consumption from one that would hit all
  // buildings.
  auto plaza = finished("plaza", 1);
  plaza->update(1);
  // Takes the balance from 0 to -1, the smallest whole debt. The plant stops on its tick and
  // returns 20, giving 19. That is again too little to carry 20, so it could not restart from its
  // own refund.
  ledger().setEnergyDelta(-1);
  plant->update(1);
  plaza->update(1);
  EXPECT_FALSE(plant->isWorking()) << "stops on the first tick below 0";
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 19) << "and gives its 20 back";
  EXPECT_TRUE(plaza->isWorking()) << "a building without energy never stops for it";
}

TEST_F(ColonyBuildingTest, TheSwitchCountsEnabledAndWorkingConsumers) {
  setColonyEnergy(100);
  auto plant = finished("plant", 1);
  plant->onDeserialized();
  plant->update(1);
  // The counters are read once the plant is enabled and running, so the checks below measure only
  // the changes made by the switch and do not depend on other consumers.
  const double users = ledger().getEnergyUsers();
  const double active = ledger().getActiveEnergyUsers();
  ASSERT_TRUE(plant->isWorking());
  plant->toggleEnable();
  EXPECT_FALSE(plant->isWorking());
  EXPECT_DOUBLE_EQ(ledger().getEnergyUsers(), users - 1);
  EXPECT_DOUBLE_EQ(ledger().getActiveEnergyUsers(), active - 1);
  // The running plant had left 80. Switching it off returns its 20 at once, without waiting for a
  // tick.
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 100);
  EXPECT_TRUE(plant->getIndicator()->holds(BuildingIndicator::Disabled));
  // A plant that is switched off draws nothing, yet the two reasons must stay apart: the Disabled
  // icon tells the player to use the switch, while NoEnergy would send them looking for power.
  EXPECT_FALSE(plant->getIndicator()->holds(BuildingIndicator::NoEnergy)) << "switched off is not a lack of power";
  plant->update(1);
  EXPECT_FALSE(plant->isWorking()) << "a switched-off building does not start";
  plant->toggleEnable();
  EXPECT_TRUE(plant->isWorking());
  EXPECT_DOUBLE_EQ(ledger().getEnergyUsers(), users);
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 80);
  // Demolition of a running consumer has to undo both bookings, the count of enabled users and the
  // 20 of energy. If either stayed, the ledger would carry a building that no longer exists.
  plant->destroy();
  EXPECT_DOUBLE_EQ(ledger().getEnergyUsers(), users - 1) << "demolishing an enabled consumer";
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 100);
}

TEST_F(ColonyBuildingTest, ReachComesFromTheAccessCellsOnlyForBuildingsWithOperationStaff) {
  struct Case {
    const char* id;
    int mark;
    bool reachable;
  };
  // The factory has operation staff and so needs a marked access cell: it is unreachable with 0
  // and reachable with 1. The plaza has no such staff and is reachable with either mark.
  for (const Case& c : std::vector<Case>{{"plaza", 0, true}, {"plaza", 1, true}, {"factory", 0, false}, {"factory", 1, true}}) {
    SCOPED_TRACE(std::string(c.id) + " mark " + std::to_string(c.mark));
    auto b = finished(c.id, c.mark);
    EXPECT_EQ(b->isReachable(), c.reachable);
    EXPECT_EQ(b->isWorking(), c.reachable);
    b->destroy();
  }
  // A building that loses its last reached access cell stops and says so.
  auto factory = finished("factory", 1);
  // Clearing the marks through the shared table changes the ring, but the building notices only
  // when checkIsReachable runs. Both steps are needed to make it stop.
  Value cells = factory->getSurroundingCells();
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 0); });
  factory->checkIsReachable();
  EXPECT_FALSE(factory->isWorking());
  EXPECT_TRUE(factory->getIndicator()->holds(BuildingIndicator::Unreachable));
  // The residences' form ignores the staff rule.
  auto plaza = finished("plaza", 0);
  // Passing true makes the ring decide even for a building without operation staff. The plaza's
  // marks are all 0, so it now counts as unreachable, although the plain rule let it work.
  plaza->checkIsReachable(true);
  EXPECT_FALSE(plaza->isReachable());
}

TEST_F(ColonyBuildingTest, BecomingReachableStartsWorkBeforeTheEnergyTestStopsIt) {
  setColonyEnergy(0);
  auto plant = finished("plant", 1);
  // Shows the state between the two steps that the table test passes over: the plant runs on an
  // empty ledger and takes it to -20. The tick below then stops it and restores 0.
  EXPECT_TRUE(plant->isWorking());
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), -20);
  plant->update(1);
  EXPECT_FALSE(plant->isWorking());
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 0);
}

TEST_F(ColonyBuildingTest, TheAccessRingOfATwoByTwoFootprint) {
  // The building's cell is the corner with the highest column and the lowest row. At 10,10 a 2 by
  // 2 footprint covers columns 9 to 10 and rows 10 to 11, so the ring runs through columns 8 and
  // 11 and rows 9 and 12.
  auto plant = finished("plant", 0, {10, 10});
  std::set<std::pair<double, double>> ring;
  plant->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value& mark) {
    EXPECT_EQ(mark, Value(0));
    // The table is keyed by object map index. Turning each key back into a cell lets the expected
    // ring be written in plain columns and rows.
    const MapPair cell = map->getCellFromObjectMapIndex(static_cast<kelmora::MapIndex>(key.asNumber()));
    ring.insert({cell.x, cell.y});
  });
  std::set<std::pair<double, double>> expected;
  // The two side columns take rows 9 to 12 with the corners, 8 cells. The loop after it adds
  // columns 9 and 10 at rows 9 and 12, 4 more, so no corner is listed twice and the total is 12.
  for (double row = 9; row <= 12; ++row) {
    expected.insert({11, row});
    expected.insert({8, row});
  }
  for (double column = 9; column <= 10; ++column) {
    expected.insert({column, 9});
    expected.insert({column, 12});
  }
  EXPECT_EQ(ring, expected);
  // The set above would merge two keys that stand for the same cell, so the number of keys is
  // checked on its own.
  EXPECT_EQ(plant->getSurroundingCells().tablePtr()->count(), 12u);
}

// The ring stands around the rotation's "visitableSize" where it gives a table (read as any lookup
// of the rotation reads it, a fallback's answer too), else around the footprint.
TEST_F(ColonyBuildingTest, TheRingStandsAroundTheVisitableSizeWhereTheRotationGivesOne) {
  // The node is a handle, so the edit made here is seen in the record built from it, even though
  // the node is const. Each call makes a new footprint, which keeps one case's edit out of the
  // next.
  auto kind = [](const std::function<void(const Value& node)>& edit) {
    const Value node = kelmora::test::footprint(2, 2);
    edit(node);
    return Value::record({{"rotations", Value::list({node})}});
  };
  struct Case {
    const char* what;
    Value record;
    MapPair size;
  };
  const std::vector<Case> cases{
      {"a visitable size", kind([](const Value& n) { n.set("visitableSize", Value::list({1, 3})); }), {1, 3}},
      {"none", kind([](const Value&) {}), {2, 2}},
      {"one that is no table", kind([](const Value& n) { n.set("visitableSize", 4); }), {2, 2}},
      {"one through a fallback",
       kind([](const Value& n) {
         // The fallback answers lookups of keys the table does not store. It returns nil for all
         // keys but one, so other absent fields of the rotation stay absent and only the visitable
         // size is supplied this way.
         n.tablePtr()->setIndexFallback([](const kelmora::Table&, const Value& key) {
           return key == Value("visitableSize") ? Value::list({3, 1}) : Value();
         });
       }),
       {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same id is given a new record in each case, so the building loaded next has to read the
    // record that is in the catalogue now.
    kelmora::config()["buildings"].set("visited", c.record);
    auto b = make("visited", {10, 10});
    EXPECT_EQ(b->getVisitableCellSize().x, c.size.x);
    EXPECT_EQ(b->getVisitableCellSize().y, c.size.y);
    b->deserialize(b->serialize(), {});
    std::set<std::pair<double, double>> ring, expected;
    b->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value&) {
      const MapPair cell = map->getCellFromObjectMapIndex(static_cast<kelmora::MapIndex>(key.asNumber()));
      ring.insert({cell.x, cell.y});
    });
    // Same shape as the ring of the plain footprint, with the size as a parameter. For {1, 3} at
    // 10,10 the side columns are 11 and 9 over rows 9 to 13, and column 10 is added at rows 9 and
    // 13. For {3, 1} the sides are columns 11 and 7 over rows 9 to 11.
    for (double row = 9; row <= 10 + c.size.y; ++row) {
      expected.insert({11, row});
      expected.insert({10 - c.size.x, row});
    }
    for (double column = 11 - c.size.x; column <= 10; ++column) {
      expected.insert({column, 9});
      expected.insert({column, 10 + c.size.y});
    }
    EXPECT_EQ(ring, expected);
  }
}

TEST_F(ColonyBuildingTest, TheAccessRingsKeysFollowTheCellsOrderWhereverTheBuildingStands) {
  // The walk order of the ring decides which cell a random draw takes and in which order the
  // flood's evaluation reads it: every side, in the order of its loops, whatever the cell's parity,
  // sign or place on the grid.
  struct Case {
    const char* id;
    MapPair cell;
  };
  // Mixes both sizes with odd and even, negative, fractional and negative zero cells, since each
  // of these changes the indices that become the keys and with them the order in which a table may
  // hand them out.
  for (const Case& c : std::vector<Case>{{"plant", {10, 10}}, {"plant", {11, 10}}, {"plaza", {10, 11}}, {"plant", {-3, -4}},
                                         {"plaza", {0, 0}}, {"plant", {1, -1}}, {"plaza", {-7, 2}}, {"plant", {0.5, 3}},
                                         {"plant", {-2.5, -1}}, {"plaza", {-0.0, 4}}}) {
    SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
    auto b = make(c.id, c.cell);
    b->deserialize(b->serialize(), {});
    // Cell and size are read back from the building, so the expected keys come from the values the
    // building itself works with.
    const MapPair at = b->getCellPos(), size = b->getVisitableCellSize();
    // Set one by one into a plain table, which puts a key of 1 in its array part.
    kelmora::Table general;
    const auto add = [&](double x, double y) { general.set(Value(static_cast<double>(map->getObjectMapIndexFromCell(x, y))), 0); };
    // The insertion order is the point of these loops: for each row the column beyond the cell
    // first, then the far side, and only then the two rows from the lowest column up. Swapping the
    // two add calls would describe another walk order and another result for a seeded draw.
    for (double row = at.y - 1; row <= at.y + size.y; ++row) {
      add(at.x + 1, row);
      add(at.x - size.x, row);
    }
    for (double column = at.x - size.x + 1; column <= at.x; ++column) {
      add(column, at.y - 1);
      add(column, at.y + size.y);
    }
    std::vector<double> expected;
    general.forEach([&](const Value& key, const Value&) { expected.push_back(key.asNumber()); });
    std::vector<double> keys;
    b->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value& mark) {
      EXPECT_EQ(mark, Value(0));
      keys.push_back(key.asNumber());
    });
    // Vectors are compared, not sets, so the same cells in a different order fail.
    EXPECT_EQ(keys, expected);
    b->destroy();
  }
}

TEST_F(ColonyBuildingTest, ARandomAccessCellIsAReachedOneWithinTheDistance) {
  auto factory = finished("factory", 0, {10, 10});
  // With all marks at 0 there is nothing to choose from, and the answer is an empty optional
  // rather than an arbitrary ring cell.
  EXPECT_FALSE(factory->getRandomSurroundingCell()) << "none reached";
  Value cells = factory->getSurroundingCells();
  cells.set(static_cast<double>(index(11, 10)), 1);
  cells.set(static_cast<double>(index(9, 9)), 1);
  for (int i = 0; i < 20; ++i) {
    // From 11,11 the marked cell 11,10 is 1 away and 9,9 about 2.83, so a limit of 1.5 leaves a
    // single candidate. Repeating the call shows that the other one is never drawn.
    auto near = factory->getRandomSurroundingCell(1.5, MapPair{11, 11});
    ASSERT_TRUE(near);
    EXPECT_EQ(*near, (MapPair{11, 10}));
  }
  std::set<std::pair<double, double>> seen;
  // Without a distance both marked cells must turn up. Fifty draws make it practically certain
  // that neither is missed by chance.
  for (int i = 0; i < 50; ++i) {
    auto any = factory->_getRandomReachableCell();
    ASSERT_TRUE(any);
    seen.insert({any->x, any->y});
  }
  EXPECT_EQ(seen, (std::set<std::pair<double, double>>{{11, 10}, {9, 9}}));
  // Reached cells exist, but none lies within 0.5 of 0,0. That too gives an empty optional, so a
  // caller has to check the result even for a reachable building.
  EXPECT_FALSE(factory->getRandomSurroundingCell(0.5, MapPair{0, 0}));
}

// One seeded draw without a distance and one with a distance wider than the map, from the same
// seed: they must name the same cell and each take one number from the random stream.
struct Draws {
  std::optional<MapPair> plain, wide;
  bool oneEach = false;
};
// Leaves the global random stream reseeded and advanced, so a caller that relies on the stream has
// to seed it again.
Draws drawBothWays(colony::Building& building, std::uint64_t seed) {
  Draws draws;
  kelmora::Random::seed(seed);
  draws.plain = building.getRandomSurroundingCell();
  // The number after the first draw marks how far the stream has moved. If the second draw uses up
  // a different amount, the number read after it differs. The range of about a billion makes an
  // accidental match very unlikely.
  const std::int64_t after = kelmora::Random::nextInt(0, 1 << 30);
  kelmora::Random::seed(seed);
  draws.wide = building.getRandomSurroundingCell(1000, MapPair{10, 10});
  draws.oneEach = kelmora::Random::nextInt(0, 1 << 30) == after;
  return draws;
}

TEST_F(ColonyBuildingTest, ARandomAccessCellDrawsOnceAmongTheReachedOnesInTheRingsOrder) {
  // Each pattern flags ring cells (in the ring's walk order) as reached; a draw without a
  // distance must pick the same cell from the same seed as one whose distance takes in the whole
  // ring, and take exactly one number from the game's stream.
  auto plant = finished("plant", 0, {10, 10});
  Value cells = plant->getSurroundingCells();
  std::vector<Value> keys;
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { keys.push_back(key); });
  ASSERT_EQ(keys.size(), 12u);
  // One character for each of the 12 ring cells. The patterns cover only the first cell, only the
  // last, both ends, alternating cells, all cells and a pair in the middle, which is where an
  // error in counting through the walk order would show.
  const std::vector<std::string> patterns = {"100000000000", "000000000001", "110000000011",
                                             "010101010101", "111111111111", "000001100000"};
  for (const std::string& pattern : patterns) {
    // Writes all 12 marks each time, zeros included, so nothing is left over from the previous
    // pattern.
    for (std::size_t i = 0; i < keys.size(); ++i) cells.set(keys[i], pattern[i] == '1' ? 1 : 0);
    for (const std::uint64_t seed : {1u, 7u, 12345u}) {
      SCOPED_TRACE(pattern + " seed " + std::to_string(seed));
      const Draws draws = drawBothWays(*plant, seed);
      ASSERT_TRUE(draws.plain && draws.wide);
      EXPECT_EQ(*draws.plain, *draws.wide);
      EXPECT_TRUE(draws.oneEach) << "one draw each";
      // Leads the drawn cell back to its key, to prove that it is one the pattern marked. Two
      // draws that agreed on an unreached cell would pass the comparison above.
      const kelmora::MapIndex at = map->getObjectMapIndexFromCell(draws.plain->x, draws.plain->y);
      EXPECT_EQ(cells[static_cast<double>(at)], Value(1)) << "a reached cell";
    }
  }
}

TEST_F(ColonyBuildingTest, ARandomAccessCellOfALargeTableIsDrawnInItsWalkOrderToo) {
  // Access tables far larger than a ring (a building given its cells), with unreached cells
  // between the reached ones: the draw without a distance picks what the whole-table draw picks
  // from the same seed, whichever reached cell the draw names, the first to the last.
  auto plant = finished("plant", 0, {10, 10});
  Value cells = plant->getSurroundingCells();
  std::vector<Value> keys;
  // Lays out 150 cells in ten rows of 15, from 20,20 to 34,29. They lie clear of the ring around
  // 10,10, so no key coincides with a ring cell.
  for (int i = 0; i < 150; ++i) {
    const Value key(static_cast<double>(index(20 + i % 15, 20 + i / 15)));
    cells.set(key, 0);
    keys.push_back(key);
  }
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 0); });
  for (const int reached : {1, 47, 48, 49, 75, 150}) {
    // Spreads the marks evenly over the 150 keys. With 75 reached it takes keys 0, 2, 4 up to 148,
    // with 1 only key 0. As the count never exceeds 150, no two values of i give the same key.
    for (int i = 0; i < reached; ++i) cells.set(keys[static_cast<std::size_t>(i * 150 / reached)], 1);
    std::set<std::int64_t> named;
    for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
      SCOPED_TRACE(std::to_string(reached) + " reached, seed " + std::to_string(seed));
      kelmora::Random::seed(seed);
      // Repeats the expected draw from the same seed to record which position it names. The set
      // then shows whether the 1500 seeds together covered all positions from 0 to reached - 1.
      named.insert(kelmora::Random::nextInt(0, reached - 1));
      const Draws draws = drawBothWays(*plant, seed);
      ASSERT_TRUE(draws.plain && draws.wide);
      ASSERT_EQ(*draws.plain, *draws.wide);
      ASSERT_TRUE(draws.oneEach) << "one draw each";
    }
    EXPECT_EQ(named.size(), static_cast<std::size_t>(reached)) << "every reached cell was named by some seed";
    // The next count marks a different selection of keys, so the old marks must go first or more
    // cells than intended would be reached.
    for (const Value& key : keys) cells.set(key, 0);
  }
}

TEST_F(ColonyBuildingTest, StaffEfficiencyCountsDisabledPlacesAndBoostsAddUp) {
  auto factory = finished("factory", 1);
  ASSERT_TRUE(factory->isWorking());
  // A building can work and still have no efficiency: reach and power decide whether it runs, the
  // staff present decides how well. With three places and nobody there the share is 0 and the
  // NoStaff icon shows.
  EXPECT_DOUBLE_EQ(factory->getEfficiency(), 0) << "nobody in three places";
  EXPECT_TRUE(factory->getIndicator()->holds(BuildingIndicator::NoStaff));
  // Done while no worker is present, so nobody is sent away. It leaves two of the three places
  // open for the loop below.
  factory->changeDisabledStaffSlots(1);
  double present = 0;
  for (int i = 0; i < 2; ++i) {
    auto peep = worker();
    present += peep->getEfficiency();
    // A place is reserved first and filled afterwards, so the slot from the reservation has to be
    // passed on to placeStaff.
    auto slot = factory->reserveStaffSlot("worker");
    ASSERT_TRUE(slot);
    factory->placeStaff(slot, peep);
    EXPECT_EQ(peep->getWorkplace(), factory);
    EXPECT_EQ(peep->getStatusText(), "Working at Factory");
  }
  EXPECT_FALSE(factory->acceptsStaff("worker")) << "the third place is switched off";
  // Over all three places, the switched-off one included.
  const double staffEfficiency = present / 3;
  EXPECT_NEAR(factory->getEfficiency(), staffEfficiency, 1e-12);
  EXPECT_FALSE(factory->getIndicator()->holds(BuildingIndicator::NoStaff));
  factory->addEfficiencyBoost(0.5, 10);
  // The boost adds its share to a factor of 1, so 0.5 multiplies the staff's efficiency by 1.5.
  EXPECT_NEAR(factory->getEfficiency(), staffEfficiency * 1.5, 1e-12);

  // Ten ticks of one second; time away does not run the boost down.
  for (int tick = 1; tick <= 10; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_NEAR(factory->getEfficiency(), staffEfficiency * 1.5, 1e-12);
    factory->update(1);
  }
  EXPECT_NEAR(factory->getEfficiency(), staffEfficiency, 1e-12);
  EXPECT_TRUE(factory->getEfficiencyBoosts().empty());
}

TEST_F(ColonyBuildingTest, SwitchingPlacesOffSendsAWorkerAwayOnlyWhileWorking) {
  auto factory = finished("factory", 1);
  // Adds up the counts of the tasks that belong to this factory, so the result is the number of
  // workers asked for, however they are split over tasks.
  auto staffTasks = [&] {
    int free = 0;
    for (const auto& task : GameWorld::instance().getMainTaskQueue()->getTasks()) {
      if (task->getBuilding() == factory) free += task->getCount();
    }
    return free;
  };
  EXPECT_EQ(staffTasks(), 3) << "the work task asks for the three free places";
  auto peep = worker();
  factory->placeStaff(factory->reserveStaffSlot("worker"), peep);

  // The workers' places are one slot: the first place switched off takes the worker present.
  factory->changeDisabledStaffSlots(1);
  EXPECT_FALSE(peep->getWorkplace()) << "the worker is sent away";
  EXPECT_DOUBLE_EQ(factory->getEfficiency(), 0);
  // One place is already off, so only two of the five asked for can still follow. The count stops
  // at 3, the number of places.
  factory->changeDisabledStaffSlots(5);
  EXPECT_EQ(factory->getStaff()->getNumDisabledSlots(), 3) << "the loop ends when all are off";

  // A negative number switches places back on: 3 - 2 leaves 1, and the next call asks for five
  // more but stops at 0.
  factory->changeDisabledStaffSlots(-2);
  EXPECT_EQ(factory->getStaff()->getNumDisabledSlots(), 1);
  factory->changeDisabledStaffSlots(-5);
  EXPECT_EQ(factory->getStaff()->getNumDisabledSlots(), 0) << "never below 0";
  EXPECT_EQ(staffTasks(), 3) << "the work task follows the places switched back on";

  // The switch stops the factory, and the call after it changes nothing. A caller that wants
  // places off has to do it while the building works.
  factory->toggleEnable();
  factory->changeDisabledStaffSlots(2);
  EXPECT_EQ(factory->getStaff()->getNumDisabledSlots(), 0) << "nothing happens while not working";
}

TEST_F(ColonyBuildingTest, StoppingWorkEmptiesTheStaffAndTakesTheWorkTasksAway) {
  auto factory = finished("factory", 1);
  auto peep = worker();
  factory->placeStaff(factory->reserveStaffSlot("worker"), peep);
  // One toggle has to clear three things: the worker's link to the factory, the occupied slot and
  // the queued work tasks. A task left behind would go on calling workers to a building that takes
  // none.
  factory->toggleEnable();
  EXPECT_FALSE(peep->getWorkplace());
  EXPECT_EQ(factory->getStaff()->getNumOccupiedSlots(), 0);
  EXPECT_FALSE(factory->reserveStaffSlot("worker")) << "a switched-off building takes no staff";
  for (const auto& task : GameWorld::instance().getMainTaskQueue()->getTasks()) {
    EXPECT_NE(task->getBuilding(), factory);
  }
}

TEST_F(ColonyBuildingTest, RemainsAreHalfTheCostRoundedDown) {
  struct Case {
    const char* name;
    std::optional<double> multiplier;
    std::map<std::string, int> remains;
  };
  // Half of 30, 1 and 20 is 15, 0.5 and 10. The single part rounds down to 0 and is left out of
  // the result instead of being listed with nothing. At 0.1 the same costs give 3, 0 and 2.
  const std::vector<Case> cases = {
      {"the configuration's multiplier", std::nullopt, {{"building_block", 15}, {"titanium", 10}}},
      {"a multiplier of its own", 0.1, {{"building_block", 3}, {"titanium", 2}}},
  };
  kelmora::config().set("wreckage_remains_materials_multiplier", 0.5);
  auto factory = finished("factory", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing whole maps also catches an entry that should not be there, such as parts with a
    // count of 0.
    std::map<std::string, int> got;
    for (const auto& [type, slot] : factory->getRemains(c.multiplier)) {
      got[type] = slot->getNumExistingContent();
      EXPECT_EQ(slot->getType(), type);
    }
    EXPECT_EQ(got, c.remains);
  }
}

// --- The save record.

Value read(const std::string& json) { return test::readRecord(json); }
std::string write(const Value& tree) { return test::writeRecord(tree); }

TEST_F(ColonyBuildingTest, ThePlainRecordRoundTripsInItsKeyOrder) {
  mainWarehouse();  // the colony map, on which the access ring is laid out
  // The text is compared with the written record as a whole further down, so its keys stand in the
  // order in which the building writes them.
  const std::string saved =
      R"({"o":{"__id":"class korvane.game.map.buildings.Building","bonus":1.5,"id":"factory","variation":1,)"
      R"("rotation":1,"pos":[4,7],"objectOffset":[3,-2],"enabled":false,"efficiencyBoost":[{"time":8,"boost":0.25}],)"
      R"("disabledStaff":2,"constructionNumber":3}})";
  auto loaded = read(saved)["o"].as<colony::Building>();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->getId(), Value("factory"));
  EXPECT_EQ(loaded->getCellPos(), (MapPair{4, 7}));
  EXPECT_DOUBLE_EQ(loaded->getBonus(), 1.5);
  EXPECT_FALSE(loaded->isEnabled());
  EXPECT_EQ(loaded->getStaff()->getNumDisabledSlots(), 2);
  EXPECT_EQ(loaded->getConstructionNumber(), 3);
  // A one-cell building has 3 rows on each of two sides and one cell above and below: 3 + 3 + 1 +
  // 1 = 8.
  EXPECT_EQ(loaded->getSurroundingCells().tablePtr()->count(), 8u) << "the ring of one cell, all 0";
  EXPECT_EQ(write(Value::record({{"o", Value(loaded)}})), saved);

  // Absent entries take their defaults; a disabled count above the places is capped.
  auto plain = read(R"({"o":{"__id":"class korvane.game.map.buildings.Building","id":"factory","disabledStaff":5}})")["o"]
                   .as<colony::Building>();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->getStaff()->getNumDisabledSlots(), 3);
  EXPECT_TRUE(plain->isEnabled());
  // An object offset and a construction number that were never set are not written, while the
  // other fields appear with their defaults. The boost list is written as {} when empty. The count
  // of 5 comes back as 3, so the capped value is what gets saved.
  EXPECT_EQ(write(Value::record({{"o", Value(plain)}})),
            R"({"o":{"__id":"class korvane.game.map.buildings.Building","bonus":1,"id":"factory","variation":1,)"
            R"("rotation":1,"pos":[0,0],"enabled":true,"efficiencyBoost":{},"disabledStaff":3}})");
}

TEST_F(ColonyBuildingTest, AKindWithoutWorkerTypesGivesTheEmptyGroupALoadWouldHaveMade) {
  mainWarehouse();
  // The hall does have a staff table, but its only entry is a number under a list key and names no
  // worker type. It stands for a kind whose table exists without giving any places.
  kelmora::config()["buildings"].set("hall", Value::record({{"rotations", rotation(1, 1)}, {"operation_staff", Value::list({4})}}));
  struct Case {
    const char* id;
    bool saveFirst;
  };
  // The second plaza is saved before anything asks for its staff, to show that writing the record
  // gives 0 disabled places even though the load read 3 and no group has been requested yet.
  for (const Case& c : {Case{"plaza", false}, Case{"plaza", true}, Case{"hall", false}}) {
    SCOPED_TRACE(std::string(c.id) + (c.saveFirst ? ", saved before asked" : ""));
    auto b = read(R"({"o":{"__id":"class korvane.game.map.buildings.Building","id":")" + std::string(c.id) +
                  R"(","disabledStaff":3}})")["o"]
                 .as<colony::Building>();
    ASSERT_TRUE(b);
    if (c.saveFirst) {
      EXPECT_EQ(b->serialize()["disabledStaff"], Value(0)) << "no places to switch off";
    }
    // The group reads its places from the building's table, as one made at the load would.
    const bool ownTable = std::string(c.id) == "plaza";
    // Only the plaza has a table of its own to write to. The hall's table belongs to its catalogue
    // record, so writing there would change the kind for all its buildings.
    if (ownTable) b->getOperationStaff().set("worker", 2);
    const auto staff = b->getStaff();
    ASSERT_TRUE(staff);
    EXPECT_EQ(b->getStaff(), staff) << "made once";
    EXPECT_TRUE(staff->getSlots().empty()) << "the types the record had at the load";
    EXPECT_EQ(staff->getTotalSlotSize(), 0);
    EXPECT_EQ(staff->getNumDisabledSlots(), 0);
    // Two sources meet here: the number of places is looked up in the table now and gives 2, while
    // the slots come from the worker types found at the load and stay empty. The late entry thus
    // gives no place that staff can take.
    EXPECT_EQ(staff->getNumPlaces("worker"), ownTable ? 2 : 0);
    EXPECT_FALSE(b->acceptsStaff("worker"));
    EXPECT_EQ(b->serialize()["disabledStaff"], Value(0));
  }
  // A kind with worker types has its group from the load on.
  auto factory = read(R"({"o":{"__id":"class korvane.game.map.buildings.Building","id":"factory","disabledStaff":1}})")["o"]
                     .as<colony::Building>();
  ASSERT_TRUE(factory && factory->getStaff());
  EXPECT_EQ(factory->getStaff()->getTotalSlotSize(), 3);
  EXPECT_EQ(factory->getStaff()->getNumDisabledSlots(), 1);
}

TEST_F(ColonyBuildingTest, ASavedRecordIsReadByItsExactNamesInAnyOrder) {
  mainWarehouse();
  // Look-alikes of every field's name length first, then the fields in another order.
  const std::string saved =
      R"({"o":{"ix":"plaza","pox":[9,9],"bonux":7,"enabler":true,"rotatio2":3,"variatio2":3,"objectOffsex":[1,1],)"
      R"("disabledStafx":1,"efficiencyBoosx":[{"time":1,"boost":1}],"constructionNumbex":9,)"
      R"("constructionNumber":2,"enabled":false,"pos":[5,6],"disabledStaff":1,"bonus":2,)"
      R"("efficiencyBoost":[{"time":4,"boost":0.5}],"id":"factory","__id":"class korvane.game.map.buildings.Building"}})";
  auto loaded = read(saved)["o"].as<colony::Building>();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->getId(), Value("factory"));
  EXPECT_EQ(loaded->getCellPos(), (MapPair{5, 6}));
  EXPECT_DOUBLE_EQ(loaded->getBonus(), 2);
  EXPECT_FALSE(loaded->isEnabled());
  // Variation and rotation occur only as look-alikes with the value 3. Getting the default of 1
  // for both shows that those were ignored.
  EXPECT_EQ(loaded->getVariation(), 1);
  EXPECT_EQ(loaded->getRotation(), 1);
  EXPECT_EQ(loaded->getStaff()->getNumDisabledSlots(), 1);
  EXPECT_EQ(loaded->getConstructionNumber(), 2);
  EXPECT_EQ(loaded->getEfficiencyBoosts(), (std::vector<std::pair<double, double>>{{4, 0.5}}));
}

TEST_F(ColonyBuildingTest, ASavedIdWithoutACatalogueRecordIsLeftOutOfTheColonyLoad) {
  // The capture has to exist before the records are read, because the error is logged during the
  // read and not during the colony load.
  kelmora::test::LogCapture sink;
  mainWarehouse();
  // Empties the world's object list, so the count at the end covers only what the load adds.
  game().clearMap();
  const Value tree = read(R"({"good":{"__id":"class korvane.game.map.buildings.Building","id":"plaza","pos":[3,3]},)"
                          R"("gone":{"__id":"class korvane.game.map.buildings.Building","id":"demolished_kind","pos":[6,6]}})");
  auto good = tree["good"].as<colony::Building>();
  auto gone = tree["gone"].as<colony::Building>();
  ASSERT_TRUE(good && gone);
  // The read still returns an object for the unknown id, but one already destroyed. Code that
  // takes buildings from a save has to test for this and not only for null.
  EXPECT_TRUE(gone->isDestroyed());
  EXPECT_TRUE(sink.contains("demolished_kind", kelmora::LogLevel::Error)) << "an error line names the id";

  // Both objects are handed over, and the load drops the destroyed one without losing its
  // neighbour.
  game().loadMapObjects(Value::list({Value(good), Value(gone)}));
  const auto& objects = GameWorld::instance().getMapObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], good);
}

TEST_F(ColonyBuildingTest, ASavedCellOffAnyMapLeavesTheBuildingOutInsteadOfWalkingItsRing) {
  mainWarehouse();
  // Past about 1e16 a step of one cell is lost to rounding: a ring walked there never ends.
  for (const char* pos : {"[0.5,1e21]", "[-1e300,4]", "[1e6,0]", "[3,-2e9]"}) {
    SCOPED_TRACE(pos);
    kelmora::test::LogCapture sink;
    const Value tree = read(std::string(R"({"o":{"__id":"class korvane.game.map.buildings.Building","id":"plaza","pos":)") +
                            pos + "}}");
    auto loaded = tree["o"].as<colony::Building>();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isDestroyed());
    EXPECT_TRUE(sink.contains("off any map", kelmora::LogLevel::Error));
  }
  const Value near = read(R"({"o":{"__id":"class korvane.game.map.buildings.Building","id":"plaza","pos":[999999,-999999]}})");
  auto kept = near["o"].as<colony::Building>();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->isDestroyed()) << "a far but exact cell is the placement's to refuse";
}

TEST_F(ColonyBuildingTest, ARestoredLookWaitsWhenItsRecordHidesTheFoundationAndIsBuiltWithoutIt) {
  mainWarehouse();
  auto image = [](const char* name, double priority) {
    return Value::record({{"name", name}, {"texture", "img.png"}, {"size", Value::list({20, 10})}, {"priority", priority}});
  };
  struct Case {
    const char* name;
    Value hides;
    bool foundationShown;
  };
  // The nil value stands for a record without the field, which must behave like an explicit false.
  // Only true hides the foundation.
  const std::vector<Case> cases = {
      {"hidden", true, false},
      {"kept when the record says false", false, true},
      {"kept when the record says nothing", Value(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value record = Value::record({{"rotations", Value::list({Value::record({{"size", Value::list({2, 2})},
                                                                            {"layers", Value::list({image("foundation", 1), image("body", 2)})}})})}});
    if (!c.hides.isNil()) record.set("hide_foundation", c.hides);
    kelmora::config()["buildings"].set("shed", record);

    // The two buildings reach the same look by different paths: make builds it during loadConfig,
    // while the restored one keeps it waiting until buildWaitingLayers. The checks below run on
    // both, so the paths cannot drift apart.
    auto atOnce = make("shed");
    auto restored = read(R"({"o":{"__id":"class korvane.game.map.buildings.Building","id":"shed","pos":[4,4]}})")["o"]
                        .as<colony::Building>();
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->hasWaitingLayers()) << "hiding the foundation does not build the look";
    restored->buildWaitingLayers();
    EXPECT_FALSE(restored->hasWaitingLayers());

    for (const auto& b : {atOnce, restored}) {
      EXPECT_EQ(b->getPropByName("foundation") != nullptr, c.foundationShown);
      ASSERT_TRUE(b->getPropByName("body"));
      EXPECT_EQ(b->getChildren().size(), c.foundationShown ? 2u : 1u);
      // Nothing of the building named foundation stays in its layer.
      const auto& props = b->getLayer()->props();
      // Entries of the layer may be empty, so the pointer is tested before its owner and name are
      // read. Looking in the layer as well as among the children finds a foundation that was taken
      // from the building but still stands in the layer.
      const auto left = std::count_if(props.begin(), props.end(), [&](const kelmora::platform::gfx::PropPtr& p) {
        return p && kelmora::GameObject::fromProp(p) == b && p->fields()["name"] == Value("foundation");
      });
      EXPECT_EQ(left, c.foundationShown ? 1 : 0);
    }
    atOnce->destroy();
    restored->destroy();
  }
}

// --- Status icons and presentation.

class ColonyBuildingLooksTest : public ColonyBuildingTest {
 protected:
  // Copies just the three settings needed for icons, progress bar and arrow from the bundled
  // presentation file. The rest of the configuration stays as the fixture set it up, including its
  // small catalogue.
  void SetUp() override {
    ColonyBuildingTest::SetUp();
    if (IsSkipped()) return;
    const Value looks = test::bundleConfig("settings/presentation");
    for (const char* key : {"building_indicators", "construction_progress_bar", "arrow_pointer"}) {
      kelmora::config().set(key, looks[key]);
    }
  }
};

TEST_F(ColonyBuildingLooksTest, IconsStackUpwardsFromTheCatalogueOffset) {
  using B = BuildingIndicator;
  struct Case {
    const char* name;
    const char* id;
    bool reachable;
    bool switchOff;
    std::vector<Icon> icons;
  };
  // The lowest icon stands at 350 plus the kind's indicator offset. The next one is 40 higher with
  // a draw priority 20 greater, so it lies over the one below. With the tower's offset of 100 the
  // first stands at 450.
  const std::vector<Case> cases = {
      {"switched off and reachable: no power is not the matter", "factory", true, true, {{B::Disabled, 350, 150000}}},
      {"unreachable and switched off", "factory", false, true,
       {{B::Unreachable, 350, 150000}, {B::Disabled, 390, 150020}}},
      {"working with nobody in its places", "factory", true, false, {{B::NoStaff, 350, 150000}}},
      {"an indicator offset of 100", "tower", true, true, {{B::Disabled, 450, 150000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = finished(c.id, 1);
    if (c.switchOff) b->toggleEnable();
    // The factory is switched off first and loses its reach second, yet Unreachable ends up below
    // Disabled. The stack does not follow the order in which the states arose, and the Disabled
    // icon has to move from 350 to 390.
    if (!c.reachable) {
      Value cells = b->getSurroundingCells();
      cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 0); });
      b->checkIsReachable();
    }
    EXPECT_EQ(icons(*b), c.icons);
    for (const auto& [kind, icon] : b->getIndicator()->getIcons()) {
      EXPECT_TRUE(icon->getSpineSkeletons() && !icon->getSpineSkeletons()->empty()) << "kind " << kind << " is drawn";
    }
    b->destroy();
    EXPECT_TRUE(b->getIndicator()->getIcons().empty()) << "the icons go with the building";
  }
}

TEST_F(ColonyBuildingLooksTest, AnIconGoesWhenItsStateNoLongerHolds) {
  auto factory = finished("factory", 1);
  ASSERT_EQ(icons(*factory).size(), 1u);
  // Keeps the icon alive beyond its removal, so the test can ask it afterwards whether it was
  // really destroyed and not just dropped from the map.
  const auto noStaff = factory->getIndicator()->getIcons().at(BuildingIndicator::NoStaff);
  // One worker in one of the three places is enough to end the NoStaff state.
  factory->placeStaff(factory->reserveStaffSlot("worker"), worker());
  EXPECT_TRUE(icons(*factory).empty());
  EXPECT_FALSE(noStaff->isLoaded()) << "the icon is destroyed";
}

// A building with nothing to show makes its indicator only when asked for it or when an icon is
// due: the one made then stands as one made with the building would (answers, hiding, destroy).
TEST_F(ColonyBuildingLooksTest, AnIndicatorMadeLateStandsAsOneMadeWithTheBuilding) {
  {
    SCOPED_TRACE("never refreshed");
    auto b = make("plaza");
    // Before any refresh the indicator has no answers at all. That differs from the next block,
    // where each kind has been answered with false.
    EXPECT_TRUE(b->getIndicator()->getStates().empty());
    EXPECT_FALSE(b->getIndicator()->isDestroyed());
  }
  {
    SCOPED_TRACE("refreshed with nothing to show, hidden, then asked");
    auto b = finished("plaza", 1);
    b->setVisible(false);
    const auto& indicator = *b->getIndicator();
    ASSERT_EQ(indicator.getStates().size(), 10u) << "the refreshes were answered";
    for (const auto& [kind, holds] : indicator.getStates()) EXPECT_FALSE(holds) << "kind " << kind;
    b->toggleEnable();
    ASSERT_EQ(indicator.getIcons().count(BuildingIndicator::Disabled), 1u);
    EXPECT_FALSE(indicator.getIcons().at(BuildingIndicator::Disabled)->isVisible()) << "made hidden";
    b->destroy();
  }
  {
    SCOPED_TRACE("hidden while quiet, the first icon made by a refresh");
    auto b = finished("plaza", 1);
    // Hidden before anything has asked for the indicator, so the building has to remember this and
    // pass it on when the first icon is made. Showing the building again must reach that icon as
    // well.
    b->setVisible(false);
    b->toggleEnable();
    ASSERT_EQ(b->getIndicator()->getIcons().count(BuildingIndicator::Disabled), 1u);
    EXPECT_FALSE(b->getIndicator()->getIcons().at(BuildingIndicator::Disabled)->isVisible());
    b->setVisible(true);
    EXPECT_TRUE(b->getIndicator()->getIcons().at(BuildingIndicator::Disabled)->isVisible());
    b->destroy();
  }
  {
    SCOPED_TRACE("destroyed before asked");
    auto b = finished("plaza", 1);
    b->destroy();
    EXPECT_TRUE(b->getIndicator()->isDestroyed());
    // Toggling after the demolition takes the path that would otherwise raise a Disabled icon, so
    // it checks that a destroyed building makes none.
    b->toggleEnable();
    EXPECT_TRUE(b->getIndicator()->getIcons().empty()) << "a destroyed building shows nothing";
  }
}

// A building refreshes many times for one change; the icons shown stay the same objects while the
// answers hold, follow a changed catalogue offset all the same, and the kind map the panel reads
// follows every change.
TEST_F(ColonyBuildingLooksTest, RefreshesWithTheSameAnswersKeepTheIconsInPlaceAndFollowTheOffset) {
  using B = BuildingIndicator;
  auto factory = finished("factory", 1);
  const auto& indicator = *factory->getIndicator();
  ASSERT_EQ(icons(*factory), (std::vector<Icon>{{B::NoStaff, 350, 150000}}));
  const auto noStaff = indicator.getIcons().at(B::NoStaff);
  // The state map also holds the kinds that do not apply, with false. This picks out those that
  // do, so a test can compare them as a list.
  auto held = [&] {
    std::vector<int> on;
    for (const auto& [kind, state] : indicator.getStates()) {
      if (state) on.push_back(kind);
    }
    return on;
  };
  EXPECT_EQ(held(), std::vector<int>{B::NoStaff});

  factory->refresh();
  factory->refresh();
  EXPECT_EQ(indicator.getIcons().at(B::NoStaff), noStaff) << "not made again";
  EXPECT_TRUE(noStaff->isLoaded());
  EXPECT_EQ(icons(*factory), (std::vector<Icon>{{B::NoStaff, 350, 150000}}));

  // Written straight into the catalogue, without loading the building again. The refresh has to
  // move the icon to 350 + 60 = 410 although the states are the same as before, so unchanged
  // answers alone are no reason to skip the placement.
  kelmora::config()["buildings"]["factory"].set("indicator_offset", 60);
  factory->refresh();
  EXPECT_EQ(indicator.getIcons().at(B::NoStaff), noStaff);
  EXPECT_EQ(icons(*factory), (std::vector<Icon>{{B::NoStaff, 410, 150000}})) << "raised by the new offset";

  // A factory that is switched off is not short of staff, so Disabled takes the place of NoStaff
  // at the lowest position, and the old icon is destroyed instead of being reused.
  factory->toggleEnable();
  EXPECT_EQ(held(), std::vector<int>{B::Disabled});
  EXPECT_EQ(icons(*factory), (std::vector<Icon>{{B::Disabled, 410, 150000}}));
  EXPECT_FALSE(noStaff->isLoaded());
  factory->toggleEnable();
  EXPECT_EQ(held(), std::vector<int>{B::NoStaff});
  EXPECT_EQ(indicator.getStates().size(), static_cast<std::size_t>(B::NUM_TYPES));
}

TEST_F(ColonyBuildingLooksTest, TheProgressBarShowsTheClampedShareAboveTheBuilding) {
  struct Case {
    double value, maximum;
    const char* text;
  };
  auto site = finished("site", 1);
  // The bar's place is worked out from the root, so the root is set first. With the kind's bar
  // offset of 10 and 20, x becomes 500 + 10 = 510 and y becomes 300 + 20 + 240 = 560.
  site->setRootLocation(500, 300);
  site->createProgressBar();
  ASSERT_TRUE(site->getProgressSkeleton()) << "the placeholder bar loads";
  const auto loc = site->getProgressBar()->prop->getLoc();
  EXPECT_DOUBLE_EQ(loc.x, 510);
  EXPECT_DOUBLE_EQ(loc.y, 300 + 20 + 96 * 5 * 0.5) << "raised by half the vertical size";
  // 50 of 40 would be 125% and -5 of 40 a negative share; both are held within 0 and 100. One
  // third is shown without decimals as 33%.
  for (const Case& c : std::vector<Case>{{30, 40, "75%"}, {50, 40, "100%"}, {-5, 40, "0%"}, {1, 3, "33%"}}) {
    SCOPED_TRACE(c.text);
    site->_updateProgressBar(c.value, c.maximum);
    auto box = site->getProgressSkeleton()->getTextbox("PERCENTAGE");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getString(), Value(c.text));
  }
  auto bar = site->getProgressBar();
  // A second call with other numbers keeps the same bar, so calling it repeatedly does not stack
  // bars over the building.
  site->createProgressBar(1, 2);
  EXPECT_EQ(site->getProgressBar(), bar) << "made once";
  site->destroy();
  EXPECT_FALSE(site->getProgressBar());
}

TEST_F(ColonyBuildingLooksTest, ANewBuildingClearsTheDecorationsUnderItUnlessItsRecordKeepsThem) {
  mainWarehouse();  // the colony map
  auto* colonyMap = dynamic_cast<BuildingMap*>(GameWorld::instance().getColonyMap());
  ASSERT_TRUE(colonyMap);
  // Decorations just inside and just outside the cleared box: the footprint's centre raised by a
  // cell, half extents of 0.65 of the footprint.
  const double halfWidth = 2 * 128 * 0.65, halfHeight = 2 * 96 * 0.65;
  struct Spot {
    double dx, dy;
    bool cleared;
  };
  const Spot spots[] = {{halfWidth - 1, 0, true}, {0, -halfHeight + 1, true}, {halfWidth + 1, 0, false},
                        {0, halfHeight + 1, false}};
  for (const char* id : {"plant", "monument"}) {
    SCOPED_TRACE(id);
    auto b = std::make_shared<colony::Building>(colonyMap->getObjectLayer());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id]);
    const bool kept = std::string(id) == "monument";
    // The two kinds stand on different cells, so the box cleared for the plant does not reach the
    // decorations laid out for the monument.
    const MapPair cell = kept ? MapPair{12, 12} : MapPair{6, 6};
    // Where the building will stand: its root at the anchor cell's bottom corner.
    const MapPair& world = colonyMap->getWorldPosFromCell(cell);
    // Going down 48 leads from the cell's position to its bottom corner, the building's root, and
    // going up 96 raises that by one cell. Together the centre lies 48 above the cell's position.
    const MapPair centre{world.x, world.y - 48 + 96};
    std::vector<kelmora::platform::gfx::PropPtr> props;
    for (const Spot& s : spots) {
      auto prop = std::make_shared<kelmora::platform::gfx::Prop>();
      props.push_back(prop);
      colonyMap->getDecorationTree()->insert({{centre.x + s.dx, centre.y + s.dy}, nullptr, {prop}});
    }
    // Adding the building to the world is what clears the decorations, so they have to be in the
    // tree beforehand.
    GameWorld::instance().addMapObject(b, cell);
    for (std::size_t i = 0; i < props.size(); ++i) {
      EXPECT_EQ(props[i]->getVisible(), kept || !spots[i].cleared) << "spot " << i;
    }
  }
}

TEST_F(ColonyBuildingLooksTest, TheArrowGivesBackOnlyTheCameraLockItTook) {
  mainWarehouse();  // the colony map
  auto& camera = kelmora::Nikon::instance();
  // The camera is one shared instance, so its state is set explicitly here and given back at the
  // end of the test. Otherwise later tests could start with touches switched off.
  camera.enableTouches(true);
  auto plaza = finished("plaza", 1, {5, 5});
  plaza->createArrowPointer();
  ASSERT_TRUE(plaza->getArrowPointer());
  EXPECT_TRUE(plaza->getArrowPointer()->isShown());
  EXPECT_FALSE(camera.touchesEnabled());
  plaza->destroyArrowPointer();
  EXPECT_TRUE(camera.touchesEnabled());
  EXPECT_FALSE(plaza->getArrowPointer());

  // Another owner switches the touches off later: neither a second removal nor the demolition
  // switches them back on behind its back.
  camera.enableTouches(false);
  // The arrow is already gone, so this call has no lock left to return. Enabling touches
  // regardless of that would undo the lock that someone else has taken since.
  plaza->destroyArrowPointer();
  EXPECT_FALSE(camera.touchesEnabled());
  plaza->destroy();
  EXPECT_FALSE(camera.touchesEnabled());
  auto other = finished("plaza", 1, {8, 8});
  other->destroy();
  EXPECT_FALSE(camera.touchesEnabled()) << "a building that showed no arrow";
  camera.enableTouches(true);
}

TEST_F(ColonyBuildingLooksTest, AWorkingBuildingWithoutEfficiencyRestsInIdle) {
  auto plaza = finished("plaza", 1);
  // The animation depends on efficiency, not only on whether the building works. The plaza needs
  // no staff and so shows work, while the factory below runs with 0 efficiency and shows idle
  // until its first worker arrives.
  EXPECT_EQ(plaza->getAnimation(), "work") << "working without staff needed";
  auto factory = finished("factory", 1);
  ASSERT_TRUE(factory->isWorking());
  EXPECT_EQ(factory->getAnimation(), "idle") << "nobody in its places";
  auto peep = worker();
  factory->placeStaff(factory->reserveStaffSlot("worker"), peep);
  EXPECT_EQ(factory->getAnimation(), "work");
  factory->staffLeaves(peep);
  EXPECT_EQ(factory->getAnimation(), "idle");
}

TEST_F(ColonyBuildingLooksTest, IconsMadeWhileTheLookWaitsAreBuiltWithIt) {
  auto b = finished("factory", 1);
  ASSERT_TRUE(b->hasWaitingLayers()) << "loaded, its look waits until it is in view";
  // Looks the icon up again on each call, because toggling destroys the old icon and makes a new
  // one.
  const auto icon = [&](int kind) { return b->getIndicator()->getIcons().at(kind); };
  b->toggleEnable();
  ASSERT_EQ(b->getIndicator()->getIcons().count(BuildingIndicator::Disabled), 1u);
  b->toggleEnable();
  EXPECT_EQ(b->getIndicator()->getIcons().count(BuildingIndicator::Disabled), 0u);
  // The first icon was removed before it was ever built. The one made now must be waiting in its
  // own right, so that building the look reaches this icon and not the one that is gone.
  b->toggleEnable();  // made again while the look still waits
  const auto disabled = icon(BuildingIndicator::Disabled);
  EXPECT_TRUE(disabled->hasWaitingLayers());
  b->buildWaitingLayers();
  EXPECT_FALSE(disabled->hasWaitingLayers()) << "built with the building's look";
  EXPECT_FALSE(disabled->getChildren().empty());
  b->toggleEnable();
  // The second toggle switches the building off again and makes a new icon. The building's look
  // already stands, so nothing would come along later to build the icon, and it must not wait.
  b->toggleEnable();
  EXPECT_FALSE(icon(BuildingIndicator::Disabled)->hasWaitingLayers()) << "over a built building an icon is built at once";
}

// build/screenshots/buildings/status.png: a building (blue square) with its three free staff places,
// a construction bar three quarters full over them and, higher up, the red Unreachable icon under
// the grey Disabled one.
TEST_F(ColonyBuildingLooksTest, TheIconsAndTheBarAreDrawnWhereTheyStand) {
  constexpr int W = 480, H = 720;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("buildings", W, H));
  auto b = finished("factory", 1);
  const auto& layer = b->getLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  // The view is 720 high with its origin in the middle, so it spans -360 to 360. With the root at
  // -300, the icons at 350 and 390 above it stand at 50 and 90, well inside the picture.
  b->setRootLocation(0, -300);
  b->setPriority(100);
  // The factory's record in this fixture has no picture, so one is hung under its prop to give the
  // bar and icons something to stand over in the screenshot.
  auto body = kelmora::PropFactory::instance().imageObject(
      layer, Value::record({{"texture", "maps/worldtest/building.png"}, {"size", Value::list({200, 200})}}));
  body->setParent(b->prop);
  body->setPriority(100);
  b->toggleEnable();
  Value cells = b->getSurroundingCells();
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 0); });
  b->checkIsReachable();
  b->createProgressBar(30, 40);
  b->_updateProgressBarPosition();
  // Loaded, the building's look and its icons' wait until it comes into view, as now.
  ASSERT_TRUE(b->getIndicator()->getIcons().at(BuildingIndicator::Unreachable)->hasWaitingLayers());
  b->buildWaitingLayers();
  EXPECT_FALSE(b->getIndicator()->getIcons().at(BuildingIndicator::Unreachable)->hasWaitingLayers());
  for (int i = 0; i < 3; ++i) kelmora::Engine::get().step(1.0 / 30);

  kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  // Turns a position measured from the centre with y upwards into a pixel counted from the top
  // left. The point 12, 82 becomes column 240 + 12 = 252 and row 360 - 1 - 82 = 277.
  auto at = [&](double x, double y) { return img.at(int(W / 2 + x), int(H / 2 - 1 - y)); };
  // The badges' centres stand 20 above each icon's place, 350 and 390 over the root; the probes
  // miss the labels.
  const auto unreachable = at(12, -300 + 350 + 20 + 12);
  EXPECT_GT(unreachable.r, 0.6);
  EXPECT_LT(unreachable.g, 0.35);
  const auto disabled = at(12, -300 + 390 + 20 + 12);
  EXPECT_NEAR(disabled.r, disabled.g, 0.05) << "grey";
  EXPECT_GT(disabled.r, 0.3);
  EXPECT_TRUE(kelmora::test::keepScreenshot("buildings", "status.png"));
}

// A building that waits for an input, as production buildings do.
class WaitingBuilding : public colony::Building, public colony::MissingInputSource {
 public:
  using Building::Building;
  bool isIndicatorNoInput() const override { return waiting; }
  Value getMissingInputType() override { return missing; }
  bool waiting = false;
  Value missing;
};

TEST_F(ColonyBuildingLooksTest, TheNoInputIconShowsTheMissingItemAndChangesOnlyWithIt) {
  // Built by hand because make creates a plain building. The steps are the same, except that the
  // cell is left at its default since no access ring is needed.
  auto b = std::make_shared<WaitingBuilding>(kelmora::RenderService::instance().createLayer(),
                                             GameWorld::instance().getMainTaskQueue());
  b->loadConfig(Value("plaza"), kelmora::config()["buildings"]["plaza"]);
  b->setMap(map.get());
  b->waiting = true;
  b->missing = "titanium";
  b->refresh();
  const auto& indicator = *b->getIndicator();
  ASSERT_TRUE(indicator.holds(BuildingIndicator::NoInput));
  EXPECT_EQ(indicator.getShownInputType(), Value("titanium"));
  ASSERT_EQ(indicator.getInputImages().size(), 1u) << "hung in the icon's attachment";
  const auto titanium = indicator.getInputImages()[0];

  // The picture is compared as an object, not by its type, so making an identical one anew on each
  // refresh would fail here.
  b->refresh();
  ASSERT_EQ(indicator.getInputImages().size(), 1u);
  EXPECT_EQ(indicator.getInputImages()[0], titanium) << "the same type leaves the skeleton alone";

  b->missing = "copper";
  b->refresh();
  EXPECT_EQ(indicator.getShownInputType(), Value("copper"));
  ASSERT_EQ(indicator.getInputImages().size(), 1u);
  EXPECT_NE(indicator.getInputImages()[0], titanium);

  kelmora::test::LogCapture sink;
  // Still waiting but without a type is an inconsistent answer from the building. It is reported
  // as an error instead of stopping the refresh. Once the building no longer waits, the state and
  // the picture both go.
  b->missing = Value();
  b->refresh();
  EXPECT_TRUE(sink.contains("Indicator NoInput didn't find the missing item type", kelmora::LogLevel::Error));
  b->waiting = false;
  b->refresh();
  EXPECT_FALSE(indicator.holds(BuildingIndicator::NoInput));
  EXPECT_TRUE(indicator.getInputImages().empty());
}

// A building whose expedition can be finished, as the expedition centre's.
class ExpeditionBuilding : public colony::Building, public colony::ExpeditionStatus {
 public:
  using Building::Building;
  bool isExpeditionFinished() const override { return finished; }
  bool finished = false;
};

TEST_F(ColonyBuildingLooksTest, OnlyABuildingWithAnExpeditionShowsItFinished) {
  // A plain building asked first: its class's answer must not stand for another class.
  auto plain = finished("plaza", 1);
  plain->refresh();
  EXPECT_FALSE(plain->getIndicator()->holds(BuildingIndicator::ExpeditionFinished));
  auto b = std::make_shared<ExpeditionBuilding>(kelmora::RenderService::instance().createLayer(),
                                                GameWorld::instance().getMainTaskQueue());
  b->loadConfig(Value("plaza"), kelmora::config()["buildings"]["plaza"]);
  b->setMap(map.get());
  b->finished = true;
  b->refresh();
  const auto& indicator = *b->getIndicator();
  EXPECT_TRUE(indicator.holds(BuildingIndicator::ExpeditionFinished));
  EXPECT_EQ(indicator.getIcons().count(BuildingIndicator::ExpeditionFinished), 1u);
  b->finished = false;
  b->refresh();
  EXPECT_FALSE(indicator.holds(BuildingIndicator::ExpeditionFinished));
  EXPECT_EQ(indicator.getIcons().count(BuildingIndicator::ExpeditionFinished), 0u);
  EXPECT_EQ(indicator.getStates().size(), static_cast<std::size_t>(BuildingIndicator::NUM_TYPES))
      << "every kind is answered, shown or not";
}

// --- The catalogue record, read once per kind.

TEST_F(ColonyBuildingTest, ARecordWrittenInPlaceReachesTheNextBuildingOfItsKind) {
  struct Case {
    const char* name;
    std::function<void(const Value& record)> write;
    std::function<void(const colony::Building& b)> check;
  };
  // Covers the depths at which a record can be changed: a field, a table put in a field, a field
  // of the first rotation and a single number inside its size list. Lists count from 1, so setting
  // entry 2 of a 2 by 2 size to 4 gives {2, 4}.
  const std::vector<Case> cases = {
      {"energy", [](const Value& r) { r.set("energy", -5); },
       [](const colony::Building& b) { EXPECT_EQ(b.getEnergy(), -5); }},
      {"operation staff", [](const Value& r) { r.set("operation_staff", Value::record({{"worker", 2}})); },
       [](const colony::Building& b) { EXPECT_EQ(b.getOperationStaff()["worker"], Value(2)); }},
      {"extension offset", [](const Value& r) { r.set("extension_offset", Value::list({4, 5})); },
       [](const colony::Building& b) { EXPECT_EQ(b.getExtensionOffset()[2], Value(5)); }},
      {"the footprint in the rotation record", [](const Value& r) { r["rotations"][1].set("size", Value::list({3, 1})); },
       [](const colony::Building& b) { EXPECT_EQ(b.getCellSize(), (MapPair{3, 1})); }},
      {"the footprint's size list", [](const Value& r) { r["rotations"][1]["size"].set(2, 4); },
       [](const colony::Building& b) { EXPECT_EQ(b.getCellSize(), (MapPair{2, 4})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value record = Value::record({{"rotations", rotation(2, 2)}, {"energy", -20}});
    kelmora::config()["buildings"].set("plant", record);
    // Loads the kind once before the change, so anything remembered about it is already in place.
    // Without this the second load would be the first reading, and an outdated copy could not
    // show.
    make("plant")->destroy();
    // The catalogue holds the same table as this handle, so the write changes the record in place
    // without the configuration being told of it.
    c.write(record);
    auto b = make("plant");
    c.check(*b);
    b->destroy();
  }
}

TEST_F(ColonyBuildingTest, ACatalogueWrittenAfterALoadReachesTheNextLoadOfTheId) {
  const Value changed = Value::record({{"rotations", rotation(2, 2)}, {"energy", -7}, {"indicator_offset", 40}});
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  // The four ways replace ever larger parts: fields of the record, the record, the table of kinds
  // and the whole configuration. Noticing a change by the identity of just one of these tables
  // would miss some of them.
  const std::vector<Case> cases = {
      {"the record written in place",
       [] {
         const Value record = kelmora::config()["buildings"]["plant"];
         record.set("energy", -7);
         record.set("indicator_offset", 40);
       }},
      {"the record replaced", [&] { kelmora::config()["buildings"].set("plant", changed); }},
      {"the building table replaced",
       [&] {
         Value buildings = Value::table();
         // Copies the entries into a new table. The other kinds keep their records, and only the
         // table around them is a different one.
         kelmora::config()["buildings"].tablePtr()->forEach([&](const Value& id, const Value& r) { buildings.set(id, r); });
         buildings.set("plant", changed);
         kelmora::config().set("buildings", buildings);
       }},
      {"the configuration replaced",
       [&] {
         // The configuration is fetched again after the rebuild instead of using a handle taken
         // before it. Afterwards the building table holds only the plant.
         kelmora::Config::rebuild();
         kelmora::config().set("buildings", Value::record({{"plant", changed}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kelmora::config()["buildings"].set("plant", Value::record({{"rotations", rotation(2, 2)}, {"energy", -20}}));
    // The saved record names the kind but carries neither energy nor indicator offset, so both
    // values have to come from the catalogue when it is loaded.
    const Value saved = make("plant")->serialize();
    auto load = [&] {
      auto b = std::make_shared<colony::Building>(kelmora::RenderService::instance().createLayer());
      b->deserialize(saved, {});
      return b;
    };
    auto before = load();
    ASSERT_FALSE(before->isDestroyed());
    EXPECT_EQ(before->getEnergy(), -20);
    EXPECT_EQ(before->getIndicatorOffset(), 0);
    c.write();
    auto after = load();
    ASSERT_FALSE(after->isDestroyed());
    EXPECT_EQ(after->getEnergy(), -7);
    EXPECT_EQ(after->getIndicatorOffset(), 40);
    EXPECT_EQ(before->getIndicatorOffset(), 40) << "the offset is the catalogue's of now";
    before->destroy();
    after->destroy();
  }
}

TEST_F(ColonyBuildingTest, WithoutAnOffsetInItsRecordEachBuildingHasATableOfItsOwn) {
  auto a = make("plaza");
  auto b = make("plaza");
  // Separate tables mean that a write through one plaza does not show in the other. The factory's
  // staff table further down is shared with the catalogue record, so a write there would reach all
  // factories.
  EXPECT_NE(a->getExtensionOffset().identity(), b->getExtensionOffset().identity());
  EXPECT_NE(a->getOperationStaff().identity(), b->getOperationStaff().identity());
  auto c = make("factory");
  auto d = make("factory");
  EXPECT_EQ(c->getOperationStaff().identity(), d->getOperationStaff().identity()) << "the record's own table";
}

// A building loaded again as another kind reads the tables of the kind it is now: a kind's table
// when its record has one, else a table of its own, made anew when the kind before had one.
TEST_F(ColonyBuildingTest, ALoadAsAnotherKindReadsTheTablesOfTheKindItIsNow) {
  kelmora::config()["buildings"].set(
      "annex", Value::record({{"rotations", rotation(1, 1)}, {"extension_offset", Value::list({4, 5})},
                              {"operation_staff", Value::record({{"worker", 2}})}}));
  struct Table {
    const char* name;
    std::function<Value(colony::Building& b)> of;
    const char* key;
  };
  const std::vector<Table> tables = {
      {"extension offset", [](colony::Building& b) { return b.getExtensionOffset(); }, "extension_offset"},
      {"operation staff", [](colony::Building& b) { return b.getOperationStaff(); }, "operation_staff"},
  };
  const Value buildings = kelmora::config()["buildings"];
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    auto b = make("plaza");
    // Keeps the building's first table alive to the end of the case, so the comparison below is
    // made with a table that still exists.
    const Value own = t.of(*b);
    b->loadConfig(Value("annex"), buildings["annex"]);
    EXPECT_EQ(t.of(*b).identity(), buildings["annex"][t.key].identity()) << "the kind's table";
    // Going back to a kind without the field must not leave the annex's table in place. The
    // building would otherwise keep the wrong values, and writing to them would change the annex's
    // record.
    b->loadConfig(Value("plaza"), buildings["plaza"]);
    const Value after = t.of(*b);
    EXPECT_TRUE(after.tablePtr() && after.tablePtr()->empty());
    EXPECT_NE(after.identity(), buildings["annex"][t.key].identity());
    EXPECT_NE(after.identity(), own.identity()) << "the kind before had a table: this one is new";
    EXPECT_EQ(t.of(*b).identity(), after.identity()) << "asked again, the same";
    b->loadConfig(Value("plaza"), buildings["plaza"]);
    EXPECT_NE(t.of(*b).identity(), after.identity()) << "held by the test: the load gives another";
    b->destroy();
  }
}

TEST_F(ColonyBuildingTest, ALoadAgainGivesEmptyTablesAndLeavesTheOldOnesToWhoeverHoldsThem) {
  struct Kept {
    const char* name;
    std::function<Value(colony::Building& b)> of;
  };
  const std::vector<Kept> tables = {
      {"extension offset", [](colony::Building& b) { return b.getExtensionOffset(); }},
      {"operation staff", [](colony::Building& b) { return b.getOperationStaff(); }},
      {"access cells", [](colony::Building& b) { return b.getSurroundingCells(); }},
  };
  for (const Kept& t : tables) {
    SCOPED_TRACE(t.name);
    const Value record = kelmora::config()["buildings"]["plaza"];
    {
      // Held elsewhere, even unwritten: the building gets a table the holder does not see.
      auto b = make("plaza");
      const Value held = t.of(*b);
      // Loading the same kind again must not go on using a table that someone else still holds,
      // even though it is empty and would look reusable. The mark set afterwards shows it: the
      // building's table has it and the held one does not.
      b->loadConfig(Value("plaza"), record);
      EXPECT_NE(t.of(*b).identity(), held.identity());
      t.of(*b).set("mark", 1);
      EXPECT_TRUE(held.tablePtr()->empty());
      b->destroy();
    }
    {
      // Written by the building's own users: a load again starts empty.
      auto b = make("plaza");
      // Here nobody else holds the table, so whether it is emptied or replaced makes no
      // difference. What counts is that the mark from before does not survive the load.
      t.of(*b).set("mark", 1);
      b->loadConfig(Value("plaza"), record);
      EXPECT_TRUE(t.of(*b).tablePtr()->empty());
      b->destroy();
    }
  }
}

}  // namespace
}  // namespace korvane
