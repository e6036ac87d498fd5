// A new game played through its two opening quests in the real program: the start-up and the
// login against the project's server on loopback, the colony and its HUD, the space map, campaign
// level 1 as the scripted first battle (taps through the battle's own touch handling), the way
// home, the cutscenes and the crash landing. Frames are stepped on the engine's manual clocks;
// the pointer is the desktop's, delivered as the platform delivers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ServerApp.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/space/CombatHud.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/ShipItem.h"
#include "game/space/SpaceMap.h"
#include "game/space/SpaceMapCampaignButton.h"
#include "game/startup/main.h"
#include "game/ui/hud/DialogBox.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Engine.h"
#include "platform/gfx/InputSource.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Window.h"
#include "platform/core/Singleton.h"
#include "game/startup/StartTask.h"
#include "platform/os/TempFolder.h"
#include "support/InProgramFolder.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

namespace {

using kelmora::Engine;
using kelmora::Value;
using kelmora::platform::InputEvent;
using kelmora::platform::InputSource;
using korvane::GameController;

constexpr const char* ARRIVAL = "mission_new_home";
constexpr const char* BATTLE = "mission_friends_and_neighbours";
constexpr double DT = 1.0 / 30;

GameController& game() { return GameController::instance(); }
kelmora::AchievementService& quests() { return kelmora::AchievementService::instance(); }

// The step of a quest's sequence, 0 while the quest is not current.
int stepOf(const std::string& id) {
  const auto& current = quests().getCurrentQuestIds();
  if (std::find(current.begin(), current.end(), id) == current.end()) return 0;
  auto quest = quests().getQuest(id);
  auto level = quest ? quest->getCurrentLevel() : nullptr;
  auto* sequence = level ? dynamic_cast<kelmora::SequenceAchievementTask*>(level->getTask().get()) : nullptr;
  return sequence ? sequence->getCurrentIndex() : 0;
}
bool completed(const std::string& id) { return quests().getCompletedQuests().count(id) > 0; }

// Where the game stands, for a failure's message.
std::string where() {
  std::string out = "steps " + std::to_string(stepOf(ARRIVAL)) + "/" + std::to_string(stepOf(BATTLE));
  const auto& dialogs = game().getTutorialWrapper();
  if (dialogs && dialogs->isShowingDialog()) out += ", a line: " + dialogs->getDialogBox()->getConfig().toString();
  const auto& cutscene = game().getCutsceneController();
  if (cutscene && cutscene->isShowing()) out += ", a cutscene at stage " + std::to_string(cutscene->getStageIndex());
  return out;
}

void frames(int n) {
  for (int i = 0; i < n; ++i) Engine::get().step(DT);
}

// The pointer pressed at a window pixel and released on the next frame, as the desktop's mouse.
void tap(kelmora::platform::gfx::Vec2 at) {
  auto& input = InputSource::instance();
  InputEvent e;
  e.kind = InputEvent::Kind::PointerMove;
  e.x = at.x;
  e.y = at.y;
  e.button = InputSource::BUTTON_LEFT;
  input.deliver(e);
  e.kind = InputEvent::Kind::PointerButton;
  e.pressed = true;
  input.deliver(e);
  frames(1);
  e.pressed = false;
  input.deliver(e);
  frames(1);
}

// The window pixel of a slot of the skeleton of a panel or of the first of its inner panels that
// has it, or nothing.
std::optional<kelmora::platform::gfx::Vec2> slotOnScreen(const kelmora::nui::PanelPtr& panel, const std::string& slot) {
  if (!panel || !panel->isShowing() || !panel->getLayer()) return std::nullopt;
  auto skeleton = kelmora::nui::extendedSkeleton(panel->getSpine());
  if (auto attachment = skeleton ? skeleton->getInternalAttachment(slot, std::nullopt, true) : nullptr) {
    auto at = attachment->worldLocation();
    return panel->getLayer()->worldToWnd(at.x, at.y);
  }
  for (const auto& child : panel->getChildren()) {
    if (auto at = slotOnScreen(child, slot)) return at;
  }
  return std::nullopt;
}
std::optional<kelmora::platform::gfx::Vec2> panelSlot(const char* panelId, const std::string& slot) {
  return slotOnScreen(kelmora::nui::NUI::Globals()[panelId].as<kelmora::nui::Panel>(), slot);
}

// Taps a slot of a globally registered panel once it has shown for a moment (its entrance
// played); false when it never showed.
bool tapPanel(const char* panelId, const std::string& slot, int cap = 300) {
  for (int i = 0; i < cap; ++i) {
    if (panelSlot(panelId, slot)) {
      frames(20);
      if (auto at = panelSlot(panelId, slot)) {
        tap(*at);
        return true;
      }
    }
    frames(1);
  }
  return false;
}

// The window pixel of a point of the running battle.
kelmora::platform::gfx::Vec2 battlePoint(double x, double y) {
  return game().getCombatController()->getLayer()->worldToWnd(x, y);
}

// One touch of the story that shows: the dialogue's line (its confirm button where the line asks
// for one, else anywhere) or the cutscene's tap-to-go-on region. False when none shows.
bool tapStory() {
  const auto& dialogs = game().getTutorialWrapper();
  if (dialogs && dialogs->isShowingDialog() && dialogs->getDialogBox()) {
    const auto& box = dialogs->getDialogBox();
    if (box->getConfig()["confirm"].truthy()) {
      if (auto at = slotOnScreen(box->find("cancel_area"), "confirm_click")) {
        tap(*at);
        return true;
      }
      frames(1);  // the button is still on its way in
      return true;
    }
    tap({568, 320});
    return true;
  }
  const auto& cutscene = game().getCutsceneController();
  if (cutscene && cutscene->isShowing()) {
    if (auto at = slotOnScreen(cutscene->getView(), "button")) {
      tap(*at);
      return true;
    }
  }
  return false;
}

// Frames until the condition holds, tapping through the story that shows on the way when told;
// false at the cap.
bool until(const std::function<bool()>& done, int cap = 3000, bool throughStory = false) {
  for (int i = 0; i < cap; ++i) {
    if (done()) return true;
    // Lines and scenes appear over a few frames; a tap every tenth frame leaves each its entrance.
    if (throughStory && i % 10 == 9) {
      if (tapStory()) continue;
    }
    frames(1);
  }
  return done();
}
bool untilStep(const char* quest, int step, int cap = 3000, bool throughStory = true) {
  return until([&] { return stepOf(quest) >= step || completed(quest); }, cap, throughStory);
}

struct ArrivalPlayThrough : ::testing::Test {
  kelmora::test::TempFolder folder;
  std::unique_ptr<kelmora::test::InProgramFolder> programFolder;
  std::unique_ptr<korvane::server::ServerApp> app;
  // How the campaign battle ended, from its results window.
  bool won = false;
  double stars = 0;

