// The quest engine on records as the quest data writes them: task kinds, levels and claims,
// the quest slots and their refills, the save record and versions, with events fired through
// the bus and the seeded random source.
#include <gtest/gtest.h>

#include <functional>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

// A nil argument leaves the key out, and the event then counts whatever it carries; with "house_1"
// given, a "house_2" event is ignored.
Value wait(const char* event, Value argument = Value()) {
  Value r = Value::record({{"id", "wait_for_event"}, {"event", event}});
  if (!argument.isNil()) r.set("argument", argument);
  return r;
}
// Without a reward the record has no "reward" key, and such a level claims itself as soon as its
// task is done.
Value level(Value task, Value reward = Value()) {
  Value r = Value::record({{"task", task}});
  if (!reward.isNil()) r.set("reward", reward);
  return r;
}
// Every quest gets the title "Q", from which level titles such as "Q 2/3" are made. A nil
// requirement is left out, so the quest is open from the start.
Value quest(std::initializer_list<Value> levels, double priority = 0, Value requirement = Value()) {
  Value list = Value::table();
  for (const auto& l : levels) list.append(l);
  Value r = Value::record({{"title", "Q"}, {"levels", list}, {"priority", priority}});
  if (!requirement.isNil()) r.set("requirement", requirement);
  return r;
}

// A reward that counts its claims, made by a factory the test installs.
struct Counting : AchievementReward {
  // Points at the fixture's counter and does not own it. Every reward the factory makes adds to
  // the same number.
  int* claims;
  explicit Counting(int* c) : claims(c) {}
  void claim() override { ++*claims; }
};
struct TestRewards : AchievementRewardFactory {
  int* claims;
  explicit TestRewards(int* c) : claims(c) {}
  AchievementRewardPtr createReward(const Value& record) override {
    // Only the id "count" is taken over; every other record goes to the framework's factory, so
    // its own kinds still work.
    if (recordIdIs(record, "count")) return std::make_shared<Counting>(claims);
    return AchievementRewardFactory::createReward(record);
  }
};

// A step with no record of its own ("silent"), made by a factory the test installs.
struct Silent : AchievementTask {
  // Never done, so a sequence that reaches this step stays on it and a level built on it never
  // becomes claimable.
  bool isDone() const override { return false; }
};
struct TestTasks : AchievementTaskFactory {
  AchievementTaskPtr createTask(const Value& record) override {
    if (!recordIdIs(record, "silent")) return AchievementTaskFactory::createTask(record);
    auto task = std::make_shared<Silent>();
    // This branch bypasses the base factory, so the task has to be given its record here.
    task->initConfig(record);
    return task;
  }
};

// An achievement of the game's own that saves more than the framework's.
struct Noted : Achievement {
  // Starts from the framework's record and adds one key, so a writer that knew only the
  // framework's fields would lose the note.
  Value serialize() override {
    Value record = Achievement::serialize();
    record.set("note", "kept");
    return record;
  }
};

// Keeps the order of the engine's own notices and drops all other events, among them those the
// tests fire. A line is the event name, followed by the id when the first argument is an
// achievement that has one; "AchievementLevel" therefore appears bare in the expected lists.
struct Recorder : EventHandler {
  std::vector<std::string> seen;
  void handleEvent(const std::string& event, const Args& args) override {
    if (event == "new_quest" || event == "completed_quest" || event == "completed_achievement" ||
        event == "achievement_claimed" || event == "AchievementLevel") {
      std::string who;
      if (auto a = args.empty() ? nullptr : args[0].as<Achievement>()) who = a->getId();
      seen.push_back(event + (who.empty() ? "" : " " + who));
    }
  }
};

