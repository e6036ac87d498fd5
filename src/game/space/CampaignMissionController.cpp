/*
 * Runs the campaign from the choice of a mission to its reward and keeps the player's progress. A
 * launch passes through startMission(), battleSequence() and loadBattle(); combat events then
 * reach handleEvent(), which ends the battle once it is decided, and onCombatFinished() judges it,
 * books the result and opens the results window. Timers, fades and dialogs join the steps, and
 * their callbacks reach the controller through a weak reference. The current mission's numbers,
 * record and object are shared by these steps; while the record is set, no other mission can
 * start. Progress is held in two tables indexed from 1: the highest open mission of each chapter,
 * and the best stars of each mission.
 */
#include "game/space/CampaignMissionController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/ui/WindowController.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/SpaceHud.h"
#include "game/space/SpaceMap.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/DialogBox.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.campaign.CampaignMissionController");

// The team number under which the judging below asks the combat controller for enemy counts.
constexpr int ENEMY_TEAM = 2;

bool debugSwitch(const char* name) { return kelmora::Switches::isSet(name); }

// Falls back to an empty table, so loadBattle() hands the world a table even when the config has
// no such list.
Value combatParallax() {
  Value list = kelmora::config()["space_map"]["space_map_parallax"]["combat"];
  return list.isTable() ? list : Value::table();
}

// Chapter 2, mission 5 gives "2/5".
Value missionLabel(int chapter, int mission) {
  return Value(std::to_string(chapter) + "/" + std::to_string(mission));
}

// Without a table under this key in the analytics config, nothing is sent.
void sendAnalytics(const char* key, int chapter, int mission) {
  const Value cfg = kelmora::config()["misc"]["analytics"][key];
  if (cfg.isTable()) kelmora::Analytics::instance().sendByConfig(cfg, Value::record({{"label", missionLabel(chapter, mission)}}));
}

// Puts one named value into a translated text: "Destroy ${amount} ships" with an amount of 3 gives
// "Destroy 3 ships".
std::string filled(const kelmora::LocalizedStringPtr& text, const char* name, const Value& value) {
  return kelmora::fillTemplate(text->get(), Value::record({{name, value}}));
}

// A count of missions or stars: a number from 0 to the largest int, whole part taken; anything
// else (the stored record is outside input) counts as 0.
int count(const Value& v) {
  if (!v.isNumber()) return 0;
  const double n = v.asNumber();
  // Written as a negated range so that NaN, which fails every comparison, also gives 0. What gets
  // past this line fits an int, as the cast needs.
  if (!(n >= 0 && n <= static_cast<double>(std::numeric_limits<int>::max()))) return 0;
  return static_cast<int>(n);
}

// A count of the stored record, logged when it does not read as one.
int storedCount(const Value& v) {
  const int n = count(v);
  // Catches what is no number, what has a fraction and what is out of range: 2.5 reads as 2 and is
  // logged, -1 reads as 0 and is logged, 3 passes silently.
  if (!v.isNumber() || v.asNumber() != std::floor(v.asNumber()) || v.asNumber() != n) {
    log->error("a campaign count that is no count of missions or stars reads as", n, ":", v);
  }
  return n;
}

}  // namespace

// A new campaign: chapter 1 is open at its first mission and there are no results.
CampaignMissionController::CampaignMissionController()
    : _unlockedMissionIDs(Value::list({1})), _missionResults(Value::table()) {}