  void SetUp() override {
    if (!kelmora::test::bundleHas("ui/popups/popup_general_big.json")) GTEST_SKIP() << "the bundle is not assembled";
    const std::string source = kelmora::test::sourceDir();
    korvane::server::ServerOptions o;
    o.port = 0;
    o.threads = 2;
    o.database = folder.path() + "/server.db";
    o.configFile = source + "/server/config/server-config.json";
    o.itemsFile = source + "/bundle/config/items.json";
    app = std::make_unique<korvane::server::ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    std::filesystem::create_directories(folder.path() + "/documents");
    programFolder = std::make_unique<kelmora::test::InProgramFolder>();
  }
  void TearDown() override {
    stopProgram();
    if (app) app->stop();
    programFolder.reset();
  }

  // The program started as the desktop starts it, on this test's documents and server, up to the
  // login's load of the game.
  void startProgram() {
    Engine::resetForTest();
    kelmora::Services::get().resetAll();
    korvane::mainEntry();
    auto& config = kelmora::config();
    config["game"].set("server", Value::record({{"url", "ws://127.0.0.1:" + std::to_string(app->port())},
                                                {"connect_timeout", 10}}));
    config["game"].set("documents_path", folder.path() + "/documents");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (korvane::gameLoaded() && GameController::exists() && game().isGameReady() && !quests().getCurrentQuestIds().empty()) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      frames(1);
    }
    ASSERT_TRUE(korvane::gameLoaded() && game().isGameReady()) << "the game did not load after the login";
  }
  void stopProgram() {
    Engine::get().scheduler().clear();
    kelmora::Services::get().resetAll();
  }

