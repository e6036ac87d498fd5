// Recording and playback on a running battle: events applied at their own times whatever the
// replay speed, events of one time in one step, a destroyed ship's event, played events that are
// malformed, and a seeded PvP battle with orders given through the player's ship, recorded twice
// and played back twice.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Updatable.h"
#include "game/space/FightTestSupport.h"
#include "game/space/ReplayController.h"
#include "game/space/ShipAI.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using Events = ReplayController::EVENTS;

// Every step's combat time, with the events applied before it, and what a probe reads then.
struct StepLog : Updatable {
  struct Entry {
    double time;
    std::size_t applied;
  };
  std::vector<Entry> entries;
  std::function<void()> probe;
  CombatController* combat = nullptr;
  void update(double) override {
    entries.push_back({combat->getCombatTime(), combat->getReplayController()->getAppliedCount()});
    if (probe) probe();
  }
};

// Plays recorded events back on a battle whose ships are known. play() loads and starts the battle
// and hangs a fresh StepLog on it, runUntil() advances it by frames, and a test's probe reads the
// ships between steps, at moments the test body could not reach from outside a frame.
struct Replays : Fight {
  // Two defenders' scouts shown at once, the first with a cannon in slot 2.
  static constexpr const char* kTwoShips = R"([
    {"shipId": "scout", "team": 2, "pos": [0, 0], "defender": true, "items": {"2": {"id": "cannon", "level": 1}}},
    {"shipId": "scout", "team": 1, "pos": [1500, 0], "rot": 180, "defender": true}])";
  // A replay of the ships and events (JSON), past its countdown.
  void play(const std::string& events, const char* ships = kTwoShips) {
    // A test may call play() once per case, so the battle of the case before is closed first.
    combat->close();
    Value cfg = kelmora::json::decode(R"({"time": 200, "pvp": true})");
    cfg.set("ships", kelmora::json::decode(ships));
    cfg.set("replay", kelmora::json::decode(events));
    combat->loadConfig(Value(), cfg);
    combat->update(4);
    // ASSERT leaves play() only, not the test that called it, and needs a function returning void.
    ASSERT_TRUE(combat->isInCombat());
    log = std::make_shared<StepLog>();
    log->combat = combat.get();
    // Added once the battle has started, so no entry comes from the countdown. By then the two
    // creations at time 0 may already be counted as applied.
    combat->addMiscObject(log);
  }
  // Stops at the first frame that reaches the time, so the battle may end up slightly past it, or
  // earlier if the battle finishes. With a replay speed above 1 the overshoot grows with it.
  void runUntil(double combatTime, double dt = 1.0 / 60) {
    while (combat->isInCombat() && combat->getCombatTime() < combatTime) frames(1, dt);
  }
  // Takes a place in the object list where the events carry a ship index. The tests rely on the
  // two agreeing, and the index is not checked here.
  const Ship& at(int index) const { return *combat->getObjects()[static_cast<std::size_t>(index)]; }
  std::shared_ptr<StepLog> log;
  // Held for the whole test; the campaign battle at the end takes the player's ship configuration
  // from it.
  std::shared_ptr<BattleWorld> world = std::make_shared<BattleWorld>();
};

// The ship state that closes an event, six numbers. The fourth is the health, which is why the
// test expects to read 321.
constexpr const char* kState = "[0, 0, 0, 321, 0, 0]";