// The service is one instance shared by all tests, so SetUp brings it back to a fresh state and
// installs the counting rewards before a test reads any data. The fixed seed makes the random
// choice of quests repeatable. The recorder is taken off the bus afterwards, so it hears nothing
// from later tests.
struct QuestEngineTest : ::testing::Test {
  AchievementService& service = AchievementService::instance();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  int rewardClaims = 0;
  void SetUp() override {
    Random::seed(7);
    service.stop();
    service.reset();
    service.initialize();
    service.setRewardFactory(std::make_shared<TestRewards>(&rewardClaims));
    Events::instance().addEventHandler(recorder);
  }
  void TearDown() override {
    service.stop();
    Events::instance().removeEventHandler(recorder);
  }
  static void fire(const char* event, Args args = {}) { Events::instance().fire(event, args); }
  std::vector<std::string> slots() const { return service.getCurrentQuestIds(); }
  std::shared_ptr<Object> self() { return std::static_pointer_cast<Object>(sharedFrom(&service)); }
};

// Follows the index of a five-step sequence. It counts from 1, so 6 means that all five steps are
// finished.
TEST_F(QuestEngineTest, ASequenceFinishesOneStepPerEventAndADoneStepAtTheNextEventOfAnyKind) {
  auto task = AchievementService::instance().getTaskFactory()->createTask(Value::record(
      {{"id", "Sequence"},
       {"tasks", Value::list({wait("a"), Value::record({{"id", "group"}, {"tasks", Value::list({wait("b")})}}),
                              Value::record({{"id", "dummy_task"}}), wait("x"), wait("d", "house_1")})}}));
  auto* sequence = dynamic_cast<SequenceAchievementTask*>(task.get());
  ASSERT_TRUE(sequence) << "ids match whatever their case";
  sequence->onStart();
  struct Step {
    // An empty argument means that the event is fired with no arguments at all.
    const char* event;
    const char* argument;
    int current;
  };
  // The first "b" reaches the group before it is current: missed. The always-done third step
  // finishes at the next event, the first "x", which is not passed on to the fourth.
  const Step steps[] = {{"b", "", 1}, {"a", "", 2}, {"b", "", 3}, {"x", "", 4},
                        {"x", "", 5}, {"d", "house_2", 5}, {"d", "house_1", 6}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.event) + " " + s.argument);
    task->handleEvent(s.event, s.argument[0] ? Args{Value(s.argument)} : Args{});
    EXPECT_EQ(sequence->getCurrentIndex(), s.current);
  }
  // The finished steps "a", the group, "x" and "d" give one each, and the always-done step adds
  // nothing to the four although it counts in the five.
  EXPECT_TRUE(task->isDone());
  EXPECT_EQ(task->getProgress(), (AchievementTask::Progress{4, 5})) << "the dummy step counts {0, 1}";
}

// Walks one achievement through two levels with a reward and a last one without, checking at each
// event what is claimable and which notices are sent.
TEST_F(QuestEngineTest, LevelsCountAheadClaimInOrderAndAutomaticLevelsClaimThemselves) {
  service.initConfig(Value::record({{"ach", quest({level(wait("one"), Value::record({{"id", "count"}})),
                                                    level(wait("two"), Value::record({{"id", "count"}})),
                                                    level(wait("three"))})}}),
                     Value());
  service.start();
  auto a = service.getAchievement("ach");
  ASSERT_TRUE(a);
  // The event reaches the second level's task although the first level is current. The achievement
  // is still not claimable, because only the current level can be claimed.
  fire("two");
  EXPECT_FALSE(a->isClaimable());
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"AchievementLevel"})) << "the second level counted ahead";
  fire("one");
  ASSERT_TRUE(a->isClaimable()) << "a level with a reward waits for the player";
  // Claiming moves on to level 2, whose task was finished by the earlier "two", so no further
  // event is needed before the next claim.
  a->claim();
  EXPECT_EQ(a->getCurrentLevelNumber(), 2);
  EXPECT_TRUE(a->isClaimable()) << "the second level was done already";
  EXPECT_EQ(a->getLevels()[1]->getTitle(), "Q 2/3");
  a->claim();
  EXPECT_EQ(rewardClaims, 2);
  // Cleared so that the list compared below holds only what the last level sends.
  recorder->seen.clear();
  fire("three");
  EXPECT_TRUE(a->isDone()) << "a level without a reward claims itself";
  EXPECT_FALSE(a->isClaimable());
  // After the last claim the current level stays on the last one and does not run past the end.
  EXPECT_EQ(a->getCurrentLevel(), a->getLevels().back());
  // The order is part of the check: the level is reported first, then the completed achievement,
  // then the claim.
  EXPECT_EQ(recorder->seen,
            (std::vector<std::string>{"AchievementLevel", "completed_achievement ach", "achievement_claimed ach"}));
  EXPECT_TRUE(service.isAchievementCompleted("ach"));
  fire("three");
  EXPECT_EQ(recorder->seen.size(), 3u) << "a finished achievement ignores events";
}