// Takes back what is still registered: the fade retry, the pending judgement, the timer and the
// event handler. The handler is named by a raw pointer because shared_from_this() no longer works
// in a destructor.
CampaignMissionController::~CampaignMissionController() {
  cancelPendingFade();
  if (_judgeAgain) kelmora::Engine::get().removeFrameCallback(_judgeAgain);
  if (_timer) _timer->cancel();
  if (_listening) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

// Needs a controller owned by a shared_ptr, so it cannot be used in the constructor, where
// shared_from_this() would throw.
std::weak_ptr<CampaignMissionController> CampaignMissionController::weakSelf() {
  return std::static_pointer_cast<CampaignMissionController>(shared_from_this());
}

// --- progress ----------------------------------------------------------------------------------------

int CampaignMissionController::getCurrentLevel() const {
  if (debugSwitch("_START_ANY_MISSION")) return 50;
  const int chapters = static_cast<int>(_unlockedMissionIDs.len());
  // With no chapter open, the formula below would start from -10.
  if (chapters == 0) return 0;
  // Counts ten missions for each earlier chapter: three open chapters, the last at mission 4, give
  // 10 * 2 + 4 = 24.
  return 10 * (chapters - 1) + count(_unlockedMissionIDs[chapters]);
}

// A mission the campaign data does not have gives level 0.
int CampaignMissionController::getLevelFromIDs(int chapter, int mission) const {
  const auto record = campaignlevels::mission(chapter, mission);
  return record ? record->level : 0;
}

// The best stars so far. Callers read 0 as "never won", which holds because a victory brings at
// least one star.
int CampaignMissionController::getMissionResult(int chapter, int mission) const {
  return count(_missionResults[chapter][mission]);
}

// One result in the chapter before is enough, so a single win in chapter 2 makes chapter 3 count
// as begun. Chapter 1 counts as begun from the start, and so does a chapter whose predecessor has
// no first mission in the data.
bool CampaignMissionController::hasBegunChapter(int chapter) const {
  if (chapter <= 1 || !campaignlevels::mission(chapter - 1, 1)) return true;
  const Value previous = _missionResults[chapter - 1];
  return previous.isTable() && previous.len() > 0;
}

// Looks at the last mission alone: a result there makes the whole chapter count as finished. A
// chapter without missions is never finished.
bool CampaignMissionController::hasFinishedChapter(int chapter) const {
  const Value missions = campaignlevels::data()[chapter];
  const int last = missions.isTable() ? static_cast<int>(missions.len()) : 0;
  return last > 0 && getMissionResult(chapter, last) > 0;
}

// With open missions {10, 3}, chapter 2 allows missions 1 to 3 and chapter 3 allows none. The
// first mission of an open chapter passes whatever its count says, so a stored count that reads as
// 0 does not lock the chapter.
bool CampaignMissionController::canStartMission(int chapter, int mission) const {
  if (chapter < 1 || chapter > static_cast<int>(_unlockedMissionIDs.len())) return false;
  return mission == 1 || (mission >= 1 && mission <= count(_unlockedMissionIDs[chapter]));
}

// A launch costs the crew number of the hull the player flies. Without a player or a ship, or with
// a crew that is no finite number, it costs nothing; a negative crew is raised to 0, since
// useUpSpaceFood() would otherwise add food.
double CampaignMissionController::getRequiredSpaceFood() const {
  if (debugSwitch("_FREE_CAMPAIGN_MISSIONS")) return 0;
  const auto& player = GameWorld::instance().getPlayer();
  if (!player || !player->getShip()) return 0;
  const Value crew = kelmora::config()["ships"][player->getShip()->getConfig()["shipId"]]["crew"];
  return crew.isNumber() && std::isfinite(crew.asNumber()) ? std::max(0.0, crew.asNumber()) : 0;
}

// False without a player, although the price is 0 then.
bool CampaignMissionController::hasEnoughSpaceFood() const {
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getSpaceFood() >= getRequiredSpaceFood();
}

// --- judging -----------------------------------------------------------------------------------------

bool CampaignMissionController::requirementsPass(const MissionRequirements& r, const CombatController& combat) {
  // Every goal that is set must hold, and unset ones are skipped, so empty requirements pass. The
  // same test serves the star tiers and a mission's `loseState`, whose goals have to keep holding
  // while the battle runs.
  const auto& ship = combat.getPlayer();
  const auto& station = combat.getPlayerSpaceStation();
  if (r.destroyShips) {
    // Tests for presence, not number: an id listed twice is met by one destroyed ship of that id.
    const auto destroyed = combat.getDestroyedShipIds(ENEMY_TEAM);
    for (const auto& id : *r.destroyShips) {
      if (destroyed.find(id) == destroyed.end()) return false;
    }
  }
  // Ships and stations count together: of 5 enemies, 3 ships and 1 station destroyed make 4, which
  // is not enough.
  if (r.destroyAllEnemies && combat.getAmountOfShipsDestroyed(ENEMY_TEAM) + combat.getAmountOfSpaceStationsDestroyed(ENEMY_TEAM) <
                                 combat.getTotalAmountOfShips(ENEMY_TEAM)) {
    return false;
  }
  if (r.shipsDestroyed && combat.getAmountOfShipsDestroyed(ENEMY_TEAM) < *r.shipsDestroyed) return false;
  // A station goal of a battle without the player's station: nothing to damage, nothing kept.
  if (r.spaceStationDamageTaken && station && station->getTotalTakenDamage() > *r.spaceStationDamageTaken) return false;
  if (r.spaceStationNotDestroyed && !(station && station->isAlive())) return false;
  if (r.spaceStationDestroyed && combat.getAmountOfSpaceStationsDestroyed(ENEMY_TEAM) < 1) return false;
  // Damage and time limits are inclusive: a value equal to the limit still passes.
  if (r.shipDamageTaken && ship && ship->getTotalTakenDamage() > *r.shipDamageTaken) return false;
  if (r.timeLimit && combat.getCombatDuration() > *r.timeLimit) return false;
  return true;
}

// Counts tiers from the first and stops at the first one missed, so meeting tiers 1 and 3 but not
// 2 gives 1 star. It reads the live combat controller, so it has to be asked before the battle is
// closed. A forced victory gives 1 without any judging.
int CampaignMissionController::getMissionRating() const {
  if (_forceVictory) return 1;
  const auto& combat = GameWorld::instance().getCombatController();
  if (!_currentMissionConfig || !combat) return 0;
  int stars = 0;
  for (const auto& tier : _currentMissionConfig->reward) {
    if (!requirementsPass(tier.requirements, *combat)) break;
    ++stars;
  }
  return stars;
}

// With a previous best of 1, star 2 is new and pays the tier's `firstPlay`, or the tier's own
// reward if it has none. Star 1 is a repeat and pays `consecutivePlays` if the tier has a
// `firstPlay`; a tier without one pays scraps equal to the mission's level, so 12 scraps at level
// 12.
std::optional<MissionReward> CampaignMissionController::getRewardType(const std::vector<MissionRewardTier>& tiers,
                                                                      int star, int previousScore, int level) {
  // Stars count from 1 and the vector from 0; a star outside the tiers has no reward.
  if (star < 1 || star > static_cast<int>(tiers.size())) return std::nullopt;
  const MissionRewardTier& tier = tiers[star - 1];
  // The cast gives both branches one type, so the reward part of the tier is returned without its
  // goals.
  if (previousScore < star) return tier.firstPlay ? *tier.firstPlay : static_cast<const MissionReward&>(tier);
  if (tier.firstPlay) return tier.consecutivePlays;
  MissionReward repeat;
  repeat.scraps = level;
  return repeat;
}

std::string CampaignMissionController::getRewardGoalText(const std::optional<MissionRequirements>& requirements,
                                                         const CampaignMissionRecord& mission) {
  // The first goal set, in the order of these tests, becomes the text even when the tier asks for
  // several, so moving a test changes what the player reads.
  if (!requirements) return {};
  const MissionRequirements& r = *requirements;
  if (r.shipsDestroyed) {
    if (*r.shipsDestroyed == 1) return kelmora::_T("DESTROY_1_SHIP", "Destroy 1 ship")->get();
    return filled(kelmora::_T("DESTROY_X_SHIPS", "Destroy ${amount} ships"), "amount", *r.shipsDestroyed);
  }
  if (r.destroyShips) return kelmora::_T("DESTROY_MAIN_SHIP", "Destroy main enemy ship")->get();
  if (r.destroyAllEnemies) return kelmora::_T("DESTROY_ALL_ENEMY_SHIPS", "Destroy all enemy ships")->get();
  if (r.spaceStationDamageTaken) {
    // A limit of 0 gets its own wording, as "no more than 0 damage" would read badly; the ship's
    // damage goal below does the same.
    if (*r.spaceStationDamageTaken == 0) return kelmora::_T("NO_DAMAGE_TO_SPACE_STATION", "Space station at full health")->get();
    return filled(kelmora::_T("SPACE_STATION_NO_MORE_THAN_X_DAMAGE", "No more than ${damage} damage to space station"),
                  "damage", *r.spaceStationDamageTaken);
  }
  if (r.spaceStationDestroyed) return kelmora::_T("DESTROY_SPACE_STATION", "Destroy the space station")->get();
  if (r.shipDamageTaken) {
    if (*r.shipDamageTaken == 0) return kelmora::_T("NO_DAMAGE_TO_SHIP", "Receive no damage")->get();
    return filled(kelmora::_T("SOME_DAMAGE_TO_SHIP", "Receive less than ${damage} damage"), "damage", *r.shipDamageTaken);
  }
  if (r.timeLimit) {
    double length = 100;
    if (mission.missionCfg.time) {
      length = *mission.missionCfg.time;
    } else {
      log->error("mission has time_limit but does not have a time limit! using 100 as default");
    }
    // The limit is given in time used, but the text names the time left: a battle of 120 with a
    // limit of 45 reads 75. A limit longer than the battle is held at 0.
    const double left = std::max(0.0, length - *r.timeLimit);
    return filled(kelmora::_T("COMPLETE_IN_X_TIME", "Complete before ${time}"), "time", Value(kelmora::_::simpleTime(left, 2)));
  }
  return {};
}

// --- windows -----------------------------------------------------------------------------------------

void CampaignMissionController::createConfirmationWindow(int chapter, int mission) {
  // A briefing already open is rewritten for the new mission, so there are never two on the window
  // controller.
  if (_missionConfirmation) {
    _missionConfirmation->updateLayout(chapter, mission);
    return;
  }
  auto window = std::make_shared<CampaignMissionConfirmationWindow>();
  window->initialize(weakSelf(), chapter, mission);
  _missionConfirmation = window;
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->push(window);
  log->info("Briefing of mission", getLevelFromIDs(chapter, mission), "open");
}

// The member is emptied first, so a call that comes back here during the removal or the hiding
// finds nothing and returns. The local reference keeps the window alive until hide() is done, even
// when its own close button started this.
void CampaignMissionController::closeConfirmationWindow() {
  auto window = std::exchange(_missionConfirmation, nullptr);
  if (!window) return;
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->remove(window);
  window->hide();
}

// Empties the member first, as for the briefing, so a repeated call does nothing.
void CampaignMissionController::closeResultsWindow() {
  auto window = std::exchange(_missionResultsWindow, nullptr);
  if (!window) return;
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->remove(window);
}

void CampaignMissionController::clean() {
  closeConfirmationWindow();
  closeResultsWindow();
}

// --- the mission's flow ------------------------------------------------------------------------------

void CampaignMissionController::startMission(int chapter, int mission, bool skipFoodUsage) {
  // A value left from an earlier battle would make getMissionRating() give 1 star without judging
  // this one.
  _forceVictory = false;
  closeConfirmationWindow();
  // The record doubles as the mark of a mission under way; resetMissionData() has to clear it
  // before the next launch is taken. The briefing is closed by now even if the launch is ignored.
  if (_currentMissionConfig) {
    log->debug("A mission is under way; the launch is ignored");
    return;
  }
  auto record = campaignlevels::mission(chapter, mission);
  if (!record) {
    log->warn("No campaign mission", chapter, mission);
    return;
  }
  _currentChapterID = chapter;
  _currentMissionID = mission;
  // Set before the dialog opens, so a second launch while it is showing is turned away above.
  _currentMissionConfig = std::move(record);
  const bool neverWon = getMissionResult(chapter, mission) == 0;
  auto weak = weakSelf();
  auto go = [weak, chapter, mission, skipFoodUsage] {
    if (auto self = weak.lock()) self->battleSequence(chapter, mission, skipFoodUsage);
  };
  // The talk before the mission plays until the mission has been won once; after that the battle
  // sequence starts directly.
  if (neverWon && !_currentMissionConfig->dialogPriorToMission.empty()) {
    showDialog(_currentMissionConfig->dialogPriorToMission, go);
  } else {
    go();
  }
}

// Warps the player's ship out, waits WARP_IN_TIME, covers the screen with a fade and loads the
// battle behind it. Touches are off for that time, so no tap on the map can interfere with the
// change.
void CampaignMissionController::battleSequence(int chapter, int mission, bool skipFoodUsage) {
  sendAnalytics("start_pve", chapter, mission);
  auto& world = GameWorld::instance();
  if (const auto& map = world.getSpaceMap(); map && map->getSpaceHud()) map->getSpaceHud()->warpOutShip();
  kelmora::TouchInputService::instance().setHandleTouches(false);
  auto weak = weakSelf();
  if (_timer) _timer->cancel();
  _timer = kelmora::Engine::get().after(WARP_IN_TIME, [weak, chapter, mission, skipFoodUsage] {
    auto self = weak.lock();
    if (!self) return;
    self->fadeThen(1, [weak, chapter, mission, skipFoodUsage] {
      auto self = weak.lock();
      // Comes before the test for a live controller, so that a controller gone during the fade
      // does not leave the touches off.
      kelmora::TouchInputService::instance().setHandleTouches(true);
      if (!self) return;
      int c = chapter, m = mission;
      // A chapter of 0 or less means the latest open one, and a mission of 0 or less the highest
      // open in it: with open missions {10, 4}, 0 and 0 become chapter 2, mission 4. The lower
      // bound of 1 covers empty progress.
      if (c <= 0) c = std::max(1, static_cast<int>(self->_unlockedMissionIDs.len()));
      if (m <= 0) m = std::max(1, count(self->_unlockedMissionIDs[c]));
      auto record = campaignlevels::mission(c, m);
      if (!record) {
        log->warn("No campaign mission", c, m);
        // The screen is already covered here, so giving up means clearing the state for the next
        // launch and fading back in.
        self->resetMissionData();
        self->fadeThen(0, {});
        return;
      }
      // The mission object takes a copy of the record, so it must be made before the record is
      // moved into the member below.
      self->_missionObject = std::make_shared<CampaignMission>(*record, c, m);
      self->_currentChapterID = c;
      self->_currentMissionID = m;
      self->_currentMissionConfig = std::move(record);
      self->loadBattle(skipFoodUsage, false);
    });
  });
}

void CampaignMissionController::loadBattle(bool skipFoodUsage, bool restart) {
  auto& world = GameWorld::instance();
  const auto& combat = world.getCombatController();
  // On a restart the old battle is still loaded and has to be closed before its config is loaded
  // again. The map is already hidden and the parallax set then, so that block below is skipped.
  if (restart && combat && combat->isLoaded()) combat->close();
  // A restart pays the food again unless the caller asks to skip it.
  if (!skipFoodUsage) useUpSpaceFood();
  // Fired before the battle's config is loaded, so listeners know of the mission before its combat
  // begins.
  kelmora::Events::instance().fire(EVENTS::StartedMission, Value(std::static_pointer_cast<kelmora::Object>(_missionObject)));
  if (!restart) {
    if (const auto& map = world.getSpaceMap()) map->hide(false);
    world.setParallaxConfig(combatParallax(), true);
    kelmora::Nikon::instance().forceRunSeekPositionCallbacks();
  }
  const Value ship = world.getPlayer() ? world.getPlayer()->getShipConfig() : Value::table();
  const std::string title = "Mission: " + kelmora::textOf(_currentMissionConfig->title);
  if (combat) combat->loadConfig(ship, _currentMissionConfig->missionCfg.record, Value(title));
  // Registered after the battle's triggers, so that an event that makes a trigger spawn enemies
  // reaches the trigger first: the battle is not judged over while its spawn is on the way.
  listen(true);
  fadeThen(0, {});
  log->info("Mission", getLevelFromIDs(_currentChapterID, _currentMissionID), "started");
  // A restart does not play the mission's dialog again.
  afterLoad(!restart);
}

// Ends by telling the combat that the opening talk is over, on one of two routes: after
// WARP_IN_TIME when there is no dialog, or when the dialog's last page is closed. The dialog plays
// only on a first load of a mission not yet won.
void CampaignMissionController::afterLoad(bool allowDialog) {
  auto weak = weakSelf();
  auto closed = [] {
    if (const auto& combat = GameWorld::instance().getCombatController()) combat->dialogClosed(true);
  };
  const bool dialog = allowDialog && !_currentMissionConfig->dialog.empty() &&
                      getMissionResult(_currentChapterID, _currentMissionID) == 0;
  if (!dialog) {
    if (_timer) _timer->cancel();
    _timer = kelmora::Engine::get().after(WARP_IN_TIME, [weak, closed] {
      if (weak.lock()) closed();
    });
    return;
  }
  auto run = [weak, closed] {
    auto self = weak.lock();
    if (!self || !self->_currentMissionConfig) return;
    const auto& combat = GameWorld::instance().getCombatController();
    // The battle stands still and takes no input while the dialog is open. Both are undone in the
    // callback below, which showDialog() also runs when no dialog comes up, so the battle does not
    // stay paused.
    if (combat) {
      combat->pause(true);
      combat->setPlayerInputEnabled(false);
    }
    self->showDialog(self->_currentMissionConfig->dialog, [closed] {
      if (const auto& combat = GameWorld::instance().getCombatController()) {
        combat->unpause();
        combat->setPlayerInputEnabled(true);
      }
      closed();
    });
  };
  const auto& combat = GameWorld::instance().getCombatController();
  // Normally the dialog waits until the ship has warped in. Without that animation, or without a
  // ship, there is no warp-in to wait for, so it starts at once.
  if (_currentMissionConfig->missionCfg.playerNoAnim || !combat || !combat->getPlayer()) {
    run();
  } else {
    combat->getPlayer()->setOnFinishWarpInCallback(run);
  }
}

void CampaignMissionController::showDialog(const std::vector<CampaignDialogLine>& lines, std::function<void()> done) {
  // Each way out of this method must lead to `done`, at once or on the last page: the callers use
  // it to go on to the battle or to unpause it.
  const auto& wrapper = GameWorld::instance().getTutorialWrapper();
  Value pages = Value::table();
  for (const auto& line : lines) pages.append(line.record);
  if (!wrapper) {
    done();
    return;
  }
  wrapper->startDialog(pages);
  wrapper->setTimer(0);
  const auto& box = wrapper->getDialogBox();
  // No dialog came up, for instance because the wrapper has no box, so there will be no last page
  // to wait for.
  if (!box || !wrapper->isShowingDialog()) {
    done();
    return;
  }
  // The box stores the callback set below, so a strong reference to the box inside it would keep
  // the box alive through itself.
  std::weak_ptr<TutorialWrapper> weakWrapper = wrapper;
  std::weak_ptr<DialogBox> weakBox = box;
  // Wraps the tutorial's own callback: that one still turns the pages, and its result, true on the
  // last page, is passed on to the box unchanged.
  box->setOnCloseCallback([next = wrapper->getNextCallback(), weakWrapper, weakBox, done](const Value& page) {
    const bool last = next(page);
    if (last) {
      auto w = weakWrapper.lock();
      if (auto b = weakBox.lock(); b && w) b->setOnCloseCallback(w->getNextCallback());
      done();
    }
    return last;
  });
}

void CampaignMissionController::restartCurrentMission(bool skipFoodUsage) {
  // The mission object is made just before the first load, so this turns down a restart while the
  // mission is still on its way to the battle.
  if (!_currentMissionConfig || !_missionObject) return;
  auto weak = weakSelf();
  fadeThen(1, [weak, skipFoodUsage] {
    auto self = weak.lock();
    kelmora::TouchInputService::instance().setHandleTouches(true);
    // Tested again because the mission may have been reset while the screen was fading.
    if (!self || !self->_currentMissionConfig) return;
    self->loadBattle(skipFoodUsage, true);
  });
}

void CampaignMissionController::useUpSpaceFood() {
  if (debugSwitch("_FREE_CAMPAIGN_MISSIONS")) return;
  const double food = getRequiredSpaceFood();
  const auto& map = GameWorld::instance().getSpaceMap();
  // One store pays, not both: the temporary inventory when the space map has one, otherwise the
  // player.
  if (map && map->getTemporaryInventory()) {
    map->getTemporaryInventory()->changeSpaceFood(-food);
  } else if (const auto& player = GameWorld::instance().getPlayer()) {
    player->addSpaceFood(-food, true);
  }
}

// Tells that the battle is decided, not who won it: the player's ship is lost, a `loseState` goal
// no longer holds, or no enemy is alive. onCombatFinished() settles the winner.
bool CampaignMissionController::isMissionOver() const {
  const auto& combat = GameWorld::instance().getCombatController();
  if (!combat || !_currentMissionConfig) return false;
  const auto& ship = combat->getPlayer();
  if (!ship || !ship->isAlive()) return true;
  if (_currentMissionConfig->loseState && !requirementsPass(*_currentMissionConfig->loseState, *combat)) return true;
  return combat->getNumAliveShips(ENEMY_TEAM) == 0;
}

void CampaignMissionController::handleEvent(const std::string&, const kelmora::Args&) {
  const auto& combat = GameWorld::instance().getCombatController();
  // The event's name and arguments do not matter; each event is just a reason to look at the
  // battle again. A pending _judgeAgain keeps it to one check, however many events a frame brings.
  if (!combat || !combat->isInCombat() || _judgeAgain || !isMissionOver()) return;
  // Judged again on the next frame: the event that downed the last enemy may make a trigger
  // spawn more, whichever of us hears it first.
  auto weak = weakSelf();
  _judgeAgain = kelmora::Engine::get().addFrameCallback([weak](double) {
    auto self = weak.lock();
    if (!self) return;
    // The check runs once: it takes itself off and sets the id to 0, so a later event can ask for
    // another.
    kelmora::Engine::get().removeFrameCallback(std::exchange(self->_judgeAgain, 0));
    const auto& combat = GameWorld::instance().getCombatController();
    // All conditions are tested anew, as a frame has passed: the battle may have ended, the
    // mission been booked (which clears _listening) or new enemies appeared.
    if (combat && combat->isInCombat() && self->_listening && self->isMissionOver()) combat->finishCombat();
  });
}

// The battle is judged first, then booked by finishMission() or failMission(), then shown, and the
// MissionOver event comes last, when the results window already exists.
void CampaignMissionController::onCombatFinished(bool forceVictory) {
  _forceVictory = forceVictory;
  if (!_currentMissionConfig) return;
  const auto& combat = GameWorld::instance().getCombatController();
  bool victory = forceVictory;
  if (!forceVictory && combat) {
    const auto& ship = combat->getPlayer();
    if (!ship || !ship->isAlive()) {
      victory = false;
    } else if (_currentMissionConfig->loseState && !requirementsPass(*_currentMissionConfig->loseState, *combat)) {
      victory = false;
    } else {
      // With the ship alive and `loseState` kept, the first star's goals decide. A mission without
      // reward tiers can be won by force alone.
      victory = !_currentMissionConfig->reward.empty() && requirementsPass(_currentMissionConfig->reward[0].requirements, *combat);
    }
  }
  // Read before finishMission(), which overwrites the stored result; the results window needs the
  // old one. A forced victory is shown as a first win with 1 star.
  const int previous = forceVictory ? 0 : getMissionResult(_currentChapterID, _currentMissionID);
  const int stars = forceVictory ? 1 : getMissionRating();
  const int chapter = _currentChapterID, mission = _currentMissionID;
  log->info("Mission", getLevelFromIDs(chapter, mission), "over:", victory ? "victory with" : "defeat with", stars,
            "stars");
  if (victory) {
    sendAnalytics("won_pve", chapter, mission);
    finishMission();
    kelmora::AudioService::instance().playSound("combat_victory");
  } else {
    sendAnalytics("lost_pve", chapter, mission);
    failMission();
    kelmora::AudioService::instance().playSound("combat_defeat");
  }
  showResults(victory, stars, previous);
  kelmora::Events::instance().fire(EVENTS::MissionOver);
}

void CampaignMissionController::showResults(bool victory, int stars, int previousStars) {
  auto window = std::make_shared<CampaignMissionFinishedPopup>();
  window->initialize(victory, false, stars, previousStars,
                     _currentMissionConfig ? _currentMissionConfig->reward : std::vector<MissionRewardTier>{},
                     _currentChapterID, _currentMissionID);
  _missionResultsWindow = window;
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->push(window);
}

void CampaignMissionController::pay(const MissionReward& reward) {
  auto& world = GameWorld::instance();
  const auto& map = world.getSpaceMap();
  const auto inventory = map ? map->getTemporaryInventory() : nullptr;
  const auto& player = world.getPlayer();
  // Credits and scraps go into the temporary inventory while the space map has one, and straight
  // to the player otherwise. A ship item, further down, is made for the player directly.
  if (reward.credits) {
    if (inventory) inventory->addCredits(*reward.credits);
    else if (player) player->addCredits(*reward.credits);
  }
  if (reward.scraps) {
    if (inventory) inventory->addScraps(*reward.scraps);
    else if (player) player->addScraps(*reward.scraps);
  }
  if (reward.material && inventory) inventory->addItemType(reward.material->type, reward.material->amount);
  if (reward.shipItem && player) {
    Value rarities = Value::table();
    for (const auto& r : reward.shipItem->rarities) rarities.append(Value::record({{"chance", r.chance}, {"rarity", Value(r.rarity)}}));
    Value items = Value::table();
    for (const auto& id : reward.shipItem->items) items.append(Value(id));
    std::optional<double> level;
    // The item's level follows the player's ship when the reward asks for it and is left unset
    // otherwise.
    if (reward.shipItem->playerLevel && player->getShip()) level = player->getShip()->getLevel();
    player->createShipItem(Value(), rarities, reward.shipItem->items.empty() ? Value() : items, level);
  }
}

void CampaignMissionController::giveReward() {
  if (!_currentMissionConfig) return;
  // The old best, so this has to run before finishMission() stores the new one, or new stars would
  // be paid as repeats. With an old best of 1 and a rating of 3, star 1 pays its repeat reward and
  // stars 2 and 3 their first-time ones.
  const int previous = getMissionResult(_currentChapterID, _currentMissionID);
  // A forced victory rates 1 even for a mission without tiers, so the count is held to the tiers
  // there are.
  const int stars = std::min(static_cast<int>(_currentMissionConfig->reward.size()), getMissionRating());
  for (int star = 1; star <= stars; ++star) {
    if (auto reward = getRewardType(_currentMissionConfig->reward, star, previous, _currentMissionConfig->level)) pay(*reward);
  }
}

void CampaignMissionController::finishMission() {
  if (_missionObject) _missionObject->finish();
  const int chapter = _currentChapterID, mission = _currentMissionID;
  // The chapter's first win: its table has to exist before the result is written into it below.
  if (!_missionResults[chapter].isTable()) _missionResults.set(Value(chapter), Value::table());
  giveReward();
  // A weaker replay does not lower the stored stars.
  const int best = std::max(getMissionResult(chapter, mission), getMissionRating());
  _missionResults[chapter].set(Value(mission), Value(best));
  const Value missions = campaignlevels::data()[chapter];
  const int last = missions.isTable() ? static_cast<int>(missions.len()) : 0;
  if (mission >= last) {
    // A list no longer than this chapter's number means the next chapter is not open yet.
    // Replaying the last mission therefore does not set an already open chapter back to mission 1.
    if (campaignlevels::mission(chapter + 1, 1) && static_cast<int>(_unlockedMissionIDs.len()) <= chapter) {
      _unlockedMissionIDs.set(Value(chapter + 1), Value(1));
    }
  } else if (count(_unlockedMissionIDs[chapter]) == mission) {
    _unlockedMissionIDs.set(Value(chapter), Value(mission + 1));
  }
  // Fired after the result and the opened missions are stored, so listeners read the new progress.
  kelmora::Events::instance().fire(EVENTS::FinishedMission, Value(std::static_pointer_cast<kelmora::Object>(_missionObject)));
  listen(false);
}

void CampaignMissionController::failMission() {
  kelmora::Events::instance().fire(EVENTS::FailedMission, Value(std::static_pointer_cast<kelmora::Object>(_missionObject)));
  if (_missionObject) _missionObject->fail();
  // Combat events after the defeat are no longer judged. Progress stays as it was.
  listen(false);
}

void CampaignMissionController::resetMissionData() {
  _currentChapterID = 0;
  _currentMissionID = 0;
  _currentMissionConfig.reset();
  _missionObject.reset();
}

// Covers the screen, swaps the battle for the space map behind it and uncovers it again. The event
// is fired at the end of the second fade, when the map can be seen; an empty name fires none.
void CampaignMissionController::fadeOutToSpaceMap(const std::string& finishFadeEvent, const Value& object) {
  auto weak = weakSelf();
  fadeThen(1, [weak, finishFadeEvent, object] {
    auto self = weak.lock();
    kelmora::TouchInputService::instance().setHandleTouches(true);
    if (!self) return;
    auto& world = GameWorld::instance();
    if (const auto& combat = world.getCombatController(); combat && combat->isLoaded()) combat->close();
    kelmora::AudioService::instance().switchMusic("");
    if (const auto& map = world.getSpaceMap()) map->show();
    self->fadeThen(0, [finishFadeEvent, object] {
      if (!finishFadeEvent.empty()) kelmora::Events::instance().fire(finishFadeEvent, object);
    });
  });
}

void CampaignMissionController::listen(bool on) {
  // Keeps the handler registered at most once, and _listening true exactly while it is, which the
  // destructor and the delayed judgement rely on.
  if (on == _listening) return;
  _listening = on;
  auto& events = kelmora::Events::instance();
  if (on) {
    events.addEventHandler(std::dynamic_pointer_cast<kelmora::EventHandler>(shared_from_this()));
  } else {
    events.removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  }
}

void CampaignMissionController::fadeThen(double alpha, std::function<void()> then) {
  // One fade can wait at a time: a new request drops the waiting one together with its `then`.
  cancelPendingFade();
  const auto& map = GameWorld::instance().getSpaceMap();
  // Without a map there is nothing to fade, so the next step runs at once and the flow does not
  // stall.
  if (!map) {
    if (then) then();
    return;
  }
  if (map->setTargetAlpha(alpha, then)) return;
  // The overlay is busy with an earlier fade: ask again each frame until it takes this one.
  auto weak = weakSelf();
  _fadeRetry = kelmora::Engine::get().addFrameCallback([weak, alpha, then](double) {
    auto self = weak.lock();
    if (!self) return;
    const auto& map = GameWorld::instance().getSpaceMap();
    if (!map || map->setTargetAlpha(alpha, then)) {
      self->cancelPendingFade();
      if (!map && then) then();
    }
  });
}

// Stops the waiting retry only; a fade the map has already accepted runs on. An id of 0 means none
// is waiting.
void CampaignMissionController::cancelPendingFade() {
  if (_fadeRetry) kelmora::Engine::get().removeFrameCallback(_fadeRetry);
  _fadeRetry = 0;
}

// --- the record --------------------------------------------------------------------------------------

Value CampaignMissionController::serialize() const {
  // Numbers pass through count() on the way out, so what is written is whole and not negative.
  Value unlocked = Value::table();
  for (std::size_t i = 1; i <= _unlockedMissionIDs.len(); ++i) unlocked.append(Value(count(_unlockedMissionIDs[static_cast<int>(i)])));
  Value results = Value::table();
  // The lists have no stored length to go by: they end at the first chapter that is no table and
  // the first mission that is no number.
  for (int chapter = 1;; ++chapter) {
    const Value missions = _missionResults[chapter];
    if (!missions.isTable()) break;
    Value list = Value::table();
    for (int mission = 1;; ++mission) {
      const Value stars = missions[mission];
      if (!stars.isNumber()) break;
      list.append(Value(count(stars)));
    }
    results.append(list);
  }
  // A campaign not begun reads back from the empty record, so it is written as one (saves made
  // before any mission keep their bytes).
  if (results.len() == 0 && unlocked.len() == 1 && unlocked[1] == Value(1)) return Value::table();
  return Value::record({{"unlockedMissionIDs", unlocked}, {"missionResults", results}});
}

// Each of the two tables is replaced only if the data has it. The empty record of a campaign not
// begun therefore leaves the constructor's start values in place.
void CampaignMissionController::deserialize(const Value& data) {
  if (!data.isTable()) return;
  if (data["unlockedMissionIDs"].isTable()) {
    _unlockedMissionIDs = Value::table();
    for (std::size_t i = 1; i <= data["unlockedMissionIDs"].len(); ++i) {
      _unlockedMissionIDs.append(Value(storedCount(data["unlockedMissionIDs"][static_cast<int>(i)])));
    }
  }
  if (data["missionResults"].isTable()) {
    _missionResults = Value::table();
    const Value stored = data["missionResults"];
    for (std::size_t c = 1; c <= stored.len(); ++c) {
      const Value missions = stored[static_cast<int>(c)];
      Value copy = Value::table();
      // A chapter that is no table becomes an empty list and is not left out, so the chapters
      // after it keep their numbers.
      if (missions.isTable()) {
        for (std::size_t m = 1; m <= missions.len(); ++m) copy.append(Value(storedCount(missions[static_cast<int>(m)])));
      }
      _missionResults.append(copy);
    }
  }
}

}  // namespace korvane
