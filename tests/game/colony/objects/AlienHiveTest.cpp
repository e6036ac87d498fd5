// Alien hives on the colony map of the shared fake colony, headless, seeded: restoring a saved
// hive, the blocked area and its entrances, spawning from the reserve by weight, one respawn at a
// time on the kind's timer, regeneration, extermination, and the aliens' wandering inside the
// hive's ellipse. Frames and hive steps are stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "game/core/GameWorld.h"
#include "fakes/FakeColonyRequests.h"
#include "game/colony/objects/HiveTestSupport.h"
#include "game/workers/peeps/ColonyPeepTest.h"
#include "game/workers/units/Alien.h"
#include "support/LogCapture.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Fixture for hives on the fake colony. Restoring a hive only fills its reserve; a test must call
// update on it to bring aliens onto the map, and each call passes the seconds gone by.
class AlienHiveTest : public test::ColonyPeepTest {
 protected:
  void SetUp() override {
    test::ColonyPeepTest::SetUp();
    test::loadHiveAtlas();
  }
  // Takes the record by value and hands it on to the shared helper. The tests that only look at
  // the restored state pass false for place.
  std::shared_ptr<AlienHive> restore(Value record, MapPair at = {20, 20}, bool place = true) {
    return test::restoreHive(*colony->map, std::move(record), at, place);
  }
  static Value small(Value aliens = Value()) { return test::hiveRecord("small_hive", std::move(aliens)); }
  static Value counts(int grunts, int marauders) { return test::alienCounts(grunts, marauders); }
  // The ground battle's asks the colony's world recorded.
  fakes::ColonyBattles& battles() { return dynamic_cast<fakes::ColonyBattles&>(*GameWorld::instance().getGroundBattle()); }
  // Counts the asks noted by the fake ground battle. The reference cast behind battles() throws
  // std::bad_cast if another kind of battle is installed, so a wrong setup fails loudly.
  std::size_t exterminations() { return battles().count("hiveExterminated"); }
  static int active(const AlienHive& h, const std::string& kind) {
    auto it = h.getAliens().find(kind);
    return it == h.getAliens().end() ? 0 : static_cast<int>(it->second.size());
  }
};

