// The save's choice of quest set: which set a save runs, what is written back, and that a load
// builds its quests from the chosen set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "game/CoreClasses.h"
#include "game/GameTestSupport.h"
#include "game/SyncController.h"
#include "game/dailygoals/GameVersioningWrapper.h"
#include "game/map/ColonyClasses.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::FileHandler;

// A file that cannot be opened gives an empty string, not an error.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two sets told apart by their settings and their one quest, whose task waits for ever (this
// binary knows only the framework's task kinds).
Value questSet(int maxQuests, const std::string& quest) {
  Value task = Value::record({{"id", "wait_for_event"}, {"event", "never_fired"}});
  Value level = Value::record({{"task", task}});
  return Value::record({{"max_quests", maxQuests},
                        {"achievements", Value::record({{quest, Value::record({{"levels", Value::list({level})}})}})}});
}

// Builds a small bundle in a temporary folder and puts a different quest set in each of two
// places: the start-up set in the configuration (7 quests at most) and the current set in a bundle
// file (11). The value of max_quests therefore tells which set a save ended up with.
struct QuestSetChoiceTest : GameTest {
  kelmora::test::TempFolder root;
  std::set<std::string> classesBefore;
  Value startupSet = questSet(7, "startup_quest");

  QuestSetChoiceTest() {
    kelmora::Engine::resetForTest();
    kelmora::Clocks::setWall(wall);
    config()["game"].set("documents_path", root.path() + "/documents");
    // Without the variable the path is relative, so the tests then have to run from the folder
    // that holds "build".
    const char* binary = std::getenv("KEL_BINARY_DIR");
    // The bundle's default save without its map objects (they need the shipped map).
    const std::string bundle = std::string(binary ? binary : "build") + "/resources/Bundle/";
    Value defaultSave = kelmora::json::decode(readText(bundle + "default/user_data.json"));
    defaultSave["gameController"].set("mapObjects", Value());
    std::filesystem::create_directories(root.path() + "/bundle/default");
    std::ofstream(root.path() + "/bundle/default/user_data.json") << kelmora::json::encode(defaultSave);
    writeCurrentSet(kelmora::json::encode(questSet(11, "current_quest")));
    config()["game"].set("bundle_path", root.path() + "/bundle/");
    config()["game"].set("default_path", "default/");
    config().set("data", Value::record({{"user_data", "user_data.json"}}));
    config().set("quests", startupSet);
    auto& classes = kelmora::ClassRegistry::global();
    // The names have to be collected before the registrations below. Taken later, they would
    // include the game's classes, and the destructor would leave those in the global registry.
    for (const auto& name : classes.names()) classesBefore.insert(name);
    registerCoreClasses(classes);
    registerColonyClasses(classes);
    colony();
  }
  // The class registry is shared by the whole process, so only the names this fixture added are
  // taken out again.
  ~QuestSetChoiceTest() override {
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) {
      if (!classesBefore.count(name)) classes.remove(name);
    }
  }
  // Replaces the file's earlier content, which lets a test swap the current set after the
  // constructor has written a readable one.
  void writeCurrentSet(const std::string& text) {
    std::filesystem::create_directories(root.path() + "/bundle/config/quests");
    std::ofstream(root.path() + "/bundle/config/quests/quests_release.json") << text;
  }
  GameVersioningWrapper& versions() { return *game().getGameVersioningWrapper(); }
  SyncController& sync() { return *game().getSyncController(); }
  // Reads with the same Base64 option that store writes with; the two must match. An empty value
  // means that there is no saved file yet.
  static Value stored() {
    auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : Value();
  }
  static void store(const Value& document) {
    FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(document), FileHandler::PATH_TYPE::Documents,
                                      FileHandler::ARGS::Base64);
  }
  // The map is cleared first because one test loads several times into the same game. A failed
  // assertion here leaves only this helper, and the calling test runs on.
  void load() {
    game().clearMap();
    ASSERT_TRUE(sync().load());
  }
};

