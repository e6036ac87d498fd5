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
// player. `complete(quest)` does the same with the claims made through the quest, for runs that
// look past a quest rather than at it; `playStep(step)` meets one step record as the player would,
// with a building reported as finished (`build`) where no site is wanted.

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
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/ui/popups/TutorialPopup.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/ui/nui/panels/Panel.h"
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
#include "game/colony/special/CollectablesPack.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/core/config/CampaignLevels.h"
#include "game/space/CampaignMission.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/ShipDesigner.h"
#include "game/ui/popups/ShipNamingPopup.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/QuestsPopup.h"
#include "game/ui/popups/DailygoalsPopup.h"
#include "game/ui/popups/adapters/QuestsPopupAdapter.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/space/SpaceMap.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/foundation/tools/TextEntryController.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {

// The quests announced as new ("new_quest"), in order, with the place each took.
struct Announcements : kelmora::EventHandler {
  struct Entry {
    std::string quest;
    int slot;
  };
  std::vector<Entry> entries;
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    if (event != kelmora::AchievementService::EVENTS::NewQuest || args.empty()) return;
    auto quest = std::dynamic_pointer_cast<kelmora::Achievement>(args[0].asObject());
    if (!quest) return;
    const auto& current = kelmora::AchievementService::instance().getCurrentQuestIds();
    auto it = std::find(current.begin(), current.end(), quest->getId());
    entries.push_back({quest->getId(), it == current.end() ? -1 : static_cast<int>(it - current.begin())});
  }
};

using Shell = DialogTestOn<GameTest>;

struct QuestDriver : BundledColonyOn<Shell> {
  using Handler = std::function<void(const kelmora::Value& step)>;

