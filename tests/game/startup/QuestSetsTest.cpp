// The three quest sets of the bundle through the game's own load: which set a save document runs,
// what the set choice logs and what the next save writes back, which version of a versioned quest
// a saved entry runs, and the one rule of the colony restore that depends on the set; then quests
// of each set, at each of their versions, played to their end through the game and what the
// game's services, the ads and the game server hear of them. The whole program is started from
// the build's program folder, so the sets are the shipped files and the quests are built by the
// game's factories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/buildings/Building.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/core/EconomyData.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/core/AdsController.h"
#include "game/core/Player.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/core/player/TechTree.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/DialogBox.h"
#include "game/ui/popups/DailyRewardPopup.h"
#include "game/ui/popups/TutorialPopup.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "kelmora/social/SocialUser.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "game/quests/tasks/GuidanceTasks.h"
#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/startup/StartTask.h"
#include "game/startup/main.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Switches.h"
#include "platform/os/TempFolder.h"
#include "support/InProgramFolder.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

using namespace kelmora;

namespace {

using korvane::GameController;

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Which set `config.quests` holds, told by the shape of the quest every set has: the current set
// has no version lists, set 1 keeps two versions of the opening quest and set 2 three.
int chosenSet() {
  const Value opening = config()["quests"]["achievements"]["mission_new_home"];
  if (!opening[1].isTable()) return opening.isTable() ? 3 : 0;
  return static_cast<int>(opening.len()) == 3 ? 2 : 1;
}

struct QuestSetsTest : ::testing::Test {
  test::InProgramFolder folder;
  test::TempFolder documents;
  Value defaultSave;

  void SetUp() override {
    korvane::mainEntry();
    for (int i = 0; i < 600 && !korvane::gameLoaded(); ++i) Engine::get().step(1.0 / 60);
    ASSERT_TRUE(korvane::gameLoaded());
    config()["game"].set("documents_path", documents.path());
    defaultSave = json::decode(readText(std::filesystem::path("../resources/Bundle") / "default/user_data.json"));
    ASSERT_TRUE(defaultSave["gameController"].isTable());
    // The login's hand-over is not made here; saves are allowed as after it.
    sync()._lockReload = true;
  }

  static GameController& game() { return GameController::instance(); }
  static korvane::SyncController& sync() { return *game().getSyncController(); }
  static AchievementService& quests() { return AchievementService::instance(); }

