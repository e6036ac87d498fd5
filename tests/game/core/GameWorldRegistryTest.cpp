// The colony's registries of map objects and units: taking one out leaves the others in the order
// they came in, whichever place it held, and an entry made twice goes with all its entries.
#include "game/core/GameWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/core/CoreTestSupport.h"

namespace korvane::test {
namespace {

using Units = std::vector<GameWorld::UnitPtr>;

struct RegistryTest : WorldTest {};

TEST_F(RegistryTest, RemovingAUnitKeepsTheOthersInOrder) {
  Units made;
  for (int i = 0; i < 6; ++i) made.push_back(std::make_shared<kelmora::GameObject>(nullptr));
  for (const auto& unit : made) game().addUnit(unit);
  // Twice: both entries go with it.
  game().addUnit(made[1]);
  struct Case {
    const char* what;
    GameWorld::UnitPtr removed;
    Units left;
  };
  const Case cases[] = {
      {"the last", made[1], {made[0], made[2], made[3], made[4], made[5]}},
      {"one in the middle", made[3], {made[0], made[2], made[4], made[5]}},
      {"the first", made[0], {made[2], made[4], made[5]}},
      {"one not there", made[3], {made[2], made[4], made[5]}},
      {"the newest", made[5], {made[2], made[4]}},
  };
  for (const Case& c : cases) {
    game().removeUnit(c.removed);
    EXPECT_EQ(game().getUnits(), c.left) << c.what;
  }
}

TEST_F(RegistryTest, RemovingAMapObjectKeepsTheOthersInOrderInBothLists) {
  std::vector<std::shared_ptr<Thing>> things;
  for (int i = 0; i < 5; ++i) things.push_back(place("thing" + std::to_string(i), {3.0 * i + 1, 3.0 * i + 1}));
  auto expectLeft = [&](const std::vector<int>& left, const char* what) {
    GameWorld::MapObjectList expected;
    for (int i : left) expected.push_back(things[static_cast<std::size_t>(i)]);
    EXPECT_EQ(game().getMapObjects(), expected) << what;
    EXPECT_EQ(game().getMapObjectsOfType("thing"), expected) << what;
  };
  game().removeMapObject(things[2]);
  expectLeft({0, 1, 3, 4}, "one in the middle");
  game().removeMapObject(things[0]);
  expectLeft({1, 3, 4}, "the first");
  game().removeMapObject(things[4]);
  expectLeft({1, 3}, "the newest");
  game().removeMapObject(things[4]);
  expectLeft({1, 3}, "one no longer there");
}

// A second kind of map object, so that removals switch between type lists.
class OtherThing : public Thing {
  KEL_CLASS(OtherThing, "tests.game.OtherThing", Thing)
  KOR_MAP_OBJECT_TYPE("other")
 public:
  using Thing::Thing;
};

TEST_F(RegistryTest, RemovalsThatSwitchTypesTakeEachObjectFromItsOwnTypeList) {
  // Placed alternately; removed in an order that goes back and forth between the types, takes
  // some from the middle and repeats one, then a teardown and a new object of each type.
  std::vector<GameWorld::MapObjectPtr> made;
  for (int i = 0; i < 6; ++i) {
    const std::string id = "o" + std::to_string(i);
    const MapPair cell{3.0 * i + 1, 3.0 * i + 1};
    if (i % 2 == 0) {
      made.push_back(place(id, cell));
    } else {
      made.push_back(place<OtherThing>(id, cell));
    }
  }
  auto listOf = [&](const std::vector<int>& indices) {
    GameWorld::MapObjectList list;
    for (int i : indices) list.push_back(made[static_cast<std::size_t>(i)]);
    return list;
  };
  struct Case {
    const char* what;
    int removed;
    std::vector<int> all, things, others;
  };
  const Case cases[] = {
      {"the newest, an other", 5, {0, 1, 2, 3, 4}, {0, 2, 4}, {1, 3}},
      {"the newest thing", 4, {0, 1, 2, 3}, {0, 2}, {1, 3}},
      {"a thing again", 0, {1, 2, 3}, {2}, {1, 3}},
      {"the first other", 1, {2, 3}, {2}, {3}},
      {"an other no longer there", 1, {2, 3}, {2}, {3}},
      {"the last thing", 2, {3}, {}, {3}},
  };
  for (const Case& c : cases) {
    game().removeMapObject(made[static_cast<std::size_t>(c.removed)]);
    EXPECT_EQ(game().getMapObjects(), listOf(c.all)) << c.what;
    EXPECT_EQ(game().getMapObjectsOfType("thing"), listOf(c.things)) << c.what;
    EXPECT_EQ(game().getMapObjectsOfType("other"), listOf(c.others)) << c.what;
  }
  game().destroyColonyObjects();
  EXPECT_TRUE(game().getMapObjects().empty());
  EXPECT_TRUE(game().getMapObjectsOfType("other").empty());
  EXPECT_EQ(static_cast<Thing&>(*made[3]).destroyed, 1);
  // The lists serve the next colony: a new object of each type is found in its own.
  auto thing = place("later thing", {4, 4});
  auto other = place<OtherThing>("later other", {10, 10});
  EXPECT_EQ(game().getMapObjectsOfType("thing"), GameWorld::MapObjectList{thing});
  EXPECT_EQ(game().getMapObjectsOfType("other"), GameWorld::MapObjectList{other});
  game().removeMapObject(other);
  game().removeMapObject(thing);
  EXPECT_TRUE(game().getMapObjectsOfType("thing").empty());
  EXPECT_TRUE(game().getMapObjectsOfType("other").empty());
}

// A map object that, as a house does when it goes, takes units out of the registry (or adds one),
// reading the list where a step asks. Units are named by weak references: the registry is the one
// owner of each, so a unit must be gone the moment the registry lets it go.
class Landlord : public Thing {
  KEL_CLASS(Landlord, "tests.game.Landlord", Thing)
 public:
  using Thing::Thing;
  struct Step {
    std::weak_ptr<kelmora::GameObject> unit;
    bool add = false;
    bool read = false;
  };
  std::vector<Step> steps;
  GameWorld::UnitPtr arriving;  // handed to the registry by the step that adds it
  // What the reads found, by address: holding the units would keep them.
  std::vector<std::vector<const kelmora::GameObject*>> seen;
  std::vector<bool> releasedAtRemoval;
  void destroy() override {
    if (destroyed == 0) {
      GameWorld& world = GameWorld::instance();
      for (const Step& step : steps) {
        if (step.add) {
          world.addUnit(std::exchange(arriving, nullptr));
        } else {
          world.removeUnit(step.unit.lock());
          releasedAtRemoval.push_back(step.unit.expired());
        }
        if (step.read) {
          seen.emplace_back();
          for (const auto& unit : world.getUnits()) seen.back().push_back(unit.get());
        }
      }
    }
    Thing::destroy();
  }
};

TEST_F(RegistryTest, UnitsTakenOutDuringATeardownLeaveTheOthersInOrderAndGoAtOnce) {
  Units made;
  for (int i = 0; i < 8; ++i) made.push_back(std::make_shared<kelmora::GameObject>(nullptr));
  for (const auto& unit : made) game().addUnit(unit);
  game().addUnit(made[6]);  // entered twice: it leaves with both its places
  // Arrives during the teardown: the landlord holds it until the registry does.
  auto newcomer = std::make_shared<kelmora::GameObject>(nullptr);
  auto landlord = place<Landlord>("landlord", {1, 1});
  landlord->arriving = newcomer;
  landlord->steps = {
      {made[3]}, {made[1]}, {made[5], false, true}, {newcomer, true}, {made[2]},
      {made[6], false, true}, {newcomer, false, true},
  };
  const std::vector<std::vector<const kelmora::GameObject*>> seen = {
      {made[0].get(), made[2].get(), made[4].get(), made[6].get(), made[7].get(), made[6].get()},
      {made[0].get(), made[4].get(), made[7].get(), newcomer.get()},
      {made[0].get(), made[4].get(), made[7].get()},
  };
  // The landlord is held to read what it saw; the units only by the registry.
  const std::vector<std::weak_ptr<kelmora::GameObject>> watch(made.begin(), made.end());
  made.clear();
  newcomer.reset();

  game().destroyColonyObjects();
  EXPECT_EQ(landlord->seen, seen);
  EXPECT_EQ(landlord->releasedAtRemoval, std::vector<bool>(6, true)) << "each unit goes at its removal";
  EXPECT_TRUE(game().getUnits().empty());
  for (const auto& unit : watch) EXPECT_TRUE(unit.expired()) << "the teardown lets every unit go";
  // The registry serves the next colony as before.
  Units next;
  for (int i = 0; i < 3; ++i) next.push_back(std::make_shared<kelmora::GameObject>(nullptr));
  for (const auto& unit : next) game().addUnit(unit);
  game().removeUnit(next[1]);
  EXPECT_EQ(game().getUnits(), (Units{next[0], next[2]}));
}

}  // namespace
}  // namespace korvane::test