  // The stored document (the one the next start reads).
  Value stored() { return game().getSyncController()->readUserData(); }
  static Value storedQuest(const Value& document, const char* id) { return document["achievements"]["quests"][id]; }
  static int storedStep(const Value& document, const char* id) {
    return storedQuest(document, id)["levels"][1]["task"]["currentTask"].asInt();
  }

  // The first quest as a player plays it: the opening scene and lines, the build button, the
  // warehouse's card, and the placement on the forced cell (the preview dragged onto its ghost
  // from where the pick puts it, then its approve part), as the desktop's window shows them.
  void playArrival() {
    ASSERT_TRUE(untilStep(ARRIVAL, 3)) << "the opening scene and lines did not pass: " << where();
    ASSERT_TRUE(tapPanel("buttons", "build")) << where();
    ASSERT_TRUE(untilStep(ARRIVAL, 5, 600, false)) << where();
    ASSERT_TRUE(tapPanel("main_warehouse", "background")) << where();
    ASSERT_TRUE(untilStep(ARRIVAL, 7, 600, false)) << where();
    frames(60);
    auto& input = InputSource::instance();
    InputEvent e;
    e.button = InputSource::BUTTON_LEFT;
    e.kind = InputEvent::Kind::PointerMove;
    e.x = 540, e.y = 170;
    input.deliver(e);
    e.kind = InputEvent::Kind::PointerButton;
    e.pressed = true;
    input.deliver(e);
    for (int i = 1; i <= 5; ++i) {
      frames(2);
      e.kind = InputEvent::Kind::PointerMove;
      e.x = 540 + i * 128 / 5.0, e.y = 170 + i * 122 / 5.0;
      input.deliver(e);
    }
    frames(2);
    e.kind = InputEvent::Kind::PointerButton;
    e.pressed = false;
    input.deliver(e);
    frames(18);
    tap({576, 210});
    ASSERT_TRUE(until([] { return completed(ARRIVAL); }, 600)) << "the main warehouse was not built";
  }

  // The battle quest from its first line up to the space map's mission window (step 5).
  void flyToTheMission() {
    ASSERT_TRUE(untilStep(BATTLE, 2)) << where();
    ASSERT_TRUE(tapPanel("spacemap", "space_click")) << "no space button to tap: " << where();
    ASSERT_TRUE(untilStep(BATTLE, 4, 1200)) << "the space map's lines did not pass: " << where();
    ASSERT_TRUE(until([] { return game().getSpaceMap()->isShowing(); }, 600));
    // The tap of campaign level 1's button, over the middle of its face, through the window's
    // input as the player taps it.
    std::shared_ptr<korvane::SpaceMapCampaignButton> button;
    ASSERT_TRUE(until([&] {
      button = game().getSpaceMap()->getCampaignButtonByLevel(1);
      return button && button->isVisible() && button->skeleton() && button->skeleton()->getInternalAttachment("base");
    }, 600)) << "no campaign button of level 1 on the space map: " << where();
    const auto face = button->skeleton()->getInternalAttachment("base")->worldLocation();
    tap(game().getSpaceMap()->getObjectLayer()->worldToWnd(face.x, face.y));
    ASSERT_TRUE(untilStep(BATTLE, 5, 60, false)) << "the campaign button's tap did not select the mission: " << where();
    EXPECT_TRUE(game().getCampaignMissionController()->getConfirmationWindow()) << "no mission window of level 1";
  }