  // A save document on the bundle's default save: the versions record as given (none for nil),
  // with or without the campaign that marks a player who has played.
  Value document(const Value& versions, bool campaign, const Value& achievements = Value()) const {
    Value d = json::decode(json::encode(defaultSave));
    d["gameController"].set("gameVersioningWrapper", versions);
    if (campaign) d["gameController"].set("campaign", Value::table());
    if (!achievements.isNil()) d.set("achievements", achievements);
    return d;
  }
  static void store(const Value& d) {
    FileHandler::instance().writeFile("user_data.json", json::encode(d), FileHandler::PATH_TYPE::Documents,
                                      FileHandler::ARGS::Base64);
  }
  static Value stored() {
    auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    return text ? json::decode(*text) : Value();
  }
  static bool load(const Value& d) {
    store(d);
    game().clearMap();
    return sync().load();
  }
  // What the next save writes into the versions record.
  static Value writtenVersions() {
    sync().save();
    return stored()["gameController"]["gameVersioningWrapper"];
  }
  static std::shared_ptr<AchievementVersioningWrapper> versioned(const std::string& id) {
    return std::dynamic_pointer_cast<AchievementVersioningWrapper>(quests().getQuest(id));
  }
  // The kind of step `n` (from 0) of the current level's sequence, the tutorial wrapper looked through.
  static std::string stepKind(const AchievementPtr& quest, std::size_t n, bool* tutorial = nullptr) {
    auto sequence = std::dynamic_pointer_cast<SequenceAchievementTask>(quest->getCurrentLevel()->getTask());
    if (!sequence || n >= sequence->getTasks()->size()) return "";
    AchievementTaskPtr task = (*sequence->getTasks())[n];
    auto wrapper = std::dynamic_pointer_cast<korvane::TutorialTaskWrapper>(task);
    if (tutorial) *tutorial = static_cast<bool>(wrapper);
    if (wrapper) task = wrapper->getTask();
    return task->getClass().name;
  }
  // A saved quest engine record holding the given entries and completed quests (id -> true).
  static Value engineRecord(const Value& entries, const Value& completed = Value::table()) {
    return Value::record({{"__id", "class kelmora.events.AchievementService"},
                          {"dailygoals", Value::table()},
                          {"achievements", Value::table()},
                          {"quests", entries},
                          {"currentQuests", Value::table()},
                          {"completedQuests", completed}});
  }
};

TEST_F(QuestSetsTest, EachSaveRunsTheSetItsVersionsNameWhatItLogsAndWritesBack) {
  struct Case {
    const char* what;
    Value versions;  // the saved versions record; nil for none
    bool campaign;
    int set;
    bool oldSave, versionedSave, newPlayer;  // the three logged lines
    Value questsVersion, fusionCellVersion;  // written back
  };
  auto v = [](Value quests, Value fusion = Value()) {
    Value r = Value::record({{"questsVersion", quests}});
    if (!fusion.isNil()) r.set("fusionCellVersion", fusion);
    return r;
  };
  const Case cases[] = {
      {"a new player's save naming set 1", v(1), false, 3, false, false, true, Value(3), Value(1)},
      {"a new player's save naming set 2", v(2, 2), false, 3, false, false, true, Value(3), Value(2)},
      {"a save without versions", Value(), true, 1, true, false, false, Value(1), Value(1)},
      {"a set-1 save", v(1), true, 1, true, false, false, Value(1), Value(1)},
      {"a set-2 save", v(2, 2), true, 2, false, true, false, Value(2), Value(2)},
      {"a current-set save", v(3), true, 3, false, true, false, Value(3), Value(1)},
      {"a version above every set", v(4), true, 1, false, true, false, Value(4), Value(1)},
      {"a version below the first", v(0), true, 1, false, false, false, Value(0), Value(1)},
  };
  auto said = [](const test::LogCapture& logs, const std::string& text, bool value) {
    return logs.containsFrom("korvane.ui.hud.GameVersioningWrapper", text + (value ? "true" : "false"), LogLevel::Info);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture logs;
    ASSERT_TRUE(load(document(c.versions, c.campaign)));
    EXPECT_EQ(chosenSet(), c.set);
    EXPECT_TRUE(said(logs, "Case 1 - old user with old save: ", c.oldSave));
    EXPECT_TRUE(said(logs, "Case 2 - old user with old VERSIONED save: ", c.versionedSave));
    EXPECT_TRUE(said(logs, "Case 3 - new user: ", c.newPlayer));
    EXPECT_FALSE(logs.contains("cannot be read")) << "every set's file is in the bundle";
    // The engine runs the chosen set: the opening quest is versioned in the earlier sets only.
    EXPECT_EQ(static_cast<bool>(versioned("mission_new_home")), c.set != 3);
    const Value written = writtenVersions();
    EXPECT_EQ(written["questsVersion"], c.questsVersion);
    EXPECT_EQ(written["fusionCellVersion"], c.fusionCellVersion);
  }
}

TEST_F(QuestSetsTest, TheChoiceComesFromEachLoadsSaveAloneAndAnUnreadableOneLeavesTheSet) {
  ASSERT_TRUE(load(document(Value::record({{"questsVersion", 3}}), true)));
  EXPECT_EQ(chosenSet(), 3);
  ASSERT_TRUE(load(document(Value::record({{"questsVersion", 1}}), true)));
  EXPECT_EQ(chosenSet(), 1) << "a set-1 save after a current-set one";
  ASSERT_TRUE(load(document(Value::record({{"questsVersion", 3}}), true)));
  ASSERT_TRUE(load(document(Value(), true)));
  EXPECT_EQ(chosenSet(), 1) << "a save without versions after a current-set one";

  ASSERT_TRUE(load(document(Value::record({{"questsVersion", 2}}), true)));
  const Value before = config()["quests"];
  // Neither the stored document nor the default save reads: the load stops before the choice.
  std::ofstream(documents / "user_data.json") << "not a document";
  config()["game"].set("default_path", "no_such_folder/");
  test::LogCapture logs;
  game().clearMap();
  EXPECT_FALSE(sync().load());
  config()["game"].set("default_path", "default/");
  EXPECT_TRUE(logs.contains("Could not load", LogLevel::Error));
  EXPECT_EQ(config()["quests"], before);
  EXPECT_EQ(chosenSet(), 2);
}

TEST_F(QuestSetsTest, AVersionedQuestRunsTheVersionItsSavedEntryNames) {
  struct Case {
    const char* what;
    int set;
    Value entry;  // the saved entry of the opening quest; nil for none
    int version;
    std::string firstStep;  // the class of the level's first step
    bool tutorial;          // whether that step carries tutorial settings
    bool error;
  };
  const std::string speech = korvane::SpeechPopupTask::staticClass().name;
  const std::string cutscene = korvane::WatchCutsceneTask::staticClass().name;
  auto entry = [](Value version, int levels = 1) {
    Value saved = Value::table();
    for (int i = 0; i < levels; ++i) saved.append(Value::record({{"claimed", false}}));
    Value r = Value::record({{"levels", saved}, {"currentLevel", 1}});
    if (!version.isNil()) r.set("version", version);
    return r;
  };
  const Case cases[] = {
      {"set 2, no entry: the newest", 2, Value(), 3, cutscene, false, false},
      {"set 2, an entry without version: the first", 2, entry(Value()), 1, speech, true, false},
      {"set 2, version 2: the speech first, no cutscene", 2, entry(2), 2, speech, true, false},
      {"set 2, version 3: the cutscene without settings", 2, entry(3), 3, cutscene, false, false},
      {"set 1, no entry: the newest", 1, Value(), 2, speech, true, false},
      {"set 1, an entry without version: the first", 1, entry(Value()), 1, speech, true, false},
      {"set 2, a version the list lacks: the newest, fresh", 2, entry(7), 3, cutscene, false, true},
      {"set 1, more saved levels than the version has: fresh", 1, entry(1, 2), 1, speech, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Value entries = Value::table();
    if (!c.entry.isNil()) entries.set("mission_new_home", c.entry);
    test::LogCapture logs;
    ASSERT_TRUE(load(document(Value::record({{"questsVersion", c.set}}), true, engineRecord(entries))));
    ASSERT_EQ(chosenSet(), c.set);
    auto quest = versioned("mission_new_home");
    ASSERT_TRUE(quest);
    EXPECT_EQ(quest->getVersion(), c.version);
    bool tutorial = false;
    EXPECT_EQ(stepKind(quest, 0, &tutorial), c.firstStep);
    EXPECT_EQ(tutorial, c.tutorial);
    EXPECT_EQ(logs.containsFrom("kelmora.achievements.Achievement", "mission_new_home", LogLevel::Error), c.error);
    EXPECT_EQ(quests().getCurrentQuestIds().front(), "mission_new_home");
    sync().save();
    EXPECT_EQ(stored()["achievements"]["quests"]["mission_new_home"]["version"], Value(c.version)) << "written as run";
  }
}

TEST_F(QuestSetsTest, ACompletedVersionedQuestIsNotRestoredAndWrittenFreshAtItsNewestVersion) {
  Value entries = Value::record({{"mission_new_home", Value::record({{"version", 1}, {"currentLevel", 1},
                                                                      {"levels", Value::list({Value::record({{"claimed", true}})})}})}});
  ASSERT_TRUE(load(document(Value::record({{"questsVersion", 2}}), true,
                            engineRecord(entries, Value::record({{"mission_new_home", true}})))));
  auto quest = versioned("mission_new_home");
  ASSERT_TRUE(quest);
  EXPECT_EQ(quest->getVersion(), 3);
  EXPECT_TRUE(quests().isQuestCompleted("mission_new_home"));
  sync().save();
  const Value written = stored()["achievements"];
  EXPECT_EQ(written["quests"]["mission_new_home"]["version"], Value(3));
  EXPECT_EQ(written["quests"]["mission_new_home"]["levels"][1]["claimed"], Value(false));
  EXPECT_EQ(written["completedQuests"]["mission_new_home"], Value(true));
  // Read back: still completed, and no quest slot for it.
  ASSERT_TRUE(load(stored()));
  EXPECT_TRUE(quests().isQuestCompleted("mission_new_home"));
  for (const auto& id : quests().getCurrentQuestIds()) EXPECT_NE(id, "mission_new_home");
}

// The warehouse steps of the opening quest's versions, as rows of events from the step that waits
// for the player to begin buying: where a version zooms in a step of its own, that step is done at
// once and the next event of any kind moves on to the placement; version 1 of the earlier sets
// goes straight to the placement, which the events do not finish.
TEST_F(QuestSetsTest, TheOpeningQuestsWarehouseStepsFollowTheEventsInEachVersion) {
  struct Case {
    const char* what;
    int set;
    Value version;   // the saved entry's; nil for none
    int waitStep;    // the step that waits for "begin_buying_building"
    int afterBuy;    // the step after it
    int afterNext;   // the step after one more event
    int steps;       // the level's steps
  };
  const Case cases[] = {
      {"set 1, version 1", 1, Value(1), 4, 5, 5, 5},
      {"set 1, version 2", 1, Value(2), 4, 5, 6, 6},
      {"set 2, version 1", 2, Value(1), 4, 5, 5, 5},
      {"set 2, version 2", 2, Value(2), 4, 5, 6, 6},
      {"set 2, version 3", 2, Value(3), 5, 6, 7, 7},
      {"the current set", 3, Value(), 5, 6, 7, 7},
  };
  const std::string dummy = DummyAchievementTask::staticClass().name;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The steps before the wait done as the game saves them: the cutscene where the version has
    // one, the speech, the touch of the build button and the wait for the shop's items.
    Value done = Value::table();
    if (c.waitStep == 5) done.append(Value::record({{"event_fired", true}}));
    done.append(Value::record({{"complete", true}}));
    done.append(Value::record({{"touched", 1}}));
    done.append(Value::record({{"event_fired", true}, {"skip", false}}));
    Value entry = Value::record(
        {{"currentLevel", 1},
         {"levels", Value::list({Value::record({{"task", Value::record({{"tasks", done}, {"currentTask", c.waitStep}})},
                                                {"claimed", false}})})}});
    if (!c.version.isNil()) entry.set("version", c.version);
    ASSERT_TRUE(load(document(Value::record({{"questsVersion", c.set}}), true,
                              engineRecord(Value::record({{"mission_new_home", entry}})))));
    auto quest = quests().getQuest("mission_new_home");
    ASSERT_TRUE(quest);
    auto sequence = std::dynamic_pointer_cast<SequenceAchievementTask>(quest->getCurrentLevel()->getTask());
    ASSERT_TRUE(sequence);
    EXPECT_EQ(static_cast<int>(sequence->getTasks()->size()), c.steps);
    ASSERT_EQ(sequence->getCurrentIndex(), c.waitStep);
    Events::instance().fire("begin_buying_building", {Value("main_warehouse")});
    EXPECT_EQ(sequence->getCurrentIndex(), c.afterBuy);
    bool tutorial = false;
    EXPECT_EQ(stepKind(quest, static_cast<std::size_t>(c.afterBuy - 1), &tutorial) == dummy, c.afterNext != c.afterBuy)
        << "a zoom of its own is a step that is done at once";
    EXPECT_TRUE(tutorial);
    Events::instance().fire("any_event");
    EXPECT_EQ(sequence->getCurrentIndex(), c.afterNext);
    EXPECT_FALSE(quests().isQuestCompleted("mission_new_home")) << "the warehouse is not built yet";
  }
}

// Saving around the start of the first battle, as rows of events from the step that waits for the
// mission's start: set 1 lets the game save between the start of the mission and the start of the
// battle; set 2 and the current set hold saving back throughout.
TEST_F(QuestSetsTest, SetOneSavesBetweenTheFirstMissionsStartAndItsBattle) {
  struct Case {
    int set;
    bool betweenStartAndBattle;  // whether the game may save then
  };
  const Case cases[] = {{1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("set " + std::to_string(c.set));
    // Done: the speech, the space map opened, the speech, the mission selected.
    Value done = Value::list({Value::record({{"complete", true}}), Value::record({{"event_fired", true}}),
                              Value::record({{"complete", true}}), Value::record({{"event_fired", true}})});
    Value entry = Value::record(
        {{"currentLevel", 1},
         {"levels", Value::list({Value::record({{"task", Value::record({{"tasks", done}, {"currentTask", 5}})}, {"claimed", false}})})}});
    ASSERT_TRUE(load(document(Value::record({{"questsVersion", c.set}}), true,
                              engineRecord(Value::record({{"mission_friends_and_neighbours", entry}}),
                                           Value::record({{"mission_new_home", true}})))));
    ASSERT_EQ(chosenSet(), c.set);
    auto quest = quests().getQuest("mission_friends_and_neighbours");
    ASSERT_TRUE(quest);
    auto sequence = std::dynamic_pointer_cast<SequenceAchievementTask>(quest->getCurrentLevel()->getTask());
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->getCurrentIndex(), 5);
    EXPECT_FALSE(sync().canSave()) << "while the mission is chosen";
    Events::instance().fire("started_mission");
    ASSERT_EQ(sequence->getCurrentIndex(), 6);
    EXPECT_EQ(sync().canSave(), c.betweenStartAndBattle);
    Events::instance().fire("space_combat_begins");
    ASSERT_EQ(sequence->getCurrentIndex(), 7);
    EXPECT_FALSE(sync().canSave()) << "during the battle's speech";
  }
}

// The ids of the quests that took a completed quest's slot.
struct NewQuests : EventHandler {
  std::vector<std::string> ids;
  void handleEvent(const std::string& event, const Args& args) override {
    if (event != AchievementService::EVENTS::NewQuest || args.empty()) return;
    if (auto quest = args[0].as<Achievement>()) ids.push_back(quest->getId());
  }
};

// The opening quest completed in each set, on the first version where the set has several: the
// game's services hear of it, the next quest takes its place and the next save keeps it completed.
// The tutorial steps are let through by the debug unlock, so every event moves a step on.
TEST_F(QuestSetsTest, TheOpeningQuestOfEachSetCompletesIntoTheGamesServices) {
  struct Case {
    int set;
    Value entry;  // the saved entry of the opening quest
    int version;  // 0: a plain quest
  };
  const Case cases[] = {
      {1, Value::record({{"currentLevel", 1}}), 1},
      {2, Value::record({{"currentLevel", 1}}), 1},
      {3, Value::record({{"currentLevel", 1}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("set " + std::to_string(c.set));
    ASSERT_TRUE(load(document(Value::record({{"questsVersion", c.set}}), true,
                              engineRecord(Value::record({{"mission_new_home", c.entry}})))));
    ASSERT_EQ(chosenSet(), c.set);
    auto opening = quests().getQuest("mission_new_home");
    ASSERT_TRUE(opening);
    if (c.version) {
      ASSERT_TRUE(versioned("mission_new_home"));
      EXPECT_EQ(versioned("mission_new_home")->getVersion(), c.version);
    }
    EXPECT_TRUE(opening->getExternalIds().tablePtr() == nullptr || opening->getExternalIds().len() == 0)
        << "the opening quest unlocks no platform achievement";
    test::LogCapture logs;
    auto newQuests = std::make_shared<NewQuests>();
    Events::instance().addEventHandler(newQuests);
    {
      ScopedSwitch unlocked("_UNLOCKED");
      for (int i = 0; i < 20 && !quests().isQuestCompleted("mission_new_home"); ++i) Events::instance().fire("any_event");
    }
    Events::instance().removeEventHandler(newQuests);
    ASSERT_TRUE(quests().isQuestCompleted("mission_new_home"));
    EXPECT_TRUE(logs.containsFrom("korvane.game.player.KorvaneSocialController", "completed_achievement mission_new_home"));
    ASSERT_FALSE(newQuests->ids.empty());
    // Under the debug unlock the next quests complete as they come, so later ones are announced
    // in the same pass: the next quest is among them.
    EXPECT_NE(std::find(newQuests->ids.begin(), newQuests->ids.end(), "mission_friends_and_neighbours"), newQuests->ids.end())
        << "the next quest takes the freed slot: " << ::testing::PrintToString(newQuests->ids);
    sync().save();
    EXPECT_EQ(stored()["achievements"]["completedQuests"]["mission_new_home"], Value(true));
  }
}

// The space button and PvP open for a set-2 save with the station quest completed, from the
// completed quests the engine holds when the colony is restored, that is those of the load before.
TEST_F(QuestSetsTest, ASetTwoSaveWithTheStationQuestDoneOpensSpaceAndPvpFromTheSecondLoadOn) {
  ASSERT_FALSE(quests().isQuestCompleted("mission_spacestation")) << "nothing completed before the first load";
  using Pvp = korvane::Player::PVP_STATE;
  auto saveOf = [&](int set, Pvp pvp = Pvp::None) {
    Value d = document(Value::record({{"questsVersion", set}}), true,
                       engineRecord(Value::table(), Value::record({{"mission_spacestation", true}})));
    d["gameController"].set("uiState", Value::record({{"space_button", false}}));
    d["gameController"]["player"].set("pvpState", static_cast<int>(pvp));
    return d;
  };
  struct Step {
    const char* what;
    int set;
    Pvp saved;
    bool open;
    Pvp pvp;
  };
  const Step steps[] = {
      {"the first load of the run", 2, Pvp::None, false, Pvp::None},
      {"a later load of the same save", 2, Pvp::None, true, Pvp::QuestDone},
      {"a later load of a player ready for PvP", 2, Pvp::Ready, true, Pvp::Ready},
      {"a set-1 save after it", 1, Pvp::None, false, Pvp::None},
      {"a current-set save after it", 3, Pvp::None, false, Pvp::None},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(load(saveOf(s.set, s.saved)));
    EXPECT_EQ(game().getUIState()["space_button"], Value(s.open));
    EXPECT_EQ(game().getPlayer()->getPvpState(), s.pvp);
  }
  // Once opened, the flag is saved with the UI state.
  ASSERT_TRUE(load(saveOf(2)));
  sync().save();
  EXPECT_EQ(stored()["gameController"]["uiState"]["space_button"], Value(true));
}

// A save of each set read back and saved again under a held clock comes back byte for byte: the
// versions record, every quest entry with its version (the one in progress at the version it runs,
// the completed ones at their newest with unstarted levels) and the rest of the colony. The golden
// files are the documents as the game writes them from small saves of each set
// (tests/game/startup/fixtures/quests_*_save.json). When a saved record gains a field, run this
// test with KORVANE_QUEST_GOLDEN_OUT=<folder> to have the written documents put there, check that
// the change is the intended one, and copy them over the fixtures.
TEST_F(QuestSetsTest, ASaveOfEachSetReadBackAndSavedAgainComesBackByteForByte) {
  struct Case {
    const char* file;
    int set;
    const char* setModule;  // the set's bundle configuration module, for its quest ids
    Value versions;       // the small save's versions record; nil for none
    const char* quest;    // the quest in progress, every other one completed
    Value entry;          // its saved entry
    Value version;        // the version that entry runs and is written with (nil: a quest without versions)
  };
  auto at = [](int step, Value done, Value version = Value()) {
    Value entry = Value::record(
        {{"currentLevel", 1},
         {"levels", Value::list({Value::record({{"task", Value::record({{"tasks", done}, {"currentTask", step}})},
                                                {"claimed", false}})})}});
    if (!version.isNil()) entry.set("version", version);
    return entry;
  };
  auto speechAndPopup = [] {
    return Value::list({Value::record({{"complete", true}}), Value::record({{"event_fired", true}, {"skip", false}})});
  };
  const Case cases[] = {
      {"quests_set1_save.json", 1, "quests", Value(), "mission_house1", at(3, speechAndPopup()), Value(1)},
      {"quests_set2_save.json", 2, "quests/quests_2",
       Value::record({{"questsVersion", 2}, {"fusionCellVersion", 2}}), "mission_aliens", at(1, Value::table(), Value(2)), Value(2)},
      {"quests_current_save.json", 3, "quests/quests_release", Value::record({{"questsVersion", 3}}),
       "mission_house1", at(3, speechAndPopup()), Value()},
  };
  auto wall = std::make_shared<ManualClock>(1767225600);
  Clocks::setWall(wall);
  struct RealClocksAfter {
    ~RealClocksAfter() { Clocks::useReal(); }
  } realAfter;
  const char* out = std::getenv("KORVANE_QUEST_GOLDEN_OUT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (out) {
      Value completed = Value::table();
      test::bundleConfig(c.setModule)["achievements"].tablePtr()->forEach([&](const Value& id, const Value&) {
            if (id.asString() != c.quest) completed.set(id, true);
          });
      Value engine = engineRecord(Value::record({{c.quest, c.entry}}), completed);
      engine.set("currentQuests", Value::list({Value(c.quest)}));
      ASSERT_TRUE(load(document(c.versions, true, engine)));
      sync().save();
      auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
      ASSERT_TRUE(text);
      std::ofstream(std::string(out) + "/" + c.file) << *text;
    }
    const std::string golden = test::sourceText("tests/game/startup/fixtures/" + std::string(c.file));
    const Value saved = json::decode(golden);
    ASSERT_TRUE(saved.isTable()) << "the fixture reads";
    // The save's own set, version and quest, so a regenerated fixture still holds what it is here for.
    const Value written = saved["gameController"]["gameVersioningWrapper"];
    EXPECT_EQ(written["questsVersion"], Value(c.set));
    EXPECT_EQ(saved["achievements"]["quests"][c.quest]["version"], c.version);
    EXPECT_EQ(json::encode(saved["achievements"]["currentQuests"]), "[\"" + std::string(c.quest) + "\"]");
    // Read at the very moment it was saved, so the load catches up no time away.
    wall->set(saved["gameController"]["deviceTimeAtThisSave"].asNumber() -
              saved["gameController"]["player"]["timeAdjustment"].asNumber(0));
    FileHandler::instance().writeFile("user_data.json", golden, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    game().clearMap();
    ASSERT_TRUE(sync().load());
    EXPECT_EQ(chosenSet(), c.set);
    sync().save();
    auto again = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, golden);
  }
}

// A player logged in to the store game services.
struct ServicesUser : SocialUser {
  std::string getId() const override { return "player-1"; }
};

struct QuestSetsPlayTest : QuestSetsTest {
  std::shared_ptr<RecordingBridge> gameCenter, googlePlay;
  std::shared_ptr<ScriptedSocketClient> server;

  void SetUp() override {
    QuestSetsTest::SetUp();
    if (HasFatalFailure()) return;
    gameCenter = offer("GameCenterBridge.ios");
    googlePlay = offer("GooglePlayBridge.android");
    auto social = game().getSocialController();
    ASSERT_TRUE(social);
    auto user = std::make_shared<ServicesUser>();
    social->adoptUserForTest("gc", user);
    social->adoptUserForTest("gp", user);
    // The game server on a scripted socket: what the game asks of it is seen.
    server = std::make_shared<ScriptedSocketClient>();
    auto& client = *sync().getClient();
    // The start's own attempt at the configured server is dropped first.
    client.disconnect();
    client.setSocketFactory([s = server] { return s; });
    client.connect();
    server->acceptConnection();
    Engine::get().step(1.0 / 60);
    // No answer to the login comes: the game is handed over as after it.
    sync().startGame();
    // The desktop's analytics write to the log; the phone builds' track id starts them.
    Analytics::instance().start("UA-1");
  }
  static std::shared_ptr<RecordingBridge> offer(const std::string& platformName) {
    auto bridge = std::make_shared<RecordingBridge>();
    PlatformBridges::offer(platformName, bridge);
    PlatformBridges::installAliases();
    return bridge;
  }
  static std::vector<Args> callsOf(const RecordingBridge& bridge, const std::string& operation) {
    std::vector<Args> out;
    for (const auto& c : bridge.calls) {
      if (c.operation == operation) out.push_back(c.args);
    }
    return out;
  }
  std::size_t notificationRequests() const { return server->sentOf("getNotifications").size(); }

  static void seconds(double s) { Engine::get().stepSeconds(s, 0.25); }
  // The record of the version the quest runs (the quest's own record when it has one only).
  static Value runningRecord(const std::string& id) {
    const Value entry = config()["quests"]["achievements"][id];
    auto quest = versioned(id);
    if (!quest) return entry;
    for (std::size_t i = 1; i <= entry.len(); ++i) {
      if (entry[static_cast<int>(i)]["version"] == Value(quest->getVersion())) return entry[static_cast<int>(i)];
    }
    return Value();
  }
  // Every quest id of the set the engine runs but the one given: a save from just before it.
  static Value completedAllBut(const std::string& id) {
    Value completed = Value::table();
    if (const auto* all = config()["quests"]["achievements"].tablePtr()) {
      all->forEach([&](const Value& key, const Value&) {
        if (key.asString("") != id) completed.set(key, true);
      });
    }
    return completed;
  }
  // Every line of the dialogue box closed as a touch closes it, until the queue is empty.
  static void readDialogues() {
    auto& wrapper = *game().getTutorialWrapper();
    int closed = 0;
    for (double t = 0; t < 6; t += 0.25) {
      while (wrapper.isShowingDialog() && wrapper.getDialogBox()) {
        wrapper.getDialogBox()->onClose();
        ++closed;
        Engine::get().step(1.0 / 60);
      }
      if (closed && wrapper.getDialogQueue().empty()) break;
      seconds(0.25);
    }
  }
  // Does what the step waits for, as the player and the colony do it.
  static void meet(const Value& step) {
    auto& events = Events::instance();
    const std::string kind = step["id"].asString("");
    if (kind == "speech_popup") {
      readDialogues();
    } else if (kind == "wait_for_event") {
      const std::string event = step["event"].asString("");
      if (event == korvane::TutorialPopup::EVENT_CLOSED_TUTORIAL_POPUP) {
        // The popup's close control takes it off the popup stack and fires.
        auto& popups = *game().getPopupController();
        for (const auto& window : std::vector<ObjectPtr>(popups.getWindows())) {
          auto panel = std::dynamic_pointer_cast<nui::Panel>(window);
          if (panel && panel->find(Value("main_popup")).first) popups.remove(window);
        }
      }
      if (step["argument"].isNil()) {
        events.fire(event);
      } else {
        events.fire(event, step["argument"]);
      }
    } else if (kind == "touch_element") {
      events.fire("touch_slot", step["slot"]);
    } else if (kind == "building" || kind == "have_building") {
      auto buyer = game().getMapController()->getBuildingBuyer();
      for (int i = 0; i < step["count"].asNumber(1); ++i) {
        auto building = buyer->getBuildingFactory()->create(step["buildings"][1].asString(""));
        ASSERT_TRUE(building);
        events.fire(korvane::Building::EVENT_BUILDING_BUILT, Value(building));
      }
    } else if (kind != "dummy_task") {
      ADD_FAILURE() << "a step of a kind not played here: " << kind;
    }
  }

  // Plays the quest to its end as the player does: each level's steps met in turn, a level that
  // waits for the player claimed as the missions popup claims it. `each` sees every step about to
  // be met (level and step from 1). The player's claims are counted.
  int play(const std::string& id, const std::function<void(int level, int step, const Value& record)>& each = nullptr) {
    auto quest = quests().getQuest(id);
    EXPECT_TRUE(quest);
    if (!quest) return 0;
    int claims = 0;
    for (int turn = 0; turn < 120 && !quests().isQuestCompleted(id); ++turn) {
      if (quest->isClaimable()) {
        ++claims;
        quest->claim();
        seconds(0.5);
        continue;
      }
      const int level = quest->getCurrentLevelNumber();
      const Value task = runningRecord(id)["levels"][level]["task"];
      auto sequence = std::dynamic_pointer_cast<SequenceAchievementTask>(quest->getCurrentLevel()->getTask());
      const int index = sequence ? sequence->getCurrentIndex() : 1;
      const Value step = sequence ? task["tasks"][index] : task;
      if (each) each(level, index, step);
      meet(step);
      if (::testing::Test::HasFatalFailure()) return claims;
      seconds(0.5);
    }
    EXPECT_TRUE(quests().isQuestCompleted(id)) << id << " stands at level " << quest->getCurrentLevelNumber();
    return claims;
  }
};

// A quest of each set played to its end on a save from just before it, among them versioned
// quests run at their first and second versions, each with the steps, claim and reward of the
// version it runs: a quest with external ids is reported to both
// store game services under them, one without is warned about for each; every completion is
// timed for analytics under "v2_" and its id; the merchant's quest opens the ads; every step with
// tutorial settings asks the server for notifications as it ends, and those that hold saving
// back keep the game from saving. A load after it leaves a versioned quest unrestored at its
// newest version, written back fresh and still completed.
TEST_F(QuestSetsPlayTest, ACompletedQuestOfEachSetReachesTheGameServicesTheAdsAndTheServer) {
  struct Case {
    const char* what;
    int set;
    const char* quest;
    Value saved;       // the saved entry's version; nil for no entry
    int version;       // the version run, 0 for a quest of one record
    int steps;         // of its level
    bool selfClaimed;  // completed without the player's claim
    const char* tech;  // the reward's tech, if any
    bool externalIds;
  };
  const Case cases[] = {
      {"set 1, the first house under version 1", 1, "mission_house1", Value(1), 1, 9, false, "house_tech", true},
      {"set 1, the first house never saved: version 2", 1, "mission_house1", Value(), 2, 10, false, "house_tech", true},
      {"set 2, the first house under version 1", 2, "mission_house1", Value(1), 1, 9, false, "house_tech", true},
      {"the current set's first house", 3, "mission_house1", Value(), 0, 10, false, "house_tech", true},
      {"set 1, the merchant under version 1: no reward", 1, "mission_merchant", Value(1), 1, 1, true, nullptr, false},
      {"set 2, the merchant under version 1: no reward", 2, "mission_merchant", Value(1), 1, 1, true, nullptr, false},
      {"set 2, the merchant under version 2", 2, "mission_merchant", Value(2), 2, 2, false, "oxygen_generator_tech", false},
      {"the current set's merchant", 3, "mission_merchant", Value(), 0, 2, false, "oxygen_generator_tech", false},
  };
  const auto& ads = game().getAdsController();
  ASSERT_TRUE(ads);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Value versions = Value::record({{"questsVersion", c.set}});
    // The set's quest ids, from a load of it.
    ASSERT_TRUE(load(document(versions, true)));
    Value entries = Value::table();
    if (!c.saved.isNil()) entries.set(c.quest, Value::record({{"version", c.saved}, {"currentLevel", 1}}));
    ASSERT_TRUE(load(document(versions, true, engineRecord(entries, completedAllBut(c.quest)))));
    // As the login's load does: the ads read the completed quests of the save.
    ads->setup(sync().getData());
    const bool merchant = std::string(c.quest) == "mission_merchant";
    EXPECT_EQ(ads->isQuestCompleted(), !merchant) << "as the save's completed quests say";
    ASSERT_EQ(quests().getCurrentQuestIds(), std::vector<std::string>{c.quest});
    auto quest = quests().getQuest(c.quest);
    ASSERT_TRUE(quest);
    if (c.version) {
      ASSERT_TRUE(versioned(c.quest));
      EXPECT_EQ(versioned(c.quest)->getVersion(), c.version);
    }
    const Value steps = runningRecord(c.quest)["levels"][1]["task"]["tasks"];
    ASSERT_TRUE(steps.isTable());
    EXPECT_EQ(static_cast<int>(steps.len()), c.steps);
    auto& tech = *game().getPlayer()->getTechTree();
    if (c.tech) EXPECT_FALSE(tech.isUnlocked(c.tech));

    test::LogCapture logs;
    gameCenter->calls.clear();
    googlePlay->calls.clear();
    const std::size_t requestsBefore = notificationRequests();
    int tutorialSteps = 0;
    std::set<int> met;
    const int claims = play(c.quest, [&](int level, int index, const Value& step) {
      if (level != 1 || !met.insert(index).second) return;
      if (step["tutorial"].isTable()) ++tutorialSteps;
      EXPECT_EQ(sync().canSave(), !step["tutorial"]["disable_saving"].truthy()) << "step " << index;
    });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(quests().isQuestCompleted(c.quest));
    EXPECT_TRUE(sync().canSave()) << "saving is allowed again after the quest";
    EXPECT_EQ(claims, c.selfClaimed ? 0 : 1);
    if (c.tech) EXPECT_TRUE(tech.isUnlocked(c.tech)) << "the reward";
    EXPECT_GE(notificationRequests() - requestsBefore, static_cast<std::size_t>(tutorialSteps))
        << "at the end of each step with tutorial settings";

    const auto reported = callsOf(*gameCenter, "reportAchievementProgress");
    const auto unlocked = callsOf(*googlePlay, "unlockAchievement");
    const bool gcWarned = logs.contains(std::string("Achievement ") + c.quest + " does not have a external gamecenter ID assigned to it!",
                                        LogLevel::Warn);
    const bool gpWarned = logs.contains(std::string("Achievement ") + c.quest + " does not have a external google play ID assigned to it!",
                                        LogLevel::Warn);
    if (c.externalIds) {
      const std::string id = std::string(c.quest);
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0], (Args{Value("korvane.quest." + id), Value(100)}));
      ASSERT_EQ(unlocked.size(), 1u);
      EXPECT_EQ(unlocked[0], (Args{Value("korvane_quest_" + id)}));
    } else {
      EXPECT_TRUE(reported.empty());
      EXPECT_TRUE(unlocked.empty());
    }
    EXPECT_EQ(gcWarned, !c.externalIds);
    EXPECT_EQ(gpWarned, !c.externalIds);
    bool timed = false;
    for (const auto& line : logs.lines()) {
      if (line.logger == "kelmora.system.AnalyticsBridges" && line.message.find("analytics timing:") != std::string::npos &&
          line.message.find("QuestComplete") != std::string::npos &&
          line.message.find(std::string("v2_") + c.quest) != std::string::npos) {
        timed = true;
      }
    }
    EXPECT_TRUE(timed) << "the completion is timed for analytics";
    EXPECT_TRUE(ads->isQuestCompleted()) << "the merchant's quest opens the ads at once";

    // The next load: the completed quest is not restored, and a versioned one is written at its
    // newest version with fresh levels; it stays completed.
    sync().save();
    ASSERT_TRUE(load(stored()));
    EXPECT_TRUE(quests().isQuestCompleted(c.quest));
    EXPECT_TRUE(quests().getCurrentQuestIds().empty());
    const int newest = c.version ? static_cast<int>(config()["quests"]["achievements"][c.quest].len()) : 0;
    if (c.version) EXPECT_EQ(versioned(c.quest)->getVersion(), newest);
    sync().save();
    const Value written = stored()["achievements"];
    EXPECT_EQ(written["completedQuests"][c.quest], Value(true));
    const Value entry = written["quests"][c.quest];
    EXPECT_EQ(entry["version"], c.version ? Value(newest) : Value());
    EXPECT_EQ(entry["levels"][1]["claimed"], Value(false));
    EXPECT_EQ(entry["levels"][1]["task"]["tasks"][1]["complete"], Value(false)) << "its first step unstarted";
  }
}

