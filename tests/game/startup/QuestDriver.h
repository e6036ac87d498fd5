#pragma once
// A headless play-through of the current quest set on the whole game: the bundled colony map, the
// game controller with its player, tech tree and ledger, the UI root with its dialogue box and
// popups, the real quest engine on the game's factories and the bundle's current set, and the save
// document written and read back through the sync controller.
//
// The driver plays the current step of a quest from its record: a speech step is read through
// line by line in the dialogue box, a building is constructed as a real construction site that
// finishes, a touch goes to its slot, and an event step gets its event with the argument the
// record names. An event whose gate belongs to some game code (the selection, a screen, a popup)
// can be given a handler of its own (`on`), which then meets it through that code instead.
// `play(quest)` repeats that until the quest is completed, claiming each level that waits for the
// player.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/colony/BundledColonyTest.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"
#include "game/core/config/ConfigFiles.h"
#include "game/quests/GameFactories.h"
#include "game/root/GameController.h"
#include "game/root/GameTestSupport.h"
#include "game/root/SyncController.h"
#include "game/startup/main.h"
#include "game/ui/DialogTestSupport.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {

using Shell = DialogTestOn<GameTest>;

struct QuestDriver : BundledColonyOn<Shell> {
  using Handler = std::function<void(const kelmora::Value& step)>;

  kelmora::test::TempFolder folder;
  std::set<std::string> classesBefore;
  // Event name -> how the driver meets a step waiting for it.
  std::map<std::string, Handler> handlers;
  // The current set as the bundle holds it, texts registered.
  kelmora::Value set;
  std::string shipName = "Korvane Pioneer";

