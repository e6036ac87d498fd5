#pragma once
// Plays the current quest set on the started game as a player would: it reads the step of each
// current quest from the set the engine runs, then does what that step waits for (reads the
// dialogue through in the dialogue box, completes real buildings of the game's factory, closes
// the tutorial popup, fires what the colony, the space game and the popups would fire, skips the
// battle's skippable steps as the autocomplete button does) and claims claimable levels as the
// missions popup does. Time passes by stepping the engine, so refills and dialogue waits run as
// in the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/space/CampaignMission.h"
#include "game/startup/StartTask.h"
#include "game/startup/main.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/DialogBox.h"
#include "game/ui/popups/TutorialPopup.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "support/InProgramFolder.h"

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

class CurrentSetDriver {
 public:
  // The desktop start-up up to the login's hand-over, which no server makes here.
  CurrentSetDriver() {
    korvane::mainEntry();
    for (int i = 0; i < 600 && !korvane::gameLoaded(); ++i) kelmora::Engine::get().step(1.0 / 60);
    EXPECT_TRUE(korvane::gameLoaded());
    game().getSyncController()->startGame();
    seconds(1);
  }

  static GameController& game() { return GameController::instance(); }
  static kelmora::AchievementService& quests() { return kelmora::AchievementService::instance(); }
  static Player& player() { return *game().getPlayer(); }
  static TechTree& tech() { return *player().getTechTree(); }
  static EconomyData& ledger() { return *player().getEconomy(); }

  // A load of a save in which these quests are completed and no quest is current.
  static void loadCompleted(const std::vector<std::string>& ids) {
    kelmora::Value completed = kelmora::Value::table();
    for (const auto& id : ids) completed.set(id, true);
    quests().deserialize(kelmora::Value::record({{"completedQuests", completed}}), kelmora::Value());
  }

  static void seconds(double s) { kelmora::Engine::get().stepSeconds(s, 0.25); }
  static void fire(const std::string& event, const kelmora::Args& args = {}) {
    kelmora::Events::instance().fire(event, args);
  }
  static bool isCurrent(const std::string& id) {
    const auto& current = quests().getCurrentQuestIds();
    return std::find(current.begin(), current.end(), id) != current.end();
  }
  static bool isCompleted(const std::string& id) { return quests().isQuestCompleted(id); }
  // The quest's position among the current quests, from 0; -1 when it is not current.
  static int slotOf(const std::string& id) {
    const auto& current = quests().getCurrentQuestIds();
    auto it = std::find(current.begin(), current.end(), id);
    return it == current.end() ? -1 : static_cast<int>(it - current.begin());
  }

  // A completed building of the id, made by the colony's building factory and reported as a
  // finished construction is.
  std::shared_ptr<Building> build(const std::string& id) {
    // The first main warehouse stands on the map: the colony's stock goes there.
    if (id == "main_warehouse" && !game().getMainWarehouse()) {
      settle();
      auto warehouse = std::dynamic_pointer_cast<Building>(game().getMainWarehouse());
      fire(Building::EVENT_BUILDING_BUILT, {kelmora::Value(warehouse)});
      return warehouse;
    }
    auto buyer = game().getMapController() ? game().getMapController()->getBuildingBuyer() : nullptr;
    auto building = buyer ? buyer->getBuildingFactory()->create(id) : nullptr;
    EXPECT_TRUE(building) << "no building " << id;
    if (!building) return nullptr;
    built_.push_back(building);
    fire(Building::EVENT_BUILDING_BUILT, {kelmora::Value(building)});
    return building;
  }
  // A colony past the opening stores in its main warehouse, which the first quest has built.
  void settle() {
    if (game().getMainWarehouse()) return;
    auto buyer = game().getMapController()->getBuildingBuyer();
    auto warehouse = buyer->getBuildingFactory()->create("main_warehouse");
    ASSERT_TRUE(warehouse);
    game().addMapObject(warehouse, kelmora::MapPair{-21, 184});
    ASSERT_TRUE(game().getMainWarehouse());
  }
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
  static void discover(const std::string& object) { tech().discoveredVisible(object); }

  // Closes every line of the dialogue box's dialogues that show within the time given.
  static int readDialogues(double within = 6) {
    int closed = 0;
    auto& wrapper = *game().getTutorialWrapper();
    for (double t = 0; t < within; t += 0.25) {
      while (wrapper.isShowingDialog() && wrapper.getDialogBox()) {
        wrapper.getDialogBox()->onClose();
        ++closed;
        kelmora::Engine::get().step(1.0 / 60);
      }
      if (closed && wrapper.getDialogQueue().empty()) break;
      seconds(0.25);
    }
    return closed;
  }
  // The record of the step the quest's current level runs now (a level's own task when it is no
  // sequence); nothing when the level's task is done.
  static kelmora::Value currentStep(const std::string& id) {
    auto quest = quests().getQuest(id);
    auto level = quest ? quest->getCurrentLevel() : nullptr;
    if (!level || level->isDone()) return {};
    const kelmora::Value record =
        kelmora::config()["quests"]["achievements"][id]["levels"][quest->getCurrentLevelNumber()]["task"];
    auto sequence = std::dynamic_pointer_cast<kelmora::SequenceAchievementTask>(level->getTask());
    if (!sequence) return record;
    return record["tasks"][sequence->getCurrentIndex()];
  }