  // Step 5 on: attack from the mission window, the countdown and the battle's first lines.
  void startTheBattle() {
    ASSERT_TRUE(tapPanel("confirmation_window", "attack_click")) << "no mission window to attack from: " << where();
    ASSERT_TRUE(untilStep(BATTLE, 7, 1200, false)) << "the battle did not begin: " << where();
    ASSERT_TRUE(untilStep(BATTLE, 8, 1200)) << "the battle's first lines did not pass: " << where();
  }

  // Steps 8 to 20: the flight to the marked point, the fight, the two warp-ins and the target.
  void fightTheBattle() {
    auto combat = game().getCombatController();
    // A tap far from the marked point gives no order; one on it flies the ship there.
    tap(battlePoint(600, -600));
    frames(30);
    EXPECT_EQ(stepOf(BATTLE), 8) << "a tap away from the marked point counted";
    tap(battlePoint(-400, 900));
    ASSERT_TRUE(untilStep(BATTLE, 10, 1800)) << "the ship did not reach the marked point: " << where();
    ASSERT_TRUE(untilStep(BATTLE, 12, 3600, false)) << "no enemy was hit down to 80 %: " << where();
    const auto& objects = combat->getObjects();
    ASSERT_EQ(objects.size(), 3u) << "the player's ship, the level's enemy, the warped-in one";
    EXPECT_TRUE(objects[0]->isPlayerShip());
    auto warped = objects[2];
    EXPECT_EQ(warped->getTeam(), 2);
    // A part in each of its seven slots, in the record's slot order.
    std::string parts;
    for (const auto& [slot, item] : warped->getItems()) {
      parts += std::to_string(slot) + ":" + std::to_string(static_cast<int>(item->getLevel())) + item->getQuality().toString() + " ";
    }
    EXPECT_EQ(parts, "1:2common 2:2common 3:2common 4:5epic 5:5epic 6:2common 7:2common ");
    const auto& pointers = combat->getShipPointers();
    EXPECT_TRUE(std::any_of(pointers.begin(), pointers.end(), [&](const auto& p) { return p.ship.lock() == warped; }))
        << "the warped-in enemy has its pointer";
    ASSERT_TRUE(untilStep(BATTLE, 14, 1800)) << "the warp-in's lines did not pass: " << where();
    tap(battlePoint(warped->getPosition().x, warped->getPosition().y));
    ASSERT_TRUE(untilStep(BATTLE, 15, 120, false)) << "tapping the third ship did not mark it: " << where();
    ASSERT_TRUE(untilStep(BATTLE, 17, 7200, false)) << "the two enemies were not destroyed: " << where();
    EXPECT_GE(combat->getPlayer()->getHealth(), combat->getPlayer()->getMaxHealth() / 2) << "the first fight keeps half";
    ASSERT_TRUE(until([&] { return stepOf(BATTLE) >= 20 || combat->getObjects().size() == 2; }, 1800, true))
        << "the last warp-in did not come: " << where();
    // Destroyed ships leave the battle's list: the player's ship and the second warp-in are left.
    ASSERT_EQ(combat->getObjects().size(), 2u) << "the second warp-in came";
    auto last = combat->getObjects()[1];
    EXPECT_NE(last, warped);
    EXPECT_EQ(last->getTeam(), 2);
    // The battle's clock runs from here on; the player targets the last enemy to win in time.
    ASSERT_TRUE(untilStep(BATTLE, 20, 600)) << where();
    tap(battlePoint(last->getPosition().x, last->getPosition().y));
  }