TEST_F(Replays, AnEventIsAppliedAtItsOwnTimeAtSpeedFourAndEventsOfOneTimeInOneStepInOrder) {
  // An event is its type, its time and its ship index, then its own arguments and the state. Ship
  // 0 gets a move and a turn at 12.5. The move at 30 lies past the end of the run, so the count
  // stays at four: two creations and the pair.
  play(std::string(R"([[1, 0, 0], [1, 0, 1], [2, 12.5, 0, 100, 200, )") + kState + "], [3, 12.5, 0, 45, " + kState +
       "], [2, 30, 1, 0, 0, " + kState + "]]");
  std::optional<double> rotation;
  bool moving = true;
  double health = 0;
  log->probe = [&] {
    // Only the first step that sees all four is read; later steps would already have turned the
    // ship further and simulated more.
    if (log->entries.back().applied == 4 && !rotation) {
      rotation = at(0).getRotationTarget();
      moving = at(0).getMoveTarget().has_value();
      health = at(0).getHealth();
    }
  };
  combat->setReplaySpeed(4);
  runUntil(14);
  const auto& e = log->entries;
  // Finds the first step that saw the pair applied. It must not be the very first entry, as the
  // one before it is read next.
  std::size_t first = 0;
  while (first < e.size() && e[first].applied < 4) ++first;
  ASSERT_LT(first, e.size());
  ASSERT_GT(first, 0u);
  EXPECT_NEAR(e[first - 1].time, 12.5, 1e-9) << "the step that ends at 12.5 is the one before";
  EXPECT_EQ(e[first - 1].applied, 2u) << "both events of 12.5 come in one step, none before";
  // A count of 3 in any step would mean the pair was split over two steps.
  for (const auto& entry : e) EXPECT_NE(entry.applied, 3u);
  ASSERT_TRUE(rotation);
  EXPECT_EQ(*rotation, 45) << "the turn in place, recorded second, wins";
  EXPECT_FALSE(moving);
  EXPECT_EQ(health, 321) << "the recorded state was set first";
  // A frame at speed 4 covers 4/60 s of combat time. 12.5 is 187.5 such frames, so whole frames
  // counted from 0 would step over it; a step may be shorter than a frame to end on an event's
  // time, but not longer.
  const double speed4Frame = 4.0 / 60;
  for (std::size_t i = 1; i < e.size(); ++i) EXPECT_LE(e[i].time - e[i - 1].time, speed4Frame + 1e-9);
}

// Ship 1 is destroyed by the event at 2 and named again at 3, when it is already dead. Ship 0 dies
// outside the replay before its own event at 3.5, so both ways of being dead beforehand are met.
TEST_F(Replays, AShipDestroyedEventKillsALiveShipAndIsIgnoredForADeadOne) {
  play(R"([[1, 0, 0], [1, 0, 1], [8, 2, 1], [8, 3, 1], [8, 3.5, 0]])");
  kelmora::test::LogCapture logs;
  runUntil(2.5);
  EXPECT_FALSE(at(1).isAlive());
  EXPECT_TRUE(at(0).isAlive());
  combat->getObjects()[0]->_die();
  runUntil(4);
  EXPECT_FALSE(logs.contains("A ship died twice"));
  // Ignored events still count as applied: two creations and three destructions.
  EXPECT_EQ(combat->getReplayController()->getAppliedCount(), 5u);
}