// Nine quests compete for five slots: three of priority 10, five of priority 0, and one of
// priority 100 that is held back by its requirement.
TEST_F(QuestEngineTest, SlotsFillByPriorityAndAFreedSlotTakesTheNextQuestWithItsNotice) {
  Value quests = Value::table();
  for (int i = 1; i <= 8; ++i)
    quests.set("q" + std::to_string(i), quest({level(wait(("done_q" + std::to_string(i)).c_str()),
                                                     Value::record({{"id", "count"}}))},
                                              i <= 3 ? 10 : 0));
  // Its priority would put it in the first slot, so its absence from the first fill shows that the
  // requirement is tested before the priority counts.
  quests.set("later", quest({level(wait("x"))}, 100,
                            Value::record({{"id", "completed_quests"}, {"quests", Value::list({"q1", "q2"})}})));
  service.initConfig(Value(), Value::record({{"max_quests", 5}, {"achievements", quests}}));
  service.fillQuests();
  auto s = slots();
  ASSERT_EQ(s.size(), 5u);
  // Compared as a set because quests of equal priority come in random order; only membership of
  // the first three slots is fixed.
  EXPECT_EQ(std::set<std::string>(s.begin(), s.begin() + 3), (std::set<std::string>{"q1", "q2", "q3"}))
      << "the highest priorities first, in random order";
  EXPECT_TRUE(recorder->seen.empty()) << "a plain fill places quests silently";

  service.start();
  // Copied before the claim, since s is read again afterwards. A slot in the middle shows that the
  // new quest takes the freed place and is not added at the end.
  const std::string third = s[2];
  // The quest has a reward, so it is done but stays in its slot as unclaimed until claim() is
  // called.
  fire(("done_" + third).c_str());
  EXPECT_EQ(service.getUnclaimedQuestsCount(), 1);
  // Dropped here so that the level notice from the event does not mix with the notices of the
  // claim.
  recorder->seen.clear();
  service.getQuest(third)->claim();
  s = slots();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_NE(s[2], third) << "the freed third slot holds a new quest";
  // The refill happens inside the claim: the new quest is announced after "completed_quest" but
  // before the achievement's own two notices.
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"completed_quest " + third, "new_quest " + s[2],
                                                      "completed_achievement " + third, "achievement_claimed " + third}));
  EXPECT_EQ(service.getUnclaimedQuestsCount(), 0);

  // The requirement holds once q1 and q2 are both completed; the completed never return.
  for (const char* id : {"q1", "q2", "q3"}) {
    // One of the three was claimed above and has left its slot, so firing and claiming are needed
    // only for the other two.
    if (service.isQuestCompleted(id)) continue;
    fire((std::string("done_") + id).c_str());
    service.getQuest(id)->claim();
  }
  s = slots();
  // Once both required quests are completed, priority 100 puts this one ahead of the remaining
  // quests of priority 0 for a freed slot.
  EXPECT_NE(std::find(s.begin(), s.end(), "later"), s.end());
  for (const char* id : {"q1", "q2", "q3"}) EXPECT_EQ(std::find(s.begin(), s.end(), id), s.end()) << id;
}