  void SetUp() override {
    kelmora::Engine::resetForTest();
    kelmora::Clocks::setWall(wall);
    BundledColonyOn<Shell>::SetUp();
    if (IsSkipped()) return;
    Shell::SetUp();
    if (IsSkipped()) return;
    auto& config = kelmora::config();
    config["game"].set("documents_path", folder.path() + "/documents");
    std::filesystem::create_directories(folder.path() + "/documents");
    set = configfiles::registerTexts(kelmora::FileHandler::instance().readJsonFile(
        kelmora::test::sourceBundle() + "/config/quests/quests_release.json", kelmora::FileHandler::PATH_TYPE::Absolute));
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) classesBefore.insert(name);
    registerGameClasses(classes);
    auto& engine = quests();
    engine.setTaskFactory(std::make_shared<AchievementTaskFactory>());
    engine.setRewardFactory(std::make_shared<AchievementRewardFactory>());
    engine.setRequirementFactory(std::make_shared<AchievementRequirementFactory>());
    player()->setup();
    online();
    defaultHandlers();
  }
  void TearDown() override {
    quests().stop();
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) {
      if (!classesBefore.count(name)) classes.remove(name);
    }
    BundledColonyOn<Shell>::TearDown();
    Shell::TearDown();
  }

  static kelmora::AchievementService& quests() { return kelmora::AchievementService::instance(); }
  SyncController& sync() { return *game().getSyncController(); }
  kelmora::Value questRecord(const std::string& id) const { return set["achievements"][id]; }

  // --- the save ---------------------------------------------------------------------------------
  // A save of the current set from after the quests named: those completed, the player's
  // triggers and the HUD flags set; the colony's map objects are the live ones, saved with it.
  void startAfter(const std::vector<std::string>& completed, const std::vector<std::string>& triggers,
                  const kelmora::Value& uiState) {
    // The bundle's save of a new game, on this bundled map: its mine spots and hives.
    kelmora::Value document = kelmora::FileHandler::instance().readJsonFile(
        kelmora::test::sourceBundle() + "/default/user_data.json", kelmora::FileHandler::PATH_TYPE::Absolute);
    ASSERT_TRUE(document.isTable()) << "the bundle holds a new game's save";
    kelmora::Value completedSet = kelmora::Value::table();
    for (const auto& id : completed) completedSet.set(id, true);
    kelmora::Value set = kelmora::Value::table();
    for (const auto& name : triggers) set.set(name, true);
    document["gameController"]["player"].set("permanentTriggers", set);
    document["gameController"].set("uiState", uiState);
    document.set("achievements", kelmora::Value::record({{"__id", "class kelmora.events.AchievementService"}, {"completedQuests", completedSet}}));
    store(document);
    sync()._lockReload = true;
    reload();
  }
  static kelmora::Value stored() {
    auto& files = kelmora::FileHandler::instance();
    auto text = files.readFile("user_data.json", kelmora::FileHandler::PATH_TYPE::Documents, kelmora::FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : kelmora::Value();
  }
  static void store(const kelmora::Value& document) {
    kelmora::FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(document),
                                               kelmora::FileHandler::PATH_TYPE::Documents, kelmora::FileHandler::ARGS::Base64);
  }
  // A save now, then a full load of it as the sync controller makes one.
  void saveAndReload() {
    sync().save();
    reload();
  }
  void reload() {
    game().clearMap();
    ASSERT_TRUE(sync().load());
    tick();
  }

  // --- the quests ---------------------------------------------------------------------------------
  kelmora::AchievementPtr quest(const std::string& id) const { return quests().getQuest(id); }
  bool isCurrent(const std::string& id) const {
    const auto& ids = quests().getCurrentQuestIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  bool isCompleted(const std::string& id) const { return quests().isQuestCompleted(id); }
  // The current level's sequence of a quest; none when the level's task is no sequence.
  kelmora::SequenceAchievementTask* sequence(const std::string& id) const {
    auto q = quest(id);
    auto level = q ? q->getCurrentLevel() : nullptr;
    return level ? dynamic_cast<kelmora::SequenceAchievementTask*>(level->getTask().get()) : nullptr;
  }
  // The 1-based step the quest's sequence stands at; 0 when it has none.
  int stepOf(const std::string& id) const {
    auto* s = sequence(id);
    return s ? s->getCurrentIndex() : 0;
  }
  kelmora::Value stepRecord(const std::string& id, int step) const {
    auto q = quest(id);
    const int level = q ? q->getCurrentLevelNumber() : 1;
    return questRecord(id)["levels"][level]["task"]["tasks"][step];
  }
  std::pair<double, double> progress(const std::string& id) const { return quest(id)->getCurrentLevel()->getProgress(); }

  // A frame of play: the engine's timers and the dialogue queue move on, and an event that the
  // game would fire in the frame lets a sequence pass on from a step that was done at its start.
  void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      kelmora::Engine::get().step(1.0 / 60);
      kelmora::Events::instance().fire("update_frame");
    }
  }

  // The dialogue box shows each queued line in turn; each is closed as a touch would close it.
  void readDialogues() {
    for (int guard = 0; guard < 400; ++guard) {
      queue().update(1);
      if (!queue().isShowingDialog()) {
        if (queue().getDialogQueue().empty()) return;
        continue;
      }
      box().onClose();
    }
    ADD_FAILURE() << "the dialogues never ended";
  }

  // A real construction of the id: its site put on a free cell of the explored ground, finished
  // as its workers would finish it.
  std::shared_ptr<Building> construct(const std::string& id) {
    auto made = std::dynamic_pointer_cast<colony::Foundation>(colony::BuildingFactory().createFoundation(id));
    EXPECT_TRUE(made) << "no construction site for " << id;
    if (!made) return nullptr;
    auto cell = freeCellFor(*made);
    EXPECT_TRUE(cell) << "no room for " << id;
    if (!cell) return nullptr;
    game().addMapObject(made, *cell);
    made->setConstructionNumber(1);
    made->initializeFoundation();
    auto building = made->finish(true);
    EXPECT_TRUE(building) << id << " was not finished";
    tick();
    return building;
  }
  std::optional<MapPair> freeCellFor(kelmora::MapObject& object) {
    for (int r = 0; r < 40; ++r) {
      for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          MapPair cell{centre.x + dx * 2, centre.y + dy * 2};
          if (map->canPlaceObject(object, cell)) return cell;
        }
      }
    }
    return std::nullopt;
  }
  std::shared_ptr<kelmora::MapObject> objectById(const std::string& id) { return game().getMapObjectById(kelmora::Value(id)); }

  // The current step of the quest, met once.
  void act(const std::string& id) {
    const int index = stepOf(id);
    const kelmora::Value step = sequence(id) ? stepRecord(id, index) : questRecord(id)["levels"][quest(id)->getCurrentLevelNumber()]["task"];
    const std::string kind = step["id"].asString("");
    auto& events = kelmora::Events::instance();
    if (kind == "speech_popup") {
      readDialogues();
    } else if (kind == "building") {
      const double count = step["count"].asNumber(1);
      for (int i = 0; i < count; ++i) construct(step["buildings"][1].asString());
    } else if (kind == "touch_element") {
      events.fire("touch_slot", step["slot"]);
    } else if (kind == "wait_for_event") {
      const std::string event = step["event"].asString("");
      if (auto it = handlers.find(event); it != handlers.end()) {
        it->second(step);
      } else if (step["argument"].isNil()) {
        events.fire(event);
      } else {
        events.fire(event, step["argument"]);
      }
    } else if (kind == "watch_cutscene") {
      events.fire("cutscene_ended");
    } else if (kind == "group") {
      for (std::size_t i = 1; i <= step["tasks"].len(); ++i) {
        const kelmora::Value member = step["tasks"][static_cast<int>(i)];
        if (member["id"] == kelmora::Value("build_roads")) events.fire("build_road", roadOf(member["count"].asNumber(1)));
      }
    } else if (auto it = handlers.find(kind); it != handlers.end()) {
      it->second(step);
    }
    tick();
  }
  static kelmora::Value roadOf(double cells) {
    kelmora::Value path = kelmora::Value::table();
    for (int i = 0; i < cells; ++i) path.append(kelmora::Value::list({i, 0}));
    return path;
  }

  // Acts until the quest is completed, claiming each level that waits for the player; `each`
  // looks at the quest before every act, with the step about to be met.
  void play(const std::string& id, const std::function<void(int step)>& each = nullptr) {
    ASSERT_TRUE(isCurrent(id)) << id << " is not current";
    for (int guard = 0; guard < 200 && !isCompleted(id); ++guard) {
      auto level = quest(id)->getCurrentLevel();
      if (level->isClaimable()) {
        quest(id)->claim();
        tick();
        continue;
      }
      if (each) each(stepOf(id));
      act(id);
    }
    ASSERT_TRUE(isCompleted(id)) << id << " was not completed; it stands at step " << stepOf(id);
  }

  void defaultHandlers() {
    // A map object chosen as the player's touch chooses it, through the colony's selector.
    handlers["selected_building"] = [this](const kelmora::Value& step) {
      auto object = objectById(step["argument"].asString(""));
      ASSERT_TRUE(object) << "nothing to select for " << step["argument"].toString();
      game().getMapController()->getBuildingSelector()->select(object);
    };
  }
};

}  // namespace korvane::test