  kelmora::test::TempFolder folder;
  // The server side of the sync controller's connection, which records what the game sent.
  std::shared_ptr<kelmora::ScriptedSocketClient> server;
  std::set<std::string> classesBefore;
  // Event name (or task kind) -> how the driver meets a step waiting for it.
  std::map<std::string, Handler> handlers;
  // Building id -> how the game places its construction site, when the game places it itself.
  std::map<std::string, std::function<void()>> builders;
  std::string shipName = "Korvane Pioneer";
  // Parts whose drop the driver announces as the designer would instead of dragging them.
  std::set<std::string> announcedDrops;
  // Buildings whose completion the driver reports (`build`) instead of constructing a site: the
  // mines and pumps that stand on deposits of the explored ground.
  std::set<std::string> reportedBuildings;
  // Quests whose levels the driver claims through the quest itself instead of the missions popup.
  std::set<std::string> engineClaims;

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
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) classesBefore.insert(name);
    registerGameClasses(classes);
    auto& engine = quests();
    engine.setTaskFactory(std::make_shared<AchievementTaskFactory>());
    engine.setRewardFactory(std::make_shared<AchievementRewardFactory>());
    engine.setRequirementFactory(std::make_shared<AchievementRequirementFactory>());
    player()->setup();
    server = online();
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
  // The record of a quest in the set that the last load chose.
  static kelmora::Value questRecord(const std::string& id) { return kelmora::config()["quests"]["achievements"][id]; }

  // --- the save ---------------------------------------------------------------------------------
  // A save of the current set from after the quests named: those completed, the player's
  // triggers and the HUD flags set (the new game's own without `uiState`); the colony's map
  // objects are the live ones, saved with it.
  void startAfter(const std::vector<std::string>& completed, const std::vector<std::string>& triggers,
                  const kelmora::Value& uiState) {
    // The bundle's save of a new game, on this bundled map: its mine spots and hives.
    kelmora::Value document = kelmora::FileHandler::instance().readJsonFile(
        kelmora::test::sourceBundle() + "/default/user_data.json", kelmora::FileHandler::PATH_TYPE::Absolute);
    ASSERT_TRUE(document.isTable()) << "the bundle holds a new game's save";
    kelmora::Value completedSet = kelmora::Value::table();
    for (const auto& id : completed) completedSet.set(id, true);
    kelmora::Value triggerSet = kelmora::Value::table();
    for (const auto& name : triggers) triggerSet.set(name, true);
    document["gameController"]["player"].set("permanentTriggers", triggerSet);
    if (!uiState.isNil()) document["gameController"].set("uiState", uiState);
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
  // As a login's load makes it: the loops stopped, the map cleared, the document read, the
  // loops started again.
  void reload() {
    game().stopUpdates();
    game().clearMap();
    ASSERT_TRUE(sync().load());
    game().startUpdates();
    game().updateUI();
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
  // When none has shown yet, the lines that a step starting now queues are waited for, `within`
  // seconds of play at most. Returns how many lines were closed.
  int readDialogues(double within = 0) {
    int closed = 0;
    double waited = 0;
    for (int guard = 0; guard < 400; ++guard) {
      queue().update(1);
      if (queue().isShowingDialog()) {
        box().onClose();
        ++closed;
        continue;
      }
      if (!queue().getDialogQueue().empty()) continue;
      if (closed || waited >= within) return closed;
      seconds(0.25);
      waited += 0.25;
    }
    std::string left;
    for (const auto& e : queue().getDialogQueue()) left += kelmora::json::encode(e).substr(0, 300) + "\n";
    ADD_FAILURE() << "the dialogues never ended: " << left;
    return closed;
  }
  static void seconds(double s) { kelmora::Engine::get().stepSeconds(s, 0.25); }

  // A real construction of the id: its site put on a free cell of the explored ground, finished
  // as its workers would finish it.
  std::shared_ptr<colony::Foundation> siteOf(const std::string& id) {
    for (const auto& object : game().getMapObjects()) {
      auto site = std::dynamic_pointer_cast<colony::Foundation>(object);
      if (site && site->getId() == kelmora::Value(id)) return site;
    }
    return nullptr;
  }
  std::shared_ptr<Building> construct(const std::string& id) {
    // A site the game places itself (an extension, the port on the wreck) is the one finished.
    auto site = siteOf(id);
    if (!site) {
      if (auto it = builders.find(id); it != builders.end()) {
        it->second();
        site = siteOf(id);
        EXPECT_TRUE(site) << "the game placed no site of " << id;
        if (!site) return nullptr;
      }
    }
    if (site) {
      auto building = site->finish(true);
      EXPECT_TRUE(building) << id << " was not finished";
      tick();
      return building;
    }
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
  void finishBuilding(const std::string& id) {
    if (reportedBuildings.count(id)) {
      build(id);
      tick();
    } else {
      construct(id);
    }
  }
  // The wreck's spot, where the game itself places the port and its extensions later on, is kept
  // free as a player keeps it.
  static bool nearThePortsSpot(MapPair cell) {
    const kelmora::Value spot = kelmora::config()["buildings"]["shipyard"]["position"];
    if (!spot[1].isNumber() || !spot[2].isNumber()) return false;
    return std::abs(cell.x - spot[1].asNumber()) < 16 && std::abs(cell.y - spot[2].asNumber()) < 16;
  }
  std::optional<MapPair> freeCellFor(kelmora::MapObject& object) {
    for (int r = 0; r < 40; ++r) {
      for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          MapPair cell{centre.x + dx * 2, centre.y + dy * 2};
          if (nearThePortsSpot(cell)) continue;
          if (map->canPlaceObject(object, cell)) return cell;
        }
      }
    }
    return std::nullopt;
  }
  std::shared_ptr<kelmora::MapObject> objectById(const std::string& id) { return game().getMapObjectById(kelmora::Value(id)); }

  // The record of the step the quest's current level runs now (a level's own task when it is no
  // sequence); nothing when the level's task is done.
  kelmora::Value currentStep(const std::string& id) const {
    auto q = quest(id);
    auto level = q ? q->getCurrentLevel() : nullptr;
    if (!level || level->isDone()) return {};
    const kelmora::Value task = questRecord(id)["levels"][q->getCurrentLevelNumber()]["task"];
    return sequence(id) ? task["tasks"][stepOf(id)] : task;
  }

  // The current step of the quest, met once.
  void act(const std::string& id) {
    const kelmora::Value step = currentStep(id);
    // The play loop comes back at once to a speech step whose lines have not shown yet.
    if (!step.isNil()) EXPECT_TRUE(playStep(step, 0)) << id << " waits on a step the driver cannot play: " << step["id"].toString();
    tick();
  }

  // Does what the step record waits for, as the player and the game would; false for a step kind
  // this driver cannot play. A speech step waits `dialogueWait` seconds for its first line.
  bool playStep(const kelmora::Value& step, double dialogueWait = 1) {
    const std::string kind = step["id"].asString("");
    auto& events = kelmora::Events::instance();
    if (kind == "speech_popup") {
      readDialogues(dialogueWait);
    } else if (kind == "building") {
      const double count = step["count"].asNumber(1);
      for (int i = 0; i < count; ++i) finishBuilding(step["buildings"][1].asString());
    } else if (kind == "have_building") {
      // The buildings that already stand count.
      const std::string id = step["buildings"][1].asString("");
      for (int i = static_cast<int>(ledger().getNumCurrentBuildings(id)); i < step["count"].asNumber(1); ++i) finishBuilding(id);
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
      watchCutscene();
    } else if (kind == "group") {
      for (std::size_t i = 1; i <= step["tasks"].len(); ++i) {
        const kelmora::Value member = step["tasks"][static_cast<int>(i)];
        if (member["id"] == kelmora::Value("build_roads")) {
          events.fire("build_road", roadOf(member["count"].asNumber(1)));
        } else if (!playStep(member, dialogueWait)) {
          return false;
        }
      }
    } else if (auto it = handlers.find(kind); it != handlers.end()) {
      it->second(step);
    } else if (kind == "unlock_tech" || kind == "dummy_task") {
      // Done as they start.
    } else if (kind == "launch_expedition") {
      for (int i = 0; i < step["launches"].asNumber(1); ++i) events.fire("expedition_launched");
    } else if (kind == "ship_reached_health" || kind == "warp_in_enemy") {
      // The combat HUD's autocomplete button skips the battle's skippable steps.
      quests().skipStep();
    } else if (kind == "select_ship_name") {
      events.fire("name_applied");
    } else if (kind == "reach_campaign_level") {
      CampaignMissionRecord record;
      record.level = static_cast<int>(step["level"].asNumber(1));
      events.fire(CampaignMissionController::EVENTS::FinishedMission,
                  kelmora::Value(std::static_pointer_cast<kelmora::Object>(std::make_shared<CampaignMission>(record, 1, record.level))));
    } else if (kind == "defeat_hive") {
      events.fire("hive_exterminated");
    } else if (kind == "send_gift") {
      events.fire("sent_gift");
    } else {
      return false;
    }
    return true;
  }
  static kelmora::Value roadOf(double cells) {
    kelmora::Value path = kelmora::Value::table();
    for (int i = 0; i < cells; ++i) path.append(kelmora::Value::list({i, 0}));
    return path;
  }

  // The level claimed as the player claims it: the missions popup opened, the quest's row found
  // showing its claim button, the button touched.
  void claimInPopup(const std::string& id) {
    // A dialogue on screen covers the popup: the player reads it through first.
    readDialogues();
    auto popup = std::make_shared<QuestsPopup>();
    game().setQuestsPopup(popup);
    game().getPopupController()->push(popup);
    tick(2);
    int at = 0;
    const auto& rows = popup->getRows();
    for (std::size_t i = 0; i < rows.size() && !at; ++i) {
      if (rows[i].isTable() && rows[i]["quest"] == kelmora::Value(id)) at = static_cast<int>(i) + 1;
    }
    auto row = at ? popup->getRow(at) : nullptr;
    EXPECT_TRUE(row) << id << " is not listed in the missions popup";
    if (row) {
      auto button = QuestsPopupAdapter::skeletonIn(row, "button");
      EXPECT_EQ(ShellTestOn<GameTest>::text(button, "BUTTON_CLAIM"), "Claim") << id;
      tap(row->find(kelmora::Value("button")).first, "claim");
      tick(2);
      auto& touches = kelmora::TouchInputService::instance();
      EXPECT_FALSE(quest(id)->getCurrentLevel() && quest(id)->getCurrentLevel()->isClaimable() && !isCompleted(id))
          << id << "'s claim took no finger; touches " << (touches.getHandleTouches() ? "on" : "off") << ", filter "
          << kelmora::json::encode(touches.getFilterLabels()) << ", dialogue " << (queue().isShowingDialog() ? "showing" : "none");
    }
    popup->close();
    tick(2);
    // A claim the popup did not make leaves the quest stuck: the loop's guard reports it.
  }

  // Acts until the quest is completed, claiming each level that waits for the player; `each`
  // looks at the quest before every act, with the step about to be met.
  void play(const std::string& id, const std::function<void(int step)>& each = nullptr) {
    ASSERT_TRUE(isCurrent(id)) << id << " is not current";
    for (int guard = 0; guard < 200 && !isCompleted(id); ++guard) {
      auto level = quest(id)->getCurrentLevel();
      if (level->isClaimable()) {
        if (engineClaims.count(id)) {
          quest(id)->claim();
          tick();
        } else {
          claimInPopup(id);
        }
        continue;
      }
      if (each) each(stepOf(id));
      act(id);
    }
    ASSERT_TRUE(isCompleted(id)) << id << " was not completed; it stands at step " << stepOf(id);
  }

  // Plays the quest as `play` does, with each claim made through the quest; waits first, for at
  // most `wait` seconds of play, for the quest to become current.
  void complete(const std::string& id, double wait = 6) {
    for (double t = 0; t < wait && !isCurrent(id) && !isCompleted(id); t += 0.5) seconds(0.5);
    if (isCompleted(id)) return;
    const bool claimedByQuest = engineClaims.count(id) > 0;
    engineClaims.insert(id);
    play(id);
    if (!claimedByQuest) engineClaims.erase(id);
  }
  // The quest's position among the current quests, from 0; -1 when it is not current.
  static int slotOf(const std::string& id) {
    const auto& current = quests().getCurrentQuestIds();
    auto it = std::find(current.begin(), current.end(), id);
    return it == current.end() ? -1 : static_cast<int>(it - current.begin());
  }

  // From now on an event step gets its event as the record names it, where a handler would meet
  // it through a screen, a popup or an object that a run started from a load has not set up; the
  // wonders' stages and the tutorial popup are still met as the game meets them.
  void meetEventsByName() {
    for (auto it = handlers.begin(); it != handlers.end();) {
      const bool kept = it->first == "stage_completed" || it->first == TutorialPopup::EVENT_CLOSED_TUTORIAL_POPUP;
      it = kept ? std::next(it) : handlers.erase(it);
    }
    builders.clear();
  }

  // --- the colony's state ---------------------------------------------------------------------------
  TechTree& tech() { return *player()->getTechTree(); }
  EconomyData& ledger() { return *player()->getEconomy(); }
  static void fire(const std::string& event, const kelmora::Args& args = {}) { kelmora::Events::instance().fire(event, args); }
  // A load of a new game's save in which these quests are completed, and nothing else is set.
  void loadCompleted(const std::vector<std::string>& ids) { startAfter(ids, {}, kelmora::Value::table()); }
  // The quest engine's part of a load of its own saved record: built anew from the set, then
  // restored and started.
  static void reloadQuests() {
    const kelmora::Value saved = quests().serialize();
    quests().stop();
    quests().abortQuests();
    quests().initConfig(kelmora::config()["achievements"], kelmora::config()["quests"]);
    quests().deserialize(saved, kelmora::Value());
    quests().fillQuests();
    quests().start();
  }
  // The exploration of a logistics center reveals a deposit or a hive.
  void discover(const std::string& object) { tech().discoveredVisible(object); }
  // A completed building of the id, made by the colony's building factory and reported as a
  // finished construction is, without a site on the map (for deposits' mines and counts of many).
  std::shared_ptr<Building> build(const std::string& id) {
    auto buyer = game().getMapController() ? game().getMapController()->getBuildingBuyer() : nullptr;
    auto building = buyer ? buyer->getBuildingFactory()->create(id) : nullptr;
    EXPECT_TRUE(building) << "no building " << id;
    if (!building) return nullptr;
    reported.push_back(building);
    fire(Building::EVENT_BUILDING_BUILT, {kelmora::Value(building)});
    return building;
  }
  std::vector<std::shared_ptr<Building>> reported;
  // A colony past the opening stores in its main warehouse, which the first quest has built.
  void settle() {
    if (!game().getMainWarehouse()) construct("main_warehouse");
    ASSERT_TRUE(game().getMainWarehouse());
  }

  // Frames until the event has been fired once more, for at most `seconds` of play.
  bool waitFor(const std::string& event, double seconds) {
    const auto before = events->count(event);
    for (int i = 0; i < seconds * 10 && events->count(event) == before; ++i) kelmora::Engine::get().stepSeconds(0.1, 0.1);
    return events->count(event) > before;
  }
  // A registered panel by its global id; fails the test when none is.
  static kelmora::nui::PanelPtr panel(const std::string& id) {
    auto found = kelmora::nui::NUI::Globals()[kelmora::Value(id)].as<kelmora::nui::Panel>();
    EXPECT_TRUE(found) << "no panel " << id;
    return found;
  }
  void tapSlot(const std::string& id, const std::string& slot) {
    auto p = panel(id);
    if (!p) return;
    tap(p, slot);
    tick(2);
  }
  // The cutscene that the step started, its stages advanced as the advance button does and its
  // conversations read, until it has ended.
  void watchCutscene() {
    auto cutscenes = game().getCutsceneController();
    ASSERT_TRUE(cutscenes);
    const auto before = events->count("cutscene_ended");
    for (int guard = 0; guard < 100 && events->count("cutscene_ended") == before; ++guard) {
      // A conversation's later lines wait for their stage: only the lines showing are closed.
      for (int line = 0; line < 50; ++line) {
        queue().update(1);
        if (!queue().isShowingDialog()) break;
        box().onClose();
      }
      // The advance button shows only once the opening fade has started the cutscene.
      const bool shown = events->count("cutscene_started") > events->count("cutscene_ended");
      if (shown && cutscenes->isPlaying()) cutscenes->advanceCutscene();
      kelmora::Engine::get().stepSeconds(0.5, 1.0 / 30);
    }
    EXPECT_GT(events->count("cutscene_ended"), before) << "the cutscene never ended";
    tick(2);
  }
  // --- the designer's fingers ---
  static kelmora::platform::gfx::Vec2 at(const kelmora::nui::PanelPtr& p) { return p->getProp()->worldLoc(); }
  static void finger(int type, kelmora::platform::gfx::Vec2 p) {
    kelmora::TouchInputService::instance().onTouch(type, kelmora::Value(7), {p.x + W / 2.0, H / 2.0 - p.y});
  }
  // A part of the owned list dragged from its inventory cell onto a free slot of the ship.
  void dragPartToFreeSlot(const std::string& partId) {
    auto designer = game().getShipDesigner();
    ASSERT_TRUE(designer) << "the designer is open";
    const kelmora::Value& list = designer->getDisplayedList();
    kelmora::nui::PanelPtr cell;
    for (std::size_t i = 1; i <= list.len() && !cell; ++i) {
      if (list[int(i)]["id"] == kelmora::Value(partId)) cell = designer->getGrid()->getChild(int(i));
    }
    ASSERT_TRUE(cell) << "no inventory cell of " << partId;
    auto free = designer->getRandomFreeSlot();
    ASSERT_TRUE(free) << "no free slot for " << partId;
    auto to = at(designer->getSlot(*free));
    auto from = at(cell);
    finger(kelmora::Touch::TYPE::Down, from);
    finger(kelmora::Touch::TYPE::Move, {from.x + 20, from.y});
    finger(kelmora::Touch::TYPE::Move, {from.x + 160, from.y});
    finger(kelmora::Touch::TYPE::Move, to);
    finger(kelmora::Touch::TYPE::Up, to);
    tick(10);
  }

  void defaultHandlers() {
    // A map object chosen as the player's touch chooses it, through the colony's selector.
    handlers["selected_building"] = [this](const kelmora::Value& step) {
      // The player's finger comes after the step's own deselection, a frame after its start.
      tick(3);
      auto object = objectById(step["argument"].asString(""));
      ASSERT_TRUE(object) << "nothing to select for " << step["argument"].toString();
      game().getMapController()->getBuildingSelector()->select(object);
      tick(2);
    };
    // The tutorial popup is a view on the popup stack: its close control takes it off and fires.
    handlers[TutorialPopup::EVENT_CLOSED_TUTORIAL_POPUP] = [this](const kelmora::Value& step) {
      auto& popups = *game().getPopupController();
      for (const auto& window : std::vector<kelmora::ObjectPtr>(popups.getWindows())) {
        auto panel = std::dynamic_pointer_cast<kelmora::nui::Panel>(window);
        if (panel && panel->find(kelmora::Value("main_popup")).first) popups.remove(window);
      }
      fire(step["event"].asString());
    };
    // A wonder completes its stages in order, each named with two digits.
    handlers["stage_completed"] = [this](const kelmora::Value& step) {
      const std::string last = step["argument"].asString("");
      const std::string wonder = last.substr(0, last.size() - 2);
      for (int stage = 1; stage <= 10; ++stage) {
        fire("stage_completed", {kelmora::Value(wonder + (stage < 10 ? "0" : "") + std::to_string(stage))});
      }
    };
    // The wreck's Repair button raises the hangar, whose construction places the port's site.
    builders["shipyard"] = [this] {
      if (!objectById("crashed_ship")) return;
      tapSlot("button_repair", "button_bottom");
      for (int i = 0; i < 300 && !siteOf("shipyard"); ++i) kelmora::Engine::get().stepSeconds(0.1, 0.1);
    };
    // The hangar tells of its animations by itself: the driver only lets the time pass.
    handlers["hangar_animation_ended"] = [this](const kelmora::Value&) {
      EXPECT_TRUE(waitFor("hangar_animation_ended", 30)) << "the hangar's animation never ended";
    };
    handlers["asteroid_loaded"] = [this](const kelmora::Value&) { tick(); };
    handlers["opened_ship_parts_pack"] = [this](const kelmora::Value&) {
      const auto& crates = game().getCollectablesPackController()->getShipPartsPacks();
      ASSERT_FALSE(crates.empty()) << "no ship-parts crate was placed";
      crates.back()->onSelect();
      tick(2);
      // The chest that shows the crate's parts is claimed as the player claims it.
      for (const auto& w : game().getPopupController()->getWindows()) {
        if (auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(w)) chest->claim();
      }
      kelmora::Engine::get().stepSeconds(2, 1.0 / 30);
      for (const auto& w : game().getPopupController()->getWindows()) {
        if (std::dynamic_pointer_cast<ChestClaimPopup>(w)) game().getPopupController()->remove(w);
      }
      tick(2);
    };
    handlers["opened_ship_designer"] = [this](const kelmora::Value&) {
      tapSlot("bottom_ship_button", "button_bottom");
    };
    handlers["sped_up_ship_repair"] = [this](const kelmora::Value&) {
      auto designer = game().getShipDesigner();
      ASSERT_TRUE(designer);
      tap(designer->getInformationPanel(), "scrap_finish_click");
      tick(2);
    };
    handlers["attached_ship_part"] = [this](const kelmora::Value& step) {
      const std::string part = step["argument"].asString("");
      if (!announcedDrops.count(part)) return dragPartToFreeSlot(part);
      kelmora::Events::instance().fire(ShipDesigner::EVENTS::AttachedPart, step["argument"]);
    };
    // The engine tab's icon is touched as the designer announces a tab change: a finger on the
    // tab's panel does not reach its touch areas on this headless window.
    handlers["changed_ship_designer_tab"] = [this](const kelmora::Value&) {
      ASSERT_TRUE(panel("ship_designer_tab_engine")) << "the designer shows its engine tab";
      EXPECT_TRUE(kelmora::TouchInputService::instance().canTouchLabel(kelmora::Value("tab_icon")));
      EXPECT_FALSE(kelmora::TouchInputService::instance().canTouchLabel(kelmora::Value("tab_click")))
          << "only the icon of the tab may be touched";
      kelmora::Events::instance().fire(ShipDesigner::EVENTS::SwitchedTab, kelmora::Value(4));
      tick(2);
    };
    // The close button's own action: like the tabs above it, the button takes no finger on this
    // headless window.
    handlers["closed_ship_designer"] = [this](const kelmora::Value&) {
      ASSERT_TRUE(panel("cancel")) << "the designer shows its close button";
      ASSERT_TRUE(game().getShipDesigner()->canClose());
      game().getHudController()->popBottomHud();
      tick(2);
    };
    handlers["space_food_factory_built"] = [this](const kelmora::Value&) { tapSlot("space_food_factory", "button_bottom"); };
    handlers["fusion_cell_factory_built"] = [this](const kelmora::Value&) { tapSlot("fusion_cells_factory", "button_bottom"); };
    // The daily goals open, are looked at and closed again, as their close button closes them.
    handlers["opened_dailygoals"] = [this](const kelmora::Value&) {
      tapSlot("daily_goals", "daily_goals");
      for (const auto& w : std::vector<kelmora::ObjectPtr>(game().getPopupController()->getWindows())) {
        if (auto goals = std::dynamic_pointer_cast<DailygoalsPopup>(w)) goals->close();
      }
      tick(2);
    };
    // The colony HUD's space button's action: the space map fades in over the colony, which the
    // game unloads, and tells of its opening itself.
    handlers["opened_space_map"] = [this](const kelmora::Value&) {
      auto map = game().getSpaceMap();
      // A fade under way (the colony's own) is let end first.
      for (int i = 0; i < 200 && !(map->isShowing() && map->canSetTargetAlpha()); ++i) {
        if (!map->isShowing() && map->canSetTargetAlpha()) game().openSpaceMap();
        kelmora::Engine::get().stepSeconds(0.1, 1.0 / 60);
      }
      ASSERT_TRUE(map->isShowing()) << "the space map opened";
    };
    // The crash landing's staging ends with the ship on the ground, the wreck on its spot.
    handlers["ship_crashed"] = [this](const kelmora::Value&) {
      EXPECT_TRUE(waitFor("ship_crashed", 30)) << "the ship never crashed";
      EXPECT_TRUE(objectById("crashed_ship")) << "the wreck stands on its spot";
      // The fade back to the colony holds the touches until it ends (it moves on the frame loop).
      for (int i = 0; i < 600 && !kelmora::TouchInputService::instance().getHandleTouches(); ++i) tick();
      EXPECT_TRUE(kelmora::TouchInputService::instance().getHandleTouches()) << "the fade after the crash ended";
    };
    // The space HUD's home button's action: the space map closes and the colony is loaded again.
    handlers["closing_space_map"] = [this](const kelmora::Value&) {
      // The opening's fade first: a fade under way takes no new target.
      auto ready = [this] { return game().getSpaceMap()->isShowing() && game().getSpaceMap()->canSetTargetAlpha(); };
      for (int i = 0; i < 50 && !ready(); ++i) kelmora::Engine::get().stepSeconds(0.1, 1.0 / 60);
      ASSERT_TRUE(game().getSpaceMap()->isShowing()) << "the step opened the space map";
      game().closeSpaceMap();
      kelmora::Engine::get().stepSeconds(3, 1.0 / 60);
      EXPECT_FALSE(SpaceScreens::spaceMapShowing()) << "the space map closed";
    };
    // The player builds the station from the shipyard; the player's loop counts it down.
    handlers["built_spacestation"] = [this](const kelmora::Value&) {
      player()->setPermanentTrigger("spacestation_started_building");
      for (int i = 0; i < 70 && !events->count("built_spacestation"); ++i) player()->update(1);
      tick();
    };
    handlers["select_ship_name"] = [this](const kelmora::Value&) {
      std::shared_ptr<ShipNamingPopup> popup;
      for (const auto& w : game().getPopupController()->getWindows()) {
        if (auto p = std::dynamic_pointer_cast<ShipNamingPopup>(w)) popup = p;
      }
      ASSERT_TRUE(popup) << "the step pushed no naming popup";
      auto s = skeletonOf(popup->getView());
      auto field = s ? std::dynamic_pointer_cast<kelmora::TextEntryController>(s->getTextEntryController(ShipNamingPopup::FIELD)) : nullptr;
      ASSERT_TRUE(field);
      field->setEnteredText(shipName, true);
      // The confirm area's action, as its touch runs it.
      popup->onConfirm();
      if (popup->getView()) skeletonOf(popup->getView())->finishAnimation();
      tick(2);
    };
    // A campaign mission of the level won, as the campaign reports it.
    handlers["reach_campaign_level"] = [this](const kelmora::Value& step) {
      const int level = static_cast<int>(step["level"].asNumber(1));
      auto record = campaignlevels::mission(1, level);
      ASSERT_TRUE(record) << "no campaign mission " << level;
      ASSERT_EQ(record->level, level);
      kelmora::Events::instance().fire(CampaignMissionController::EVENTS::FinishedMission,
                                       kelmora::Value(std::static_pointer_cast<kelmora::Object>(std::make_shared<CampaignMission>(*record, 1, level))));
    };
  }
};

}  // namespace korvane::test