// Compares the exact text of a half-played save, then loads it into a rebuilt engine and expects
// the same text again.
TEST_F(QuestEngineTest, TheSaveRecordRoundTripsAndDropsWhatTheDataInUseLacks) {
  Value quests = Value::record({{"a", quest({level(Value::record({{"id", "sequence"}, {"tasks", Value::list({wait("s1"), wait("s2")})}}))})},
                                {"b", quest({level(Value::record({{"id", "touch_element"}, {"slot", "build"}, {"touch_count", 3}}))})}});
  // Three slots for two quests, so both are placed and one slot stays free; the saved slot list
  // holds only the two ids.
  Value data = Value::record({{"max_quests", 3}, {"check_quests_timer", 5}, {"achievements", quests}});
  Value achievements = Value::record({{"ach", quest({level(wait("e")), level(wait("f"))})}});
  service.initConfig(achievements, data);
  service.fillQuests();
  service.start();
  fire("s1");
  fire("touch_slot", {Value("build")});
  fire("touch_slot", {Value("other")});
  fire("e");
  const std::string text = json::encode(service.serialize());
  // currentTask and currentLevel count from 1. "s1" finishes the first step of "a", so its
  // currentTask is 2; "e" finishes a level without a reward, which claims itself, so "ach" stands
  // on level 2. An empty table is written as {}, while the filled slots form a list.
  EXPECT_EQ(text,
            "{\"dailygoals\":{},\"achievements\":{\"ach\":{\"levels\":[{\"task\":{\"event_fired\":true,\"skip\":false},"
            "\"claimed\":true},{\"task\":{\"event_fired\":false,\"skip\":false},\"claimed\":false}],\"currentLevel\":2}},"
            "\"quests\":{\"a\":{\"levels\":[{\"task\":{\"tasks\":[{\"event_fired\":true,\"skip\":false},{\"event_fired\":"
            "false,\"skip\":false}],\"currentTask\":2},\"claimed\":false}],\"currentLevel\":1},\"b\":{\"levels\":[{\"task\":"
            "{\"touched\":2},\"claimed\":false}],\"currentLevel\":1}},\"currentQuests\":[\"a\",\"b\"],\"completedQuests\":{}}")
      << text;

  // A load: a fresh build, then the record through the deserializer, in its list form too.
  for (bool listForm : {false, true}) {
    SCOPED_TRACE(listForm ? "list form" : "plain");
    Serializer serializer;
    // The table's key becomes the name under which the service appears in the save, and the
    // service is the object the reader fills below.
    serializer.setSerializationTable(Value::record({{"achievements", Value(self())}}));
    Value saved = json::decode(serializer.serializeToJson());
    EXPECT_EQ(saved["achievements"]["__id"].asString(""), "class kelmora.events.AchievementService");
    Value record = saved["achievements"];
    // An id that the quest data does not have, as if the quest had been removed since the save. It
    // must disappear on load without disturbing "a" and "b".
    record["currentQuests"].append("gone");
    if (listForm) saved.set("achievements", Value::list({record}));
    service.stop();
    // Slots are emptied and the data is read anew before loading, so the progress compared below
    // can come only from the record and not from what was left in memory.
    service.abortQuests();
    service.initConfig(achievements, data);
    Deserializer reader;
    reader.setFillTable(Value::list({Value(self())}));
    reader.deserialize(saved);
    EXPECT_EQ(json::encode(service.serialize()), text) << "the unknown slot id is dropped, the rest as saved";
    // The second pass saves what the first one loaded, so it also shows that a loaded state can be
    // saved again without change.
    service.start();
  }
}