TEST_F(AlienHiveTest, ASavedHiveRestoresItsReserveHealthAndLifeWithinTheConfiguredBounds) {
  struct Case {
    const char* name;
    Value record;
    int grunts, marauders;
    double health;
    bool alive;
  };
  // The configured bounds are 30 grunts, 5 marauders and 50 health. A missing aliens table means
  // the full population, but a table that leaves a kind out means none of it: the row with 3
  // grunts and a spitter expects 0 marauders, not 5.
  const Case cases[] = {
      {"no aliens saved: the full population", small(), 30, 5, 50, true},
      {"saved counts", small(counts(12, 2)), 12, 2, 50, true},
      {"counts above the configuration are cut", small(counts(99, 7)), 30, 5, 50, true},
      {"a kind the configuration lacks is dropped", small(Value::record({{"grunt", 3}, {"spitter", 4}})), 3, 0, 50, true},
      {"health above the maximum is cut", [] { Value r = small(); r.set("health", 80); return r; }(), 30, 5, 50, true},
      {"saved health and a dead body", [] {
         // A dead body keeps its saved health of 12.5; neither being dead nor being loaded resets
         // it.
         Value r = small();
         r.set("health", 12.5);
         r.set("alive", false);
         return r;
       }(), 30, 5, 12.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Restores from a deep copy, so the row's own record stays as written whatever the hive does
    // with the one it is given.
    auto h = restore(kelmora::_::deepcopy(c.record), {20, 20}, false);
    ASSERT_FALSE(h->isDestroyed());
    EXPECT_EQ(h->getReserve("grunt"), c.grunts);
    EXPECT_EQ(h->getReserve("marauder"), c.marauders);
    // Asking for a kind the hive does not know answers 0 instead of failing.
    EXPECT_EQ(h->getReserve("spitter"), 0);
    // Nothing is on the map yet: spawning waits for the first update.
    EXPECT_EQ(h->getAlienAmount(), 0);
    EXPECT_DOUBLE_EQ(h->getHealth(), c.health);
    EXPECT_EQ(h->isAlive(), c.alive);
    EXPECT_EQ(h->getName(), "Small Hive");
    EXPECT_EQ(h->getCellSize(), (MapPair{5, 6}));
    EXPECT_TRUE(h->getRemains().isTable());
    EXPECT_EQ(h->getRemains().len(), 0u);
  }
}

TEST_F(AlienHiveTest, AHiveWhoseIdNamesNoRecordIsLeftOutOfTheLoad) {
  // Three ways to name no record: an unknown name, no id at all, and a number in place of a name.
  for (const Value& id : {Value("huge_hive"), Value(), Value(7)}) {
    SCOPED_TRACE(id.toString());
    kelmora::test::LogCapture logs;
    auto h = restore(Value::record({{"id", id}}));
    // The caller still gets a hive object, not null, so a failed restore has to be recognized by
    // isDestroyed.
    EXPECT_TRUE(h->isDestroyed());
    EXPECT_TRUE(logs.contains("names no hive record", kelmora::LogLevel::Error));
  }
  EXPECT_TRUE(GameWorld::instance().getMapObjectsOfType(AlienHive::TYPE).empty());
}

TEST_F(AlienHiveTest, TheBlockedAreaHoldsTheFreeWalkableCellsInTheRadiusAndTheEntrancesComeFromIt) {
  auto h = restore(small(counts(0, 0)));
  const auto& area = h->getBlockedCells();
  ASSERT_FALSE(area.empty());
  const MapPair centre = h->getCenterCellPos();
  for (const auto& c : area) {
    EXPECT_LE(std::hypot(c.x - centre.x, c.y - centre.y), 10.0);
    EXPECT_TRUE(colony->map->isCellFree(c));  // never under the hive itself
    EXPECT_TRUE(h->isWalkableCell(c));
  }
  std::vector<MapPair> sorted = area;
  // Sorts a copy so that equal cells become neighbours, which is all that adjacent_find can
  // detect. The hive's own list must keep its order.
  std::sort(sorted.begin(), sorted.end(), [](const MapPair& a, const MapPair& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());  // each cell once
  ASSERT_EQ(h->getEntrances().size(), static_cast<std::size_t>(AlienHive::ENTRANCES));
  for (const auto& e : h->getEntrances()) EXPECT_NE(std::find(area.begin(), area.end(), e), area.end());
}

// The seeded draws pick cells by their place in the area: the area keeps the radius list's order,
// each cell where it first comes, next to taken and unwalkable ground and the grid's edge.
TEST_F(AlienHiveTest, TheBlockedAreaKeepsTheRadiusListsOrderWhereEachCellFirstComes) {
  // Lays a strip of unwalkable ground across the columns 1 to 40, close enough to cut into the
  // area of a hive at (20, 20).
  kelmora::MapPairs rock;
  for (int gx = 1; gx <= 40; ++gx) rock.push_back(cell(gx, 26));
  colony->map->convertObjectGridAtCells(rock, {{BuildingMap::TILES::Buildable, BuildingMap::TILES::None}});
  for (const MapPair at : {MapPair{20, 20}, MapPair{3, 4}, MapPair{33, 21}}) {
    auto h = restore(small(counts(0, 0)), at);
    std::vector<MapPair> expected;
    // The radius list may name a cell more than once. Only its first place counts, so the expected
    // list is built by hand instead of being sorted, which would lose the order under test.
    for (const MapPair& c : colony->map->getCellsInRadius(h->getCenterCellPos(), h->getBlockRadius())) {
      if (std::find(expected.begin(), expected.end(), c) != expected.end()) continue;
      expected.push_back(c);
    }
    // erase_if leaves the remaining cells in their order, so filtering after the duplicates are
    // gone does not disturb the sequence.
    std::erase_if(expected, [&](const MapPair& c) {
      return !colony->map->isCellInGridBounds(c) || !colony->map->isCellFree(c) || !h->isWalkableCell(c);
    });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(h->getBlockedCells(), expected) << "hive at grid cell " << at.x << "," << at.y;
    // Removed before the next hive is placed. Columns 20 and 33 are 13 apart and each area reaches
    // up to 10 cells, so the two would otherwise overlap.
    h->destroy();
  }
}

TEST_F(AlienHiveTest, AHiveWithoutAFreeWalkableCellInItsRadiusSpawnsNothingAndHasNoEntrances) {
  // Everything about the hive is ground no one walks on.
  kelmora::MapPairs all;
  for (int gx = 1; gx <= 40; ++gx) {
    for (int gy = 1; gy <= 40; ++gy) all.push_back(cell(gx, gy));
  }
  colony->map->convertObjectGridAtCells(all, {{BuildingMap::TILES::Buildable, BuildingMap::TILES::None}});
  kelmora::test::LogCapture logs;
  auto h = restore(small());
  // Several steps, so that the spawn is tried repeatedly; the count below then shows that the
  // warning is given once and not at each step.
  for (int s = 0; s < 5; ++s) h->update(s == 0 ? 0 : 1);
  EXPECT_TRUE(h->getBlockedCells().empty());
  EXPECT_TRUE(h->getEntrances().empty());
  // With an empty area there is no cell to draw, and both calls return an empty result that the
  // caller must check before using it.
  EXPECT_FALSE(h->getRandomCellInBlockedArea());
  EXPECT_FALSE(h->getRandomEntrance());
  EXPECT_EQ(h->getAlienAmount(), 0);
  // A spawn that finds no place takes nothing from the reserve.
  EXPECT_EQ(h->getReserve("grunt"), 30);
  std::size_t warnings = 0;
  for (const auto& line : logs.lines()) warnings += line.message.find("no free walkable cell") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(AlienHiveTest, TheFirstStepFillsTheMapUpToTheActiveLimitFromTheReserve) {
  struct Case {
    const char* name;
    Value aliens;
    int expectedActive;
  };
  // The limit is 10 active aliens. A full hive of 35 puts out 10 and keeps 25; one with 3 and 1
  // puts out all 4.
  const Case cases[] = {
      {"full population", Value(), 10},
      {"fewer than the limit", counts(3, 1), 4},
      {"none", counts(0, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto h = restore(small(c.aliens));
    // Read before the first step. Spawning moves aliens from the reserve to the map, so the sum of
    // both must not change.
    const int total = h->getTotalAlienAmount();
    h->update(0);
    EXPECT_EQ(h->getAlienAmount(), c.expectedActive);
    EXPECT_EQ(h->getTotalAlienAmount(), total);
    const auto& units = GameWorld::instance().getUnits();
    const auto& area = h->getBlockedCells();
    for (const auto& [kind, list] : h->getAliens()) {
      for (const auto& alien : list) {
        EXPECT_EQ(alien->getType(), kind);
        EXPECT_EQ(alien->getHive(), h);
        EXPECT_NE(std::find(units.begin(), units.end(), alien), units.end());
        // Goes back from the drawn position to a cell, which proves that the figure itself stands
        // in the area and not just the record of it.
        const MapPair at = colony->map->getCellPosFromWorld({alien->prop->getLoc().x, alien->prop->getLoc().y});
        EXPECT_NE(std::find(area.begin(), area.end(), at), area.end());
      }
    }
  }
}

// A catch-up spawns with the figures left waiting: each alien, once its figure is asked for or it
// shows in view, is what a spawn that built it at once makes, with the same draws in between.
TEST_F(AlienHiveTest, AliensSpawnedWithWaitingFiguresLookAsBuiltAtOnce) {
  // The default comparison is exact, with no tolerance for the doubles. Two spawns are equal only
  // if their random draws came in the same order.
  struct Look {
    std::string kind;
    double x = 0, y = 0, priority = 0;
    std::size_t children = 0;
    std::string animation;
    double timeToTurn = 0;
    bool operator==(const Look&) const = default;
  };
  // The three events that make a waiting figure get built. For Children there is no separate call:
  // getChildren, read while the look is filled in, is the ask itself.
  enum class Ask { Children, AnUpdateInView, ADirection };
  // The aliens of a spawn after the ask, and the game's next draw after them.
  auto spawn = [&](bool waiting, Ask ask) {
    fresh();
    kelmora::GameObject::setDefaultCamera(camera);  // every alien in view
    auto h = restore(small(counts(4, 2)));
    {
      // Figures wait only while this object lives. It is destroyed at the end of the inner block,
      // before any alien is asked, so the asks happen outside the catch-up.
      std::optional<AlienHive::FiguresWhenShown> whenShown;
      if (waiting) whenShown.emplace();
      h->update(0);
    }
    std::vector<Look> looks;
    for (const auto& [kind, list] : h->getAliens()) {
      for (const auto& alien : list) {
        // Only a marauder is built at once: its hovering starts with a draw of the game's stream.
        EXPECT_EQ(alien->hasWaitingLayers(), waiting && kind == "grunt") << kind;
        // Set while the figure may still be waiting, to check that a change made early is not lost
        // when the layers are built later.
        alien->setPriority(7);
        if (ask == Ask::AnUpdateInView) alien->update(0);
        if (ask == Ask::ADirection) alien->setDirection(135);
        // An update in view or a new direction must have built the figure by now. With Children it
        // may still be waiting here.
        EXPECT_FALSE(alien->hasWaitingLayers() && ask != Ask::Children) << kind;
        Look look;
        look.kind = kind;
        look.x = alien->prop->getLoc().x;
        look.y = alien->prop->getLoc().y;
        look.priority = alien->getPriority();
        look.children = alien->getChildren().size();
        if (auto body = alien->getAnimationController(Alien::ANIM_CONTROLLER)) look.animation = body->getLastAnimation();
        look.timeToTurn = alien->getTimeToDirectionChange();
        looks.push_back(look);
      }
    }
    // The next number of the shared stream goes into the result as well. If waiting figures used
    // one draw more or fewer, it would differ even where all the looks agree.
    return std::make_pair(looks, kelmora::Random::next());
  };
  for (const Ask ask : {Ask::Children, Ask::AnUpdateInView, Ask::ADirection}) {
    SCOPED_TRACE(static_cast<int>(ask));
    const auto atOnce = spawn(false, ask);
    ASSERT_EQ(atOnce.first.size(), 6u);
    // Without an animation on this side, empty names on both sides would compare equal and prove
    // nothing.
    EXPECT_FALSE(atOnce.first.front().animation.empty());
    EXPECT_EQ(spawn(true, ask), atOnce);
  }
  // Out of the catch-up, a spawn builds at once.
  fresh();
  auto h = restore(small(counts(1, 0)));
  h->update(0);
  EXPECT_FALSE(h->getAliens().at("grunt").front()->hasWaitingLayers());
}

TEST_F(AlienHiveTest, WeightedDrawsFollowTheWeights) {
  struct Case {
    const char* name;
    AlienHive::KindCounts weights;
    std::map<std::string, double> shares;
  };
  const Case cases[] = {
      {"2 marauders, 8 grunts", {{"grunt", 8}, {"marauder", 2}}, {{"grunt", 0.8}, {"marauder", 0.2}}},
      {"a zero weight is never drawn", {{"grunt", 0}, {"marauder", 3}}, {{"marauder", 1}}},
      {"one kind", {{"grunt", 1}}, {{"grunt", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, int> drawn;
    const int n = 4000;
    // The result may be dereferenced unchecked because every row has a positive weight; the case
    // without one follows after the loop.
    for (int i = 0; i < n; ++i) ++drawn[*AlienHive::drawByWeight(c.weights)];
    for (const auto& [kind, count] : drawn) {
      // A kind that was drawn but has no expected share stops the test. This is how the row with a
      // zero weight catches a grunt.
      ASSERT_TRUE(c.shares.count(kind)) << kind;
      // With 4000 draws at 0.8 the standard deviation of the share is about 0.006, so 0.03 allows
      // almost five of them.
      EXPECT_NEAR(static_cast<double>(count) / n, c.shares.at(kind), 0.03) << kind;
    }
  }
  EXPECT_FALSE(AlienHive::drawByWeight({{"grunt", 0}, {"marauder", 0}}));
  EXPECT_FALSE(AlienHive::drawByWeight({}));
}

TEST_F(AlienHiveTest, OneDeadAlienComesBackAtATimeAfterItsKindsRespawnTime) {
  struct Case {
    const char* name;
    Value aliens;
    const char* kind;
    int seconds;
  };
  // Only one kind is short in each row, so the drawn kind is certain: 27 of 30 grunts leaves three
  // dead, 4 of 5 marauders leaves one.
  const Case cases[] = {
      {"a grunt", counts(27, 5), "grunt", 10},
      {"a marauder", counts(30, 4), "marauder", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto h = restore(small(c.aliens));
    const int before = h->getTotalAlienAmount();
    h->update(0);  // the kind of one dead alien is drawn
    ASSERT_TRUE(h->getPendingRespawn());
    EXPECT_EQ(*h->getPendingRespawn(), c.kind);
    // Runs one second short of the time, nine steps for a grunt. The total must still be 32 then,
    // and the tenth step makes it 33.
    for (int s = 1; s < c.seconds; ++s) h->update(1);
    EXPECT_EQ(h->getTotalAlienAmount(), before);
    h->update(1);
    EXPECT_EQ(h->getTotalAlienAmount(), before + 1);
    // The next dead one is drawn at the following step, not in the same one.
    EXPECT_FALSE(h->getPendingRespawn());
    h->update(1);
    // After one return two grunts are still missing, so another respawn is pending. The single
    // marauder is back, so nothing is left to draw.
    EXPECT_EQ(h->getPendingRespawn().has_value(), std::string(c.kind) == "grunt");
  }
}

TEST_F(AlienHiveTest, ADeadHiveNeitherRegeneratesNorRespawnsButStillSpawnsItsReserve) {
  Value r = small(counts(2, 0));
  r.set("alive", false);
  r.set("health", 10);
  auto h = restore(r);
  // Forty steps pass 39 seconds, longer than the 30 a marauder needs, so a respawn or a regained
  // point of health would have shown by the end.
  for (int s = 0; s < 40; ++s) h->update(s == 0 ? 0 : 1);
  EXPECT_DOUBLE_EQ(h->getHealth(), 10);
  EXPECT_FALSE(h->getPendingRespawn());
  EXPECT_EQ(h->getAlienAmount(), 2);
  EXPECT_EQ(h->getTotalAlienAmount(), 2);
}

TEST_F(AlienHiveTest, HealthRegeneratesUpToTheMaximumAndItsPercentageIsNeverNegative) {
  Value r = small(counts(30, 5));
  r.set("health", 49.5);
  auto h = restore(r);
  h->update(1);
  // One second adds 0.1. Ten more would lead to 50.6, which is why the next check finds exactly
  // the maximum of 50.
  EXPECT_NEAR(h->getHealth(), 49.6, 1e-9);
  for (int s = 0; s < 10; ++s) h->update(1);
  EXPECT_DOUBLE_EQ(h->getHealth(), 50);
  struct Case {
    double health, percentage;
  };
  // The share is taken of the maximum of 50: 18.75 gives 37.5. Health of -2, as a last hit can
  // leave it, is reported as 0.
  for (const Case& c : {Case{18.75, 37.5}, Case{0, 0}, Case{-2, 0}, Case{50, 100}}) {
    h->setHealth(c.health);
    EXPECT_DOUBLE_EQ(h->getHealthPercentage(), c.percentage) << c.health;
  }
}

TEST_F(AlienHiveTest, TheHiveIsExterminatedOnceItsBodyAndItsLastAlienAreGone) {
  auto h = restore(small(counts(1, 1)));
  h->update(0);
  ASSERT_EQ(h->getAlienAmount(), 2);
  auto grunt = h->getAliens().at("grunt").front();
  auto marauder = h->getAliens().at("marauder").front();
  // The deaths come in the order grunt, body, marauder, so the report is checked after each one
  // and must appear only when both conditions hold.
  grunt->onDied();
  EXPECT_EQ(exterminations(), 0u);
  h->onDied();
  EXPECT_FALSE(h->isAlive());
  EXPECT_EQ(exterminations(), 0u);  // the marauder still lives
  // An alien the hive does not hold changes nothing.
  auto stranger = std::make_shared<Alien>(colony->ground);
  stranger->loadConfig(Value("grunt"), kelmora::config()["aliens"]["units"]["grunt"]);
  h->alienKilled(*stranger);
  EXPECT_EQ(h->getAlienAmount(), 1);
  marauder->onDied();
  ASSERT_EQ(exterminations(), 1u);
  // The ground battle demolishes the hive it is told of (its own tests show that).
  for (const auto& call : battles().calls()) {
    if (call.operation == "hiveExterminated") EXPECT_EQ(call.args[0].asObject(), std::static_pointer_cast<kelmora::Object>(h));
  }
  // A second death of the same alien must not report the hive again.
  marauder->onDied();
  EXPECT_EQ(exterminations(), 1u);
}

// Of the 23 aliens 10 are on the map after the first step, yet the record must hold 20 and 3.
// Saving only the reserve would lose the active ones at the next load.
TEST_F(AlienHiveTest, TheRecordKeepsActiveAndReserveAliensTogether) {
  auto h = restore(small(counts(20, 3)));
  h->update(0);
  const Value record = h->serialize();
  EXPECT_EQ(record["id"], Value("small_hive"));
  EXPECT_EQ(record["aliens"]["grunt"], Value(20));
  EXPECT_EQ(record["aliens"]["marauder"], Value(3));
  EXPECT_EQ(record["alive"], Value(true));
  // Lists are indexed from 1 here, so this is the first coordinate.
  EXPECT_EQ(record["pos"][1], Value(h->getCellPos().x));
  auto again = restore(kelmora::_::deepcopy(record), {}, false);
  EXPECT_EQ(again->serialize()["aliens"]["grunt"], Value(20));
}

TEST_F(AlienHiveTest, AnAlienThatLeavesTheEllipseTurnsBackOnceThenJumpsIntoTheHivesArea) {
  auto h = restore(small(counts(1, 0)));
  h->update(0);
  auto alien = h->getAliens().at("grunt").front();
  const MapPair centre = colony->map->getWorldPosFromCell(h->getCenterCellPos());
  const MapPair radius = h->getBlockRadiusWorld();
  // At the ellipse's right edge, heading right (270 degrees) and out.
  alien->prop->setLoc(centre.x + radius.x - 1, centre.y);
  alien->update(0);  // seen by the camera; the first direction is drawn
  // Set after the first update, since that one draws a direction of its own and would overwrite
  // this.
  alien->setDirection(270);
  // At 1.5 * 50 units a second this step would cover 7.5, but the edge is only 1 away, so the
  // target lies outside and the step is refused.
  alien->update(0.1);
  EXPECT_FALSE(alien->wasLastSpotValid());
  EXPECT_EQ(alien->prop->getLoc().x, centre.x + radius.x - 1);  // it did not move
  const double turned = alien->getDirectionAngle();
  // Adding 720 keeps the value positive, as fmod would otherwise return a negative remainder. The
  // turn must lie from 150 up to 210 degrees, that is, back the way it came give or take 30.
  EXPECT_GE(std::fmod(turned - 270 + 720, 360), 150);
  EXPECT_LT(std::fmod(turned - 270 + 720, 360), 210);
  // Pointed outwards a second time directly after the failed step. Now the alien does not turn
  // again but is set on a cell of the blocked area.
  alien->setDirection(270);
  alien->update(0.1);
  const MapPair at = colony->map->getCellPosFromWorld({alien->prop->getLoc().x, alien->prop->getLoc().y});
  const auto& area = h->getBlockedCells();
  EXPECT_NE(std::find(area.begin(), area.end(), at), area.end());
  // Inside, it walks on at its speed.
  alien->prop->setLoc(centre.x, centre.y - 2 * 96);
  alien->setDirection(270);
  const auto from = alien->prop->getLoc();
  alien->update(0.1);
  EXPECT_TRUE(alien->wasLastSpotValid());
  EXPECT_NEAR(alien->prop->getLoc().x - from.x, 1.5 * 50 * 0.1, 1e-6);
}

TEST_F(AlienHiveTest, AMaraudersHoverEndsWithItsFigure) {
  auto h = restore(small(counts(0, 1)));
  h->update(0);
  auto marauder = h->getAliens().at("marauder").front();
  auto hover = marauder->getHoverTask();
  ASSERT_TRUE(hover);
  // Four seconds of frames show that the hover goes on by itself and does not end after one swing.
  for (int f = 0; f < 120; ++f) kelmora::Engine::get().step(1.0 / 30);
  EXPECT_TRUE(hover->isAlive());
  marauder->destroy();
  // One more frame after the destruction, so the engine can end the task. The test's own pointer
  // keeps the task object readable afterwards.
  kelmora::Engine::get().step(1.0 / 30);
  EXPECT_FALSE(hover->isAlive());
}

}  // namespace
}  // namespace korvane