// The versioned quests of the later chains played to their end on a save from just before them,
// at each version: the levels that version has, the levels it claims by itself (those without a
// reward), and the techs its rewards grant.
TEST_F(QuestSetsPlayTest, EachVersionOfALaterQuestPlaysItsOwnLevelsClaimsAndRewards) {
  struct Case {
    const char* what;
    int set;
    const char* quest;
    Value saved;  // the saved entry's version; nil for no entry
    int version;
    int levels;
    int claims;  // by the player
    std::vector<std::string> techs;
  };
  const Case cases[] = {
      {"set 1, the grains under version 1: the first level claims itself", 1, "mission_grains", Value(1), 1, 4, 3,
       {"titanium_smeltery_tech", "grain_farm_tech", "workshop_tech"}},
      {"set 1, the grains under version 2: it completes by itself", 1, "mission_grains", Value(), 2, 4, 2,
       {"titanium_smeltery_tech", "grain_farm_tech"}},
      {"set 1, the coffee house under version 1: one level", 1, "mission_coffee_house", Value(1), 1, 1, 1,
       {"mission_coffee_house_tech"}},
      {"set 2, the coffee house under version 2: two levels, the first claims itself", 2, "mission_coffee_house", Value(2), 2,
       2, 1, {"mission_coffee_house_tech"}},
      {"set 1, the butchery under version 1: no closing speech", 1, "missions_butchery", Value(1), 1, 1, 1,
       {"missions_butchery_tech"}},
      {"set 2, the beer under version 1", 2, "mission_beer", Value(1), 1, 3, 3, {"mission_beer_tech", "brewery_tech", "logistics_tech"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Value versions = Value::record({{"questsVersion", c.set}});
    ASSERT_TRUE(load(document(versions, true)));
    Value entries = Value::table();
    if (!c.saved.isNil()) entries.set(c.quest, Value::record({{"version", c.saved}, {"currentLevel", 1}}));
    ASSERT_TRUE(load(document(versions, true, engineRecord(entries, completedAllBut(c.quest)))));
    auto quest = versioned(c.quest);
    ASSERT_TRUE(quest);
    EXPECT_EQ(quest->getVersion(), c.version);
    EXPECT_EQ(static_cast<int>(quest->getLevels().size()), c.levels);
    // A version that asks for a tech instead of a quest is offered once the tech is had.
    const Value requirement = runningRecord(c.quest)["requirement"];
    auto& tech = *game().getPlayer()->getTechTree();
    if (requirement["id"] == Value("tech")) {
      EXPECT_TRUE(quests().getCurrentQuestIds().empty()) << "not offered before the tech";
      tech.unlock(requirement["tech"][1].asString(""));
      seconds(quests().getCheckQuestsTimer().value_or(5) + 1);
    }
    ASSERT_EQ(quests().getCurrentQuestIds(), std::vector<std::string>{c.quest});
    // A building step makes its building's tech had; the quests' own techs come only with rewards.
    for (const auto& t : c.techs) {
      if (t.find("mission") != std::string::npos) EXPECT_FALSE(tech.isUnlocked(t)) << t;
    }
    EXPECT_EQ(play(c.quest), c.claims);
    for (const auto& t : c.techs) EXPECT_TRUE(tech.isUnlocked(t)) << t;
  }
}

// A versioned quest is offered by the requirement of the version the save runs: the brewery's
// first version waits for the grains, its second for the station's supplies (set 1) or the
// fusion cells (set 2). Offered beside the shipyard in one refill, the shipyard comes first by its
// higher priority.
TEST_F(QuestSetsTest, AVersionedQuestIsOfferedByTheRequirementOfTheVersionItRuns) {
  struct Case {
    const char* what;
    int set;
    Value saved;        // the brewery's saved version; nil for no entry
    const char* after;  // the quest completed last, with all it waits for
    bool offered;
  };
  const Case cases[] = {
      {"set 2, version 1 after the grains", 2, Value(1), "mission_grains", true},
      {"set 2, version 2 after the grains", 2, Value(2), "mission_grains", false},
      {"set 2, never saved, after the grains", 2, Value(), "mission_grains", false},
      {"set 2, version 2 after the fusion cells", 2, Value(2), "mission_fusion_cells", true},
      {"set 1, version 1 after the grains", 1, Value(1), "mission_grains", true},
      {"set 1, version 2 after the grains", 1, Value(2), "mission_grains", false},
      {"set 1, version 2 after the station's supplies", 1, Value(2), "mission_food_and_cells", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Value versions = Value::record({{"questsVersion", c.set}});
    ASSERT_TRUE(load(document(versions, true)));
    // The quest and every quest it waits for, through the newest versions' requirements.
    const Value all = config()["quests"]["achievements"];
    Value completed = Value::table();
    std::vector<std::string> open = {c.after};
    while (!open.empty()) {
      const std::string id = open.back();
      open.pop_back();
      if (completed[id].truthy()) continue;
      completed.set(id, true);
      Value record = all[id];
      if (record[1].isTable()) record = record[static_cast<int>(record.len())];
      const Value waits = record["requirement"]["quests"];
      for (std::size_t i = 1; i <= waits.len(); ++i) open.push_back(waits[static_cast<int>(i)].asString(""));
    }
    ASSERT_TRUE(completed["mission_new_home"].truthy());
    ASSERT_FALSE(completed["mission_beer"].truthy());
    Value entries = Value::table();
    if (!c.saved.isNil()) entries.set("mission_beer", Value::record({{"version", c.saved}, {"currentLevel", 1}}));
    ASSERT_TRUE(load(document(versions, true, engineRecord(entries, completed))));
    const auto& current = quests().getCurrentQuestIds();
    const auto beer = std::find(current.begin(), current.end(), "mission_beer");
    EXPECT_EQ(beer != current.end(), c.offered) << ::testing::PrintToString(current);
    const auto shipyard = std::find(current.begin(), current.end(), "mission_shipyard");
    if (beer != current.end() && shipyard != current.end()) EXPECT_LT(shipyard, beer) << "by priority";
    if (std::string(c.after) == "mission_grains") EXPECT_NE(shipyard, current.end()) << "the shipyard waits for the grains";
  }
}

// Version 1 of the aliens' quest counts the blasters in stock once its speech has ended: a stock
// of 30 is done at once, a smaller one waits for what production brings. Version 2 only speaks.
TEST_F(QuestSetsPlayTest, TheAliensFirstVersionWaitsForThirtyBlastersInStock) {
  struct Case {
    const char* what;
    int set;
    Value saved;
    double stock;       // blasters in stock when the speech ends
    bool doneAtSpeech;  // the level waits for its claim right after the speech
  };
  const Case cases[] = {
      {"set 1, version 1, thirty in stock", 1, Value(1), 30, true},
      {"set 1, version 1, ten in stock", 1, Value(1), 10, false},
      {"set 2, version 1, ten in stock", 2, Value(1), 10, false},
      {"set 2, version 2, none in stock", 2, Value(2), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Value versions = Value::record({{"questsVersion", c.set}});
    ASSERT_TRUE(load(document(versions, true)));
    ASSERT_TRUE(load(document(versions, true,
                              engineRecord(Value::record({{"mission_aliens", Value::record({{"version", c.saved}, {"currentLevel", 1}})}}),
                                           completedAllBut("mission_aliens")))));
    auto quest = versioned("mission_aliens");
    ASSERT_TRUE(quest);
    ASSERT_EQ(quest->getVersion(), c.saved.asInt());
    // The colony stores in a main warehouse; the hive the quest waits for is found.
    auto buyer = game().getMapController()->getBuildingBuyer();
    auto warehouse = buyer->getBuildingFactory()->create("main_warehouse");
    ASSERT_TRUE(warehouse);
    game().addMapObject(warehouse, MapPair{-21, 184});
    ASSERT_TRUE(game().getMainWarehouse());
    auto& ledger = *game().getPlayer()->getEconomy();
    if (c.stock > 0) ledger.addMaterials(Value::record({{"blaster", c.stock}}));
    ASSERT_EQ(ledger.getNumItems("blaster"), c.stock);
    game().getPlayer()->getTechTree()->discoveredVisible("small_hive");
    seconds(quests().getCheckQuestsTimer().value_or(5) + 1);
    ASSERT_EQ(quests().getCurrentQuestIds(), std::vector<std::string>{"mission_aliens"});
    readDialogues();
    seconds(0.5);
    EXPECT_EQ(quest->isClaimable(), c.doneAtSpeech);
    if (c.doneAtSpeech) continue;
    // Production brings the rest.
    ledger.addMaterials(Value::record({{"blaster", 30 - c.stock - 1}}));
    Events::instance().fire(korvane::ProductionBuilding::EVENT_ITEM_PRODUCED, Value("blaster"));
    seconds(0.5);
    EXPECT_FALSE(quest->isClaimable()) << "one short";
    ledger.addMaterials(Value::record({{"blaster", 1}}));
    Events::instance().fire(korvane::ProductionBuilding::EVENT_ITEM_PRODUCED, Value("blaster"));
    seconds(0.5);
    EXPECT_TRUE(quest->isClaimable());
  }
}

// The daily login reward of an earlier set's save, as the login's load offers it: only once the
// shipyard stands.
TEST_F(QuestSetsPlayTest, AnEarlierSetsSaveIsOfferedTheDailyRewardOnlyWithTheShipyardBuilt) {
  const double day = 1'700'000'000;
  for (int set : {1, 2}) {
    for (bool shipyard : {false, true}) {
      SCOPED_TRACE("set " + std::to_string(set) + (shipyard ? ", the shipyard built" : ", no shipyard"));
      Value d = document(Value::record({{"questsVersion", set}}), true);
      if (shipyard) d["gameController"]["player"].set("permanentTriggers", Value::record({{"shipyard_built", true}}));
      ASSERT_TRUE(load(d));
      ASSERT_EQ(chosenSet(), set);
      auto& popups = *game().getPopupController();
      for (const auto& window : std::vector<ObjectPtr>(popups.getWindows())) popups.remove(window);
      // Yesterday's reward taken; the server's time is today's.
      game().getPlayer()->setDailyReward(2, day);
      sync()._giveDailyReward();
      server->deliver("currentTime", Value::record({{"date_ts", day + 86400}}));
      Engine::get().step(1.0 / 60);
      std::shared_ptr<korvane::DailyRewardPopup> offered;
      for (const auto& window : popups.getWindows()) {
        if (auto p = std::dynamic_pointer_cast<korvane::DailyRewardPopup>(window)) offered = p;
      }
      EXPECT_EQ(static_cast<bool>(offered), shipyard);
      if (offered) EXPECT_EQ(offered->getDay(), 3);
    }
  }
}

}  // namespace