  // Steps 20 to 23: the battle's end, its results window left, the way home from the space map.
  void flyHome() {
    ASSERT_TRUE(untilStep(BATTLE, 21, 7200, false)) << "the battle did not end: " << where();
    auto campaign = game().getCampaignMissionController();
    ASSERT_TRUE(until([&] { return campaign->getResultsWindow() != nullptr; }, 300)) << where();
    // Fought to the end, it is won when no enemy is left and lost when the battle's time ran out
    // first; the autocomplete's retreat wins it whatever is left.
    const auto& left = game().getCombatController()->getObjects();
    const bool enemyLeft = std::any_of(left.begin(), left.end(), [](const auto& ship) { return !ship->isPlayerShip() && ship->isAlive(); });
    EXPECT_EQ(campaign->getResultsWindow()->isVictory(), campaign->isForcedVictory() || !enemyLeft);
    won = campaign->getResultsWindow()->isVictory();
    stars = campaign->getResultsWindow()->getStars();
    frames(30);
    auto results = campaign->getResultsWindow();
    const char* leaveBy = won ? korvane::CampaignMissionFinishedPopup::CLAIM : korvane::CampaignMissionFinishedPopup::RETURN;
    if (auto at = slotOnScreen(results->getPanel(), leaveBy)) {
      tap(*at);
    } else {
      ADD_FAILURE() << "the results window has no " << leaveBy << " button to leave by";
      if (won) {
        results->claim();
      } else {
        results->returnToMap();
      }
    }
    ASSERT_TRUE(untilStep(BATTLE, 22, 600, false)) << "the battle did not close: " << where();
    ASSERT_TRUE(until([] { return game().getSpaceMap()->isShowing(); }, 600)) << where();
    frames(60);
    const auto* before = quests().getQuest(BATTLE).get();
    ASSERT_TRUE(tapPanel("space_hud", "home_click")) << "no home button on the space map: " << where();
    // The colony is loaded again from the stored game, quests included, which the space map
    // stored as it closed, saving off or not: the rebuilt quest goes on from step 23.
    ASSERT_TRUE(untilStep(BATTLE, 24, 1200, false)) << "the colony was not loaded again: " << where();
    EXPECT_NE(quests().getQuest(BATTLE).get(), before) << "the quests were rebuilt from the stored game";
    EXPECT_EQ(storedStep(stored(), BATTLE), 24) << "step 24 saves at its start";
  }
};

TEST_F(ArrivalPlayThrough, ANewGamePlaysBothOpeningQuestsOnTheRealSpaceMapCampaignAndBattle) {
  startProgram();
  EXPECT_EQ(quests().getCurrentQuestIds(), std::vector<std::string>{ARRIVAL}) << "a new game has only the first quest";
  playArrival();
  if (HasFatalFailure()) return;
  flyToTheMission();
  if (HasFatalFailure()) return;
  EXPECT_EQ(game().getPlayer()->getSpaceFood(), 400) << "step 3's space food";
  EXPECT_EQ(storedStep(stored(), BATTLE), 2) << "the save of step 2's start holds the quest";
  startTheBattle();
  if (HasFatalFailure()) return;
  fightTheBattle();
  if (HasFatalFailure()) return;
  EXPECT_EQ(storedStep(stored(), BATTLE), 2) << "nothing was saved in the battle";
  flyHome();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return completed(BATTLE); }, 6000, true)) << "the cutscenes and the landing did not pass: " << where();

  // What the two quests leave behind.
  auto player = game().getPlayer();
  const Value ui = game().getUIState();
  for (const char* button : {"boost_button", "dailygoals_button", "leaderboards_button", "marketplace_button",
                             "merchant_button", "missions_button", "social_button", "space_button", "spacecraft_button",
                             "build_button"}) {
    EXPECT_EQ(ui[button], Value(false)) << button;
  }
  EXPECT_EQ(ui["home_button"], Value(true));
  for (const char* trigger : {"crashed_ship", "finished_ftue_batle", "first_space_fight"}) {
    EXPECT_TRUE(player->getPermanentTrigger(trigger).truthy()) << trigger;
  }
  const Value ship = player->getShip()->getConfig();
  EXPECT_EQ(ship["shipId"], Value("adventurer_1"));
  EXPECT_EQ(ship["level"], Value(1));
  EXPECT_NEAR(ship["health"].asNumber(), 0.4, 1e-9);
  EXPECT_EQ(ship["items"].len(), 0u) << "the parts are gone";
  EXPECT_EQ(game().getCampaignMissionController()->getMissionResult(1, 1), won ? std::max(1.0, stars) : 0)
      << "the campaign record holds the battle's outcome";
  EXPECT_EQ(quests().getCurrentQuestIds(), std::vector<std::string>{"mission_house1"}) << "the colony's first quest follows";
}

}  // namespace