// Each case plays the two creations and then its own event at 1 s. The state in the event has a
// health of 400, so reading 400 shows the state was set, while the check looks at the order
// itself.
TEST_F(Replays, EachPlayedEventRestoresTheStateAndGivesItsOrderAgain) {
  struct Case {
    const char* name;
    // Written without the outer brackets of the list, so that a case can hold more than one event,
    // as the one that first sets a target and then clears it.
    const char* event;
    std::function<void(Replays&)> check;
  };
  const Case cases[] = {
      {"a move", R"([2, 1, 0, 300, -200, [10, 20, 30, 400, 50, 6]])",
       [](Replays& t) { EXPECT_EQ(t.at(0).getMoveTarget(), (Ship::Point{300, -200})); }},
      {"a target by index", R"([7, 1, 0, 1, [10, 20, 30, 400, 50, 6]])",
       [](Replays& t) { EXPECT_EQ(t.at(0).getAttackTarget(), t.combat->getObjects()[1]); }},
      {"false clears the target", R"([7, 0.5, 0, 1, [0, 0, 0, 1000, 0, 0]], [7, 1, 0, false, [10, 20, 30, 400, 50, 6]])",
       [](Replays& t) { EXPECT_FALSE(t.at(0).getAttackTarget()); }},
      {"a shot from the slot's weapon", R"([4, 1, 0, 2, 10, 20, 30, 1.5, [10, 20, 30, 400, 50, 6]])",
       [](Replays& t) { EXPECT_EQ(t.combat->getProjectiles().size(), 1u); }},
      {"the pilot's minimum speed", R"([5, 1, 0, 90.5])", [](Replays& t) { EXPECT_EQ(t.at(0).getMinSpeed(), 90.5); }},
      {"a warp-out that finishes the battle", R"([6, 1, 0, true, [10, 20, 30, 400, 50, 6]])",
       [](Replays& t) {
         EXPECT_TRUE(t.at(0).isWarpingOut());
         // The limit of 10 is only a bound: runUntil() returns as soon as the battle is over.
         t.runUntil(10);
         EXPECT_FALSE(t.combat->isInCombat()) << "at the end of the warp-out";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string events = std::string("[[1, 0, 0], [1, 0, 1], ") + c.event + "]";
    play(events);
    // Counted from the decoded list because the cases differ: three events for most, four where
    // the target is set before it is cleared.
    const std::size_t total = kelmora::json::decode(events).len();
    bool restored = false;
    log->probe = [&] {
      if (!restored && log->entries.back().applied == total) {
        // The step after the event's: the state was set then and simulated for one step since.
        restored = true;
        // The second character of a case is the digit of its type. Type 5 carries no state, so
        // there is no health to compare.
        if (c.event[1] != '5') EXPECT_EQ(at(0).getHealth(), 400);
      }
    };
    // Leaves about six frames after the event at 1, enough for the step that follows it to be
    // logged.
    runUntil(1.1);
    EXPECT_TRUE(restored);
    c.check(*this);
  }
}

// Each case breaks one thing in one event: the ship, slot, argument, state, type, time or target.
// Only slot 2 of ship 0 holds a weapon, so slot 3 of ship 0 and slot 2 of ship 1 are both empty.
TEST_F(Replays, MalformedPlayedEventsAreSkippedWithALogLine) {
  struct Case {
    const char* event;
    // A piece of the log line, enough to tell one reason for skipping from another.
    const char* told;
  };
  const Case cases[] = {
      {R"([2, 1, 7, 10, 10, [0, 0, 0, 1, 0, 0]])", "that the replay does not have"},
      {R"([4, 1, 0, 3, 0, 0, 0, 0, [0, 0, 0, 1, 0, 0]])", "holds no weapon"},
      {R"([4, 1, 1, 2, 0, 0, 0, 0, [0, 0, 0, 1, 0, 0]])", "holds no weapon"},
      {R"([2, 1, 0, "x", 10, [0, 0, 0, 1, 0, 0]])", "wrong kind"},
      {R"([2, 1, 0, 10, 10, [1, 2]])", "six numbers"},
      {R"([2, 1, 0, 10, 10, [0, 0, 0, "hp", 0, 0]])", "six numbers"},
      {R"(["move", 1, 0])", "is not a type"},
      {R"([9, 1, 0])", "is not a type"},
      {R"([2, "soon", 0, 10, 10, [0, 0, 0, 1, 0, 0]])", "is not a type"},
      {R"([7, 1, 0, 9, [0, 0, 0, 1, 0, 0]])", "names target"},
      {R"([7, 1, 0, true, [0, 0, 0, 1, 0, 0]])", "wrong kind"},
      {R"([6, 1, 0, "yes", [0, 0, 0, 1, 0, 0]])", "wrong kind"},
      {R"([5, 1, 0, null])", "wrong kind"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // A new capture for each case, opened before the replay is loaded, so a line from an earlier
    // case cannot satisfy this one.
    kelmora::test::LogCapture logs;
    play(std::string("[[1, 0, 0], [1, 0, 1], ") + c.event + "]");
    runUntil(2);
    EXPECT_TRUE(logs.contains(c.told));
    EXPECT_EQ(at(0).getPosition(), (Ship::Point{0, 0})) << "nothing was applied";
    // Many of the cases carry a valid state with a health of 1. Full health shows that a bad
    // argument stops the event before its state is set.
    EXPECT_EQ(at(0).getHealth(), at(0).getMaxHealth());
    EXPECT_FALSE(at(0).getMoveTarget());
    EXPECT_TRUE(combat->getProjectiles().empty());
  }
}

// A seeded PvP attack: the defender's side-gunned scout and its station, the player's ship and
// an allied pilot. The player flies and picks a target through the ship at fixed combat times.
struct SeededBattle : Replays {
  // The order of the list gives the indices used below: 0 the defender's scout, 1 its station, 2
  // the player's ship, 3 the ally.
  static constexpr const char* kShips = R"([
    {"shipId": "scout", "team": 2, "pos": [0, 700], "defender": true, "max_health": 220,
     "items": {"1": {"id": "cannon", "level": 1}, "2": {"id": "beam", "level": 1}}},
    {"shipId": "outpost", "team": 2, "pos": [0, 0], "defender": true, "max_health": 260},
    {"shipId": "scout", "team": 1, "userId": "me", "pos": [2500, 0], "rot": 180,
     "items": {"1": {"id": "cannon", "level": 1}, "2": {"id": "beam", "level": 1}, "3": {"id": "cannon", "level": 1}}},
    {"shipId": "scout", "team": 1, "userId": "friend", "pos": [2500, 700], "rot": 180, "max_health": 180,
     "items": {"2": {"id": "cannon", "level": 1}}}])";
  static constexpr double kLength = 70;

  struct Run {
    // Kept as encoded JSON, so two recordings compare as text and a playback decodes its own copy.
    std::string events;
    std::vector<int> destroyed;
    // Every ship's state after every frame, with the events applied by then.
    std::vector<std::pair<std::size_t, std::vector<Ship::ReplayState>>> states;
  };

  // Listens for destructions by ship index.
  std::vector<int>* destroyedInto = nullptr;
  // Destructions go to the run that destroyedInto points at; while it is null they are dropped, so
  // battles outside live() and playback() leave no trace.
  std::shared_ptr<kelmora::SingleEventHandler> deaths = kelmora::SingleEventHandler::create(
      Value::list({CombatController::EVENTS::ShipDestroyed, CombatController::EVENTS::SpaceStationDestroyed}),
      [this](const std::string&, const kelmora::Args& args) {
        if (auto s = args[0].as<Ship>(); s && destroyedInto) destroyedInto->push_back(s->shipIndex);
        return true;
      });
  // The handler captures this fixture and the event service is shared, so a handler left
  // registered would be called on a destroyed fixture.
  ~SeededBattle() override { kelmora::Events::instance().removeEventHandler(deaths); }

  Run live() {
    Run run;
    // Points into a local, so it has to be null again before the function returns.
    destroyedInto = &run.destroyed;
    combat->close();
    // Seeded before the configuration is loaded, so that whatever is drawn while the ships are
    // created repeats too.
    kelmora::Random::seed(1234);
    Value cfg = kelmora::json::decode(R"({"time": 200, "pvp": true})");
    cfg.set("ships", kelmora::json::decode(kShips));
    combat->loadConfig(Value(), cfg);
    auto player = combat->getPlayer();
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(player);
    struct Order {
      double at;
      std::function<void()> give;
    };
    // Must stay sorted by time: only the next order is looked at, and a later one waits behind it.
    std::vector<Order> orders = {
        {3, [&] { player->moveTo(600, 400); }},
        {9, [&] { player->setAttackTarget(combat->getObjects()[0]); }},
        {14, [&] { player->moveTo(-300, -900); }},
        {22, [&] { player->setAttackTarget(nullptr); }},
        {30, [&] { player->moveTo(200, 1200); }},
    };
    std::size_t next = 0;
    frames(4 * 60);
    while (combat->isInCombat() && combat->getCombatTime() < kLength) {
      // Orders are given between frames, at most one a frame, in the first frame at or past their
      // time. With equal frames they therefore fall at the same point in each run.
      if (next < orders.size() && combat->getCombatTime() >= orders[next].at) orders[next++].give();
      frames(1);
    }
    run.events = kelmora::json::encode(combat->getReplayController()->getRecording());
    destroyedInto = nullptr;
    return run;
  }

  // Plays the events on the same ships for the same length, but gives no orders; the player's
  // moves have to come from the recording.
  Run playback(const std::string& events) {
    Run run;
    destroyedInto = &run.destroyed;
    combat->close();
    // Not the seed of the live battle, so destructions that agree cannot be owed to equal random
    // numbers.
    kelmora::Random::seed(99);
    Value cfg = kelmora::json::decode(R"({"time": 200, "pvp": true})");
    cfg.set("ships", kelmora::json::decode(kShips));
    cfg.set("replay", kelmora::json::decode(events));
    combat->loadConfig(Value(), cfg);
    frames(4 * 60);
    while (combat->isInCombat() && combat->getCombatTime() < kLength) {
      frames(1);
      std::vector<Ship::ReplayState> states;
      for (int i = 0; i < 4; ++i) {
        auto s = combat->getReplayController()->getReplayShip(i);
        // A ship that cannot be found gets an empty state, which keeps four entries a frame and
        // each ship at its own place.
        states.push_back(s ? s->getReplayState() : Ship::ReplayState{});
      }
      run.states.emplace_back(combat->getReplayController()->getAppliedCount(), std::move(states));
    }
    destroyedInto = nullptr;
    return run;
  }
};

TEST_F(SeededBattle, ALiveBattleRecordsTheSameEventsTwiceAndItsPlaybacksAgreeAndKeepItsDestructions) {
  const Run first = live();
  const Run second = live();
  ASSERT_FALSE(first.events.empty());
  EXPECT_EQ(first.events, second.events) << "one seed, the same orders and frames";
  EXPECT_EQ(first.destroyed, second.destroyed);
  ASSERT_FALSE(first.destroyed.empty()) << "the battle is long enough to see deaths";

  const Value events = kelmora::json::decode(first.events);
  // The opening at time 0: each ship's creation, each pilot's set-up that gives a minimum speed.
  std::vector<std::pair<int, int>> opening;
  std::map<int, int> kinds;
  // Lists count from 1, so in an event 1 is the type, 2 the time and 3 the ship index.
  for (std::size_t i = 1; i <= events.len(); ++i) {
    const Value e = events[static_cast<int>(i)];
    ++kinds[static_cast<int>(e[1].asNumber())];
    if (e[2].asNumber() == 0) opening.emplace_back(static_cast<int>(e[1].asNumber()), static_cast<int>(e[3].asNumber()));
    if (e[1] == Value(Events::CreateShip)) EXPECT_EQ(e.len(), 3u) << "type, time and index only";
  }
  // Type and ship index in recorded order: a pilot's set-up comes right after the creation of its
  // ship and before the next ship's.
  const std::vector<std::pair<int, int>> expected = {{Events::CreateShip, 0}, {Events::AISetup, 0},
                                                      {Events::CreateShip, 1}, {Events::AISetup, 1},
                                                      {Events::CreateShip, 2}, {Events::CreateShip, 3}};
  EXPECT_EQ(opening, expected) << "the player's ship has no pilot; the ally's guns face forward";
  // Without these kinds in the recording, the playbacks below could agree while leaving them
  // untried.
  for (int kind : {Events::MoveTo, Events::RotTo, Events::Shoot, Events::SetTarget, Events::ShipDestroyed}) {
    EXPECT_GT(kinds[kind], 0) << ReplayController::typeName(kind);
  }

  const Run watched = playback(first.events);
  const Run again = playback(first.events);
  ASSERT_FALSE(watched.states.empty());
  EXPECT_EQ(watched.states.back().first, events.len()) << "every event was applied";
  EXPECT_TRUE(watched.states == again.states) << "two playbacks give the same ships at every frame";
  EXPECT_EQ(watched.destroyed, first.destroyed) << "destructions come in the live order";

  // A campaign battle records nothing and leaves the last recording alone.
  combat->close();
  combat->loadConfig(world->getPlayer()->getShip()->getConfig(), kelmora::json::decode(R"({"time": 60,
    "player_pos": [0, 0], "player_no_anim": true, "enemies": [{"shipId": "scout", "pos": [800, 0],
    "items": {"2": {"id": "cannon", "level": 1}}}]})"));
  frames(6 * 60);
  EXPECT_FALSE(combat->getReplayController()->isRecording());
  // The last live battle was the second, whose events equal the first's. Neither the playbacks nor
  // the campaign battle has changed what is held.
  EXPECT_EQ(kelmora::json::encode(combat->getReplayController()->getRecording()), first.events);
}

}  // namespace
}  // namespace korvane::test