TEST_F(QuestSetChoiceTest, ASaveRunsTheSetOfItsVersionAndANewPlayersSaveTheCurrentOne) {
  struct Case {
    const char* what;
    Value colony;
    Value version;  // written back
    bool current;
  };
  // The presence of "campaign" separates an existing player's save from a new one; an empty table
  // is enough.
  auto saved = [](Value versions, bool campaign) {
    Value colony = Value::record({{"gameVersioningWrapper", versions}});
    if (campaign) colony.set("campaign", Value::table());
    return colony;
  };
  // Without a campaign the saved version is overruled: 1 becomes 3 and the current set runs. With
  // a campaign the version is written back as it was, even when it is absent or unknown, and only
  // version 3 selects the current set.
  const Case cases[] = {
      {"a new player's save, whatever it holds", saved(Value::record({{"questsVersion", 1}}), false), Value(3), true},
      {"a new player's save without versions", Value::table(), Value(3), true},
      {"a current-set save", saved(Value::record({{"questsVersion", 3}}), true), Value(3), true},
      {"a save without versions", saved(Value(), true), Value(), false},
      {"a first-set save", saved(Value::record({{"questsVersion", 1}}), true), Value(1), false},
      {"a version no set has", saved(Value::record({{"questsVersion", 4}}), true), Value(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same wrapper takes all rows in turn, so the fourth row also checks that the start-up set
    // comes back after three rows that had replaced it in the configuration.
    versions().setData(Value::record({{"gameController", c.colony}}));
    EXPECT_EQ(versions().serialize()["questsVersion"], c.version);
    EXPECT_EQ(config()["quests"]["max_quests"], Value(c.current ? 11 : 7));
    if (!c.current) {
      EXPECT_EQ(config()["quests"], startupSet) << "the very start-up set";
    }
  }
}

// This record has no campaign, so its quest version would be set to 3, yet the fusion cell version
// has to stay at the saved 2.
TEST_F(QuestSetChoiceTest, TheFusionCellVersionIsWrittenBackAsSaved) {
  versions().setData(Value::record({{"gameController", Value::record({{"gameVersioningWrapper",
                                                                        Value::record({{"fusionCellVersion", 2}})}})}}));
  EXPECT_EQ(versions().serialize()["fusionCellVersion"], Value(2));
  EXPECT_EQ(versions().getFusionCellsInput()["photon_capacitor"], Value(1));
}

TEST_F(QuestSetChoiceTest, EveryLoadBuildsTheQuestsOfTheSetItsSaveChose) {
  auto& quests = kelmora::AchievementService::instance();
  sync()._lockReload = true;
  // The default save is a new player's: the current set, saved as version 3.
  load();
  EXPECT_EQ(quests.getMaxQuests(), 11);
  EXPECT_TRUE(quests.getQuest("current_quest"));
  EXPECT_FALSE(quests.getQuest("startup_quest"));
  EXPECT_EQ(quests.getCurrentQuestIds(), std::vector<std::string>{"current_quest"});
  sync().save();
  Value document = stored();
  // Once the campaign is in the file, the next load goes by the saved version and no longer treats
  // the player as new.
  ASSERT_TRUE(document["gameController"]["campaign"].isTable()) << "every save the game writes is no new player's";
  EXPECT_EQ(document["gameController"]["gameVersioningWrapper"]["questsVersion"], Value(3));
  EXPECT_TRUE(document["achievements"].isTable());

  // Read back, it stays on the current set.
  load();
  EXPECT_TRUE(quests.getQuest("current_quest"));
  EXPECT_EQ(quests.getCurrentQuestIds(), std::vector<std::string>{"current_quest"});

  // A save of the first set in the same run: nothing of the last load carries over.
  document["gameController"]["gameVersioningWrapper"].set("questsVersion", 1);
  // The document is the one just saved with only its version changed, so it still has a campaign
  // and still lists progress for the current set's quest.
  store(document);
  load();
  // The achievement service is a single shared instance, so the limit of 11 and the quest of the
  // previous load would show up here if the load did not replace them.
  EXPECT_EQ(quests.getMaxQuests(), 7);
  EXPECT_FALSE(quests.getQuest("current_quest"));
  EXPECT_EQ(quests.getCurrentQuestIds(), std::vector<std::string>{"startup_quest"})
      << "the saved current quest is no quest of this set";
}

TEST_F(QuestSetChoiceTest, AnUnreadableCurrentSetIsLoggedAndTheStartUpSetRuns) {
  // The broken text is in place before setData, which reads the file when it picks the set.
  writeCurrentSet("{not json");
  kelmora::test::LogCapture logs;
  versions().setData(Value::record({{"gameController", Value::table()}}));
  EXPECT_TRUE(logs.containsFrom("korvane.ui.hud.GameVersioningWrapper", "cannot be read"));
  EXPECT_EQ(config()["quests"], startupSet);
  // Keeping version 3 means that a later load of this save asks for the current set again,
  // although this run fell back to the start-up set.
  EXPECT_EQ(versions().serialize()["questsVersion"], Value(3)) << "still a save of the current set";
}

}  // namespace
}  // namespace korvane::test