// The record written straight into the save against the encoding of serialize(), as play goes
// on: every kind of entry, empty and filled.
TEST_F(QuestEngineTest, TheRecordWrittenIntoTheSaveIsTheEncodingOfSerialize) {
  // Has to come before initConfig, which builds the tasks: a level whose task no factory can make
  // is not built at all, and "quiet" would have no level.
  service.setTaskFactory(std::make_shared<TestTasks>());
  // The versions of one quest are given as a list of records. The second level waits for an event
  // that is not fired, so finishing the first never completes the newest version.
  auto versioned = [](const char* event) {
    Value v1 = quest({level(wait("old"))});
    v1.set("version", 1);
    Value v2 = quest({level(wait(event)), level(wait("never"))});
    v2.set("version", 2);
    return Value::list({v1, v2});
  };
  // With no record of its own, such a step leaves its level without a "task" key, as in
  // {"claimed":false}.
  const Value silent = Value::record({{"id", "silent"}});
  auto list = [](const char* id, std::initializer_list<Value> tasks) { return Value::record({{"id", id}, {"tasks", Value::list(tasks)}}); };
  // Steps of every shape: records of their own, nested sequences and groups, a hole, an empty record.
  const Value nested = quest({level(list("sequence", {wait("p1"), list("sequence", {wait("p2")}), list("group", {wait("p3"), silent}),
                                                      Value::record({{"id", "dummy_task"}})})),
                              level(list("group", {wait("g1"), wait("g2")}))});
  struct Step {
    const char* what;
    std::function<void()> play;
    const char* shows;  // a piece of the record the step leads to
  };
  // The steps build on one another: each play goes on from the state the one before it left, so
  // their order cannot be changed freely.
  const Step steps[] = {
      {"a fresh engine", [] {}, "\"dailygoals\":{}"},
      {"configured and started",
       [&] {
         // Six slots for exactly six quests, so all of them are open and hear the events of the
         // next step, whatever the random order.
         service.initConfig(
             Value::record({{"ach", quest({level(wait("e")), level(wait("f"))})}, {"v", versioned("ve")}}),
             Value::record(
                 {{"max_quests", 6},
                  {"achievements",
                   Value::record({{"a", quest({level(Value::record({{"id", "sequence"}, {"tasks", Value::list({wait("s1"), silent, wait("s2")})}}))})},
                                  {"b", quest({level(Value::record({{"id", "touch_element"}, {"slot", "build"}, {"touch_count", 3}}))})},
                                  {"c", quest({level(wait("c"), Value::record({{"id", "count"}}))})},
                                  {"quiet", quest({level(silent)})},
                                  {"nested", nested},
                                  {"vq", versioned("vqe")}})}}));
         service.fillQuests();
         service.start();
       },
       "\"quiet\":{\"levels\":[{\"claimed\":false}]"},
      {"part-done, claimed and completed",
       [&] {
         // Leaves the entries at different stages: "s1" brings quest "a" to its silent step, "g1"
         // counts ahead in the second level of "nested", "e" makes the first level of "ach" claim
         // itself, and "c" is claimed by hand and becomes completed.
         fire("s1");
         fire("p1");
         fire("g1");
         fire("touch_slot", {Value("build")});
         fire("e");
         fire("ve");
         fire("vqe");
         fire("c");
         service.getQuest("c")->claim();
       },
       "\"completedQuests\":{\"c\":true}"},
      {"daily goals and an achievement of the game's own",
       [&] {
         auto goal = service.createAchievement("dg", quest({level(wait("sold"))}));
         goal->ID = "market_dailygoal";
         // The quotes inside the text have to be escaped in the same way by both ways of writing.
         goal->setDescription(Value("Sell \"three\""));
         service.addDailygoal(goal);
         auto versionedGoal = service.createAchievement("dv", versioned("won"));
         versionedGoal->ID = "victory_battle_dailygoal";
         service.addDailygoal(versionedGoal);
         auto noted = std::make_shared<Noted>();
         // Not made by createAchievement, so it is given its id and record by hand before it is
         // added.
         noted->initConfig("noted", quest({level(wait("n"))}));
         service.addAchievement(noted, true);
         fire("won");
       },
       "\"note\":\"kept\""},
      {"the quests aborted", [&] { service.abortQuests(); }, "\"currentQuests\":{}"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.play();
    Serializer serializer;
    serializer.setSerializationTable(Value::record({{"achievements", Value(self())}}));
    // The tree is built and then encoded, while serializeToJson produces the text itself; both
    // must agree character by character. The search for shows makes sure the step really reached
    // its state, since two equally empty records would agree as well.
    const std::string tree = json::encode(serializer.serialize());
    EXPECT_EQ(serializer.serializeToJson(), tree);
    EXPECT_NE(tree.find(step.shows), std::string::npos) << tree;
  }
}

// Version 1 has one level and version 2 has two, so the number of levels tells which configuration
// the quest is running on.
TEST_F(QuestEngineTest, AVersionedQuestRunsOnItsNewestVersionOrTheSavedOne) {
  auto versioned = [] {
    Value v1 = quest({level(wait("old"))});
    v1.set("version", 1);
    Value v2 = quest({level(wait("new")), level(wait("newer"))});
    v2.set("version", 2);
    return Value::list({v1, v2});
  };
  // Only the claimed flag is saved, which is enough to show whether anything of a refused record
  // was taken over.
  auto savedLevel = [](bool claimed) { return Value::record({{"claimed", claimed}}); };
  struct Case {
    const char* name;
    Value record;
    int version;
    std::size_t levels;
    bool faulty;  // an error line, and nothing of the record restored
  };
  // A record without a version is read as version 1. An unknown version, 7, leaves the quest on 2.
  // A known version is adopted even when the rest is refused: two saved levels against the single
  // level of version 1 give an error, yet the quest runs on version 1.
  const Case cases[] = {
      {"a new game", Value(), 2, 2, false},
      {"saved under 1", Value::record({{"version", 1}, {"currentLevel", 1}}), 1, 1, false},
      {"saved before versions", Value::record({{"currentLevel", 1}}), 1, 1, false},
      {"a version no configuration has stays on the newest, fresh", Value::record({{"version", 7}, {"currentLevel", 2}}), 2, 2, true},
      {"more saved levels than its version has",
       Value::record({{"version", 1}, {"currentLevel", 1}, {"levels", Value::list({savedLevel(true), savedLevel(false)})}}), 1, 1,
       true},
      {"more saved levels than the newest has",
       Value::record({{"version", 2}, {"currentLevel", 2}, {"levels", Value::list({savedLevel(true), savedLevel(false), savedLevel(false)})}}),
       2, 2, true},
      {"a current level past its version's", Value::record({{"version", 1}, {"currentLevel", 2}}), 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A list of version records gives the versioning wrapper; the cast fails if a plain
    // achievement was built instead.
    auto q = std::dynamic_pointer_cast<AchievementVersioningWrapper>(service.createAchievement("v", versioned()));
    ASSERT_TRUE(q);
    // Starts after the quest is built, so only errors logged by the load are counted.
    test::LogCapture logs;
    if (!c.record.isNil()) q->deserialize(c.record, Value());
    EXPECT_EQ(logs.count(LogLevel::Error) > 0, c.faulty);
    EXPECT_EQ(q->getVersion(), c.version);
    EXPECT_EQ(q->getLevels().size(), c.levels);
    // Holds for the refused records too, although some name level 2 or mark level 1 as claimed: a
    // faulty record is refused as a whole, not restored up to the fault.
    EXPECT_EQ(q->getCurrentLevelNumber(), 1);
    ASSERT_TRUE(q->getCurrentLevel());
    EXPECT_FALSE(q->getCurrentLevel()->isClaimed()) << "fresh";
    EXPECT_FALSE(q->isClaimable());
  }
}

TEST_F(QuestEngineTest, FactoriesBuildByIdAndLeaveOutWhatNoKindCarries) {
  auto& tasks = *service.getTaskFactory();
  struct Case {
    Value record;
    const char* kind;  // class-name string, or "" for none
  };
  // Ids match in any case, so "GROUP" gives a group. An unknown id, a number as id and a record
  // without an id all give a null task, not an exception.
  const Case cases[] = {
      {Value::record({{"id", "GROUP"}}), "kelmora.achievements.tasks.GroupAchievementTask"},
      {Value::record({{"id", "dummy_task"}}), "kelmora.achievements.tasks.DummyAchievementTask"},
      {Value::record({{"id", "touch_element"}}), "kelmora.achievements.tasks.TouchElementAchievementTask"},
      {Value::record({{"id", "no_such_kind"}}), ""},
      {Value::record({{"id", 3}}), ""},
      {Value::record({{"event", "x"}}), ""},
  };
  for (const auto& c : cases) {
    auto t = tasks.createTask(c.record);
    EXPECT_EQ(t ? std::string(t->getClass().name) : std::string(), c.kind) << json::encode(c.record);
  }
  // A group leaves out a step no kind carries; a level whose task no kind carries is not built.
  auto group = tasks.createTask(Value::record({{"id", "group"}, {"tasks", Value::list({wait("a"), Value::record({{"id", "nope"}})})}}));
  // The cast to a reference throws if the task is not a group, so a wrong kind fails the test
  // here.
  EXPECT_EQ(dynamic_cast<GroupAchievementTask&>(*group).getSubTasks().size(), 1u);
  auto broken = service.createAchievement("broken", quest({level(Value::record({{"id", "nope"}}))}));
  EXPECT_TRUE(broken->getLevels().empty());
  // Having no levels must not count as having finished them all.
  EXPECT_FALSE(broken->isClaimable());

  // An unknown requirement leaves the quest without one; an empty group is met.
  auto& requirements = *service.getRequirementFactory();
  // Null here means no requirement at all, which is why the quest built with the same record below
  // is open.
  EXPECT_FALSE(requirements.createRequirement(Value::record({{"id", "unknown"}})));
  EXPECT_TRUE(requirements.createRequirement(Value::record({{"id", "group"}}))->meetsRequirements());
  EXPECT_TRUE(service.createAchievement("q", quest({level(wait("a"))}, 0, Value::record({{"id", "unknown"}})))->meetsRequirements());
}

}  // namespace
}  // namespace kelmora