namespace {

// The tasks of a quest's current level's sequence.
const std::vector<kelmora::AchievementTaskPtr>& stepsOf(const char* id) {
  static const std::vector<kelmora::AchievementTaskPtr> none;
  auto quest = quests().getQuest(id);
  auto level = quest ? quest->getCurrentLevel() : nullptr;
  auto* sequence = level ? dynamic_cast<kelmora::SequenceAchievementTask*>(level->getTask().get()) : nullptr;
  return sequence && sequence->getTasks() ? *sequence->getTasks() : none;
}

TEST_F(ArrivalPlayThrough, TheAutocompleteButtonSkipsTheScriptedBattleAndWinsItWithOneStar) {
  startProgram();
  playArrival();
  if (HasFatalFailure()) return;
  flyToTheMission();
  if (HasFatalFailure()) return;
  startTheBattle();
  if (HasFatalFailure()) return;
  auto hud = std::dynamic_pointer_cast<korvane::CombatHud>(game().getCombatHud());
  ASSERT_TRUE(hud && hud->getSkipButton()) << "no autocomplete button in the first fight";
  auto at = slotOnScreen(hud->getSkipButton(), "button");
  ASSERT_TRUE(at);
  tap(*at);
  const auto& steps = stepsOf(BATTLE);
  ASSERT_EQ(steps.size(), 26u);
  for (int step = 8; step <= 20; ++step) EXPECT_TRUE(steps[step - 1]->isSkipped()) << "step " << step;
  EXPECT_FALSE(steps[20]->isSkipped()) << "step 21 waits for the battle to close";
  ASSERT_TRUE(untilStep(BATTLE, 21, 1200, false)) << where();
  EXPECT_EQ(game().getCombatController()->getObjects().size(), 2u) << "no enemy warped in";
  auto campaign = game().getCampaignMissionController();
  ASSERT_TRUE(until([&] { return campaign->getResultsWindow() != nullptr; }, 600)) << where();
  EXPECT_TRUE(campaign->getResultsWindow()->isVictory());
  EXPECT_EQ(campaign->getResultsWindow()->getStars(), 1);
  EXPECT_EQ(campaign->getMissionResult(1, 1), 1) << "level 1 won with one star";
  EXPECT_EQ(stepOf(BATTLE), 21);
  flyHome();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return completed(BATTLE); }, 6000, true)) << where();
  EXPECT_TRUE(game().getPlayer()->getPermanentTrigger("first_space_fight").truthy());
}

TEST_F(ArrivalPlayThrough, AGameStoppedInTheBattleStartsAgainAtTheSpaceButtonAndFightsItAgain) {
  startProgram();
  playArrival();
  if (HasFatalFailure()) return;
  const double foodBefore = game().getPlayer()->getSpaceFood();
  flyToTheMission();
  if (HasFatalFailure()) return;
  startTheBattle();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game().getCombatController()->isInCombat());

  // Stopped in the fight; started again on the same documents and server.
  stopProgram();
  startProgram();
  ASSERT_TRUE(until([] { return stepOf(BATTLE) > 0; }, 300)) << where();
  EXPECT_EQ(stepOf(BATTLE), 2) << "the stored game is at the space button";
  EXPECT_FALSE(game().getSpaceMap()->isShowing());
  EXPECT_EQ(game().getPlayer()->getSpaceFood(), foodBefore) << "the first grant was never stored";
  EXPECT_EQ(game().getUIState()["space_button"], Value(true));
  EXPECT_FALSE(game().getPlayer()->getPermanentTrigger("crashed_ship").truthy()) << "step 4 was never stored";
  flyToTheMission();
  if (HasFatalFailure()) return;
  EXPECT_EQ(game().getPlayer()->getSpaceFood(), 400) << "step 3 grants again";
  EXPECT_EQ(game().getPlayer()->getShip()->getShipHealth(), 1);
  startTheBattle();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(game().getCombatController()->isInCombat()) << "the battle is fought again";
  EXPECT_EQ(game().getCombatController()->getObjects().size(), 2u);
}

}  // namespace