  // Does what the step waits for; false for a step this driver cannot play.
  bool play(const kelmora::Value& step) {
    const std::string kind = step["id"].asString("");
    if (kind == "speech_popup") {
      readDialogues();
      return true;
    }
    if (kind == "building" || kind == "have_building") {
      const int count = static_cast<int>(step["count"].asNumber(1));
      const std::string id = step["buildings"][1].asString("");
      int standing = static_cast<int>(ledger().getNumCurrentBuildings(id));
      for (int i = kind == "building" ? 0 : standing; i < count; ++i) build(id);
      return true;
    }
    if (kind == "group") {
      for (std::size_t i = 1; i <= step["tasks"].len(); ++i) play(step["tasks"][static_cast<int>(i)]);
      return true;
    }
    if (kind == "wait_for_event") {
      const std::string event = step["event"].asString("");
      if (event == TutorialPopup::EVENT_CLOSED_TUTORIAL_POPUP) {
        // The popup is a view on the popup stack: its close control takes it off and fires.
        auto& popups = *game().getPopupController();
        for (const auto& window : std::vector<kelmora::ObjectPtr>(popups.getWindows())) {
          auto panel = std::dynamic_pointer_cast<kelmora::nui::Panel>(window);
          if (panel && panel->find(kelmora::Value("main_popup")).first) popups.remove(window);
        }
        fire(event);
        return true;
      }
      if (event == "stage_completed") {
        // The wonder completes its stages in order, each named with two digits.
        const std::string last = step["argument"].asString("");
        const std::string wonder = last.substr(0, last.size() - 2);
        for (int stage = 1; stage <= 10; ++stage) {
          fire(event, {kelmora::Value(wonder + (stage < 10 ? "0" : "") + std::to_string(stage))});
        }
        return true;
      }
      if (step["argument"].isNil()) fire(event);
      else fire(event, {step["argument"]});
      return true;
    }
    if (kind == "unlock_tech" || kind == "dummy_task") return true;
    if (kind == "launch_expedition") {
      for (int i = 0; i < step["launches"].asNumber(1); ++i) fire("expedition_launched");
      return true;
    }
    // The combat HUD's autocomplete button skips the battle's skippable steps.
    if (kind == "ship_reached_health" || kind == "warp_in_enemy") return quests().skipStep(), true;
    if (kind == "watch_cutscene") return fire("cutscene_ended"), true;
    if (kind == "touch_element") return fire("touch_slot", {step["slot"]}), true;
    if (kind == "select_ship_name") return fire("name_applied"), true;
    if (kind == "build_roads") {
      kelmora::Value path = kelmora::Value::table();
      for (int i = 0; i < step["count"].asNumber(1); ++i) path.append(kelmora::Value::list({i, 0}));
      return fire("build_road", {path, kelmora::Value(), kelmora::Value("sand_road")}), true;
    }
    if (kind == "reach_campaign_level") {
      CampaignMissionRecord record;
      record.level = static_cast<int>(step["level"].asNumber(1));
      return fire("finished_mission", {kelmora::Value(std::make_shared<CampaignMission>(record, 1, record.level))}), true;
    }
    if (kind == "defeat_hive") return fire("hive_exterminated"), true;
    if (kind == "send_gift") return fire("sent_gift"), true;
    return false;
  }

  // Plays the quest until it is completed: claims a claimable level, else plays its step.
  void complete(const std::string& id, int turns = 40) {
    for (int turn = 0; turn < turns && !isCompleted(id); ++turn) {
      auto quest = quests().getQuest(id);
      ASSERT_TRUE(quest) << id;
      if (!isCurrent(id)) {
        seconds(1);
        continue;
      }
      if (quest->isClaimable()) {
        quest->claim();
        continue;
      }
      const kelmora::Value step = currentStep(id);
      // A step done as it started moves on at the next event: time passes.
      if (!step.isNil()) {
        ASSERT_TRUE(play(step)) << id << " waits on a step the driver cannot play: " << step["id"].toString();
      }
      seconds(0.5);
    }
    EXPECT_TRUE(isCompleted(id)) << id << " was not completed";
  }

  const std::vector<std::shared_ptr<Building>>& built() const { return built_; }

 private:
  kelmora::test::InProgramFolder folder_;
  std::vector<std::shared_ptr<Building>> built_;
};

}  // namespace korvane::test