namespace kelmora {
namespace {

// Sets read one after another, as a save switching sets does: each set's settings stand alone, so
// one that leaves them out gets three slots and refills only at load and after completions.
TEST_F(QuestEngineTest, EachSetTakesItsOwnSettingsOrTheDefaultsNeverThePreviousSets) {
  struct Read {
    const char* what;
    Value maxQuests;  // nil: left out
    Value timer;      // nil: left out
    int slots;
    bool refillsOnTimer;
  };
  // The order matters: entries that leave a setting out follow ones that had it, so a value
  // carried over from the previous set would show. Text and zero are treated like a missing
  // setting: three slots and no timer.
  const std::vector<Read> reads = {
      {"both settings", 5, 2, 5, true},
      {"a set without either after one with both", Value(), Value(), 3, false},
      {"the timer alone", Value(), 2, 3, true},
      {"the slots alone after a timer", 4, Value(), 4, false},
      {"settings that are not numbers", "many", "soon", 3, false},
      {"a zero slot count and timer", 0, 0, 3, false},
  };
  // Called once for all sets. The reset() calls in the loop leave the service running, as the
  // refills by timer after them show.
  service.start();
  for (const auto& read : reads) {
    SCOPED_TRACE(read.what);
    // Six quests, every one open at once.
    Value quests = Value::table();
    // Six quests exceed the largest slot count of five, so the setting is always the limit. None
    // can be finished, so no completion causes a refill.
    for (int i = 1; i <= 6; ++i) quests.set("q" + std::to_string(i), quest({level(wait("never"))}));
    Value data = Value::record({{"achievements", quests}});
    if (!read.maxQuests.isNil()) data.set("max_quests", read.maxQuests);
    if (!read.timer.isNil()) data.set("check_quests_timer", read.timer);
    service.reset();
    service.initConfig(Value(), data);
    service.fillQuests();
    EXPECT_EQ(static_cast<int>(slots().size()), read.slots);

    // Free room by hand and let game time pass: only a set with a timer refills on its own.
    service.reset();
    service.initConfig(Value(), data);
    // 240 frames of 1/60 second make 4 seconds, twice the timer of 2. fillQuests() is not called
    // after the second reset, so any filled slot comes from the timer.
    Engine::get().stepFrames(4 * 60, 1.0 / 60);
    EXPECT_EQ(!slots().empty(), read.refillsOnTimer);
  }
}

}  // namespace
}  // namespace kelmora
