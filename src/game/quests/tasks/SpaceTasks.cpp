/*
 * Turns the player's battles, ship changes and campaign missions into quest progress. Most steps
 * are a single flag that an event or the start raises; no event handler here lowers it again, and
 * FlagTask saves and loads it under savedKey(). Some handlers judge the event by its arguments,
 * while the equipment steps take ATTACHED_PART only as a signal and read the player's current ship
 * configuration. The winning streak stands apart: it is a number that can fall back to 0, both on
 * a lost battle and on a load.
 */
#include "game/quests/tasks/SpaceTasks.h"

#include "game/root/GameController.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMission.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "kelmora/foundation/log/Logging.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ShipNamingPopup.h"

namespace korvane {

using kelmora::Value;

namespace {

Value arg(const kelmora::Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }
// Takes only a value that is itself a number; anything else, an absent one included, gives the
// fallback.
double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }
// Null when there is no game or no player yet, so callers test the result. The pointer is borrowed
// from the controller and should not be kept beyond the call.
Player* player() { return GameController::exists() ? GameController::instance().getPlayer().get() : nullptr; }
constexpr int ENEMY_TEAM = CombatController::TEAMS::ENEMY;
kelmora::LoggerHandle log("korvane.achievements.tasks.WarpInEnemyAchievementTask");

}  // namespace

// --- win_in_row ------------------------------------------------------------------------------

void WinInRowTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  _inBattle = false;
}

void WinInRowTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event == BATTLE_STARTED) {
    _inBattle = true;
  } else if (event == BATTLE_FINISHED) {
    // A first argument of 1 is a win; any other value, or none, breaks the streak. Win, win, loss,
    // win gives 1, 2, 0, 1.
    _n = arg(args, 0) == Value(1) ? _n + 1 : 0;
    _inBattle = false;
  }
}

// The battle mark is saved because the load depends on it: a streak of 2 saved between battles
// loads as 2, but saved during one it loads as 0.
Value WinInRowTask::serialize() { return Value::record({{"count", _n}, {"in_battle", _inBattle}}); }

void WinInRowTask::deserialize(const Value& data, const Value&) {
  _n = numberOr(data["count"], 0);
  _inBattle = data["in_battle"].truthy();
  // An attack under way at the save never reported its result: it counts as lost.
  if (_inBattle) {
    _n = 0;
    _inBattle = false;
  }
}

// --- flags -----------------------------------------------------------------------------------

Value FlagTask::serialize() { return Value::record({{savedKey(), _completed}}); }

void FlagTask::deserialize(const Value& data, const Value&) { _completed = data[savedKey()].truthy(); }

// --- equip_items -----------------------------------------------------------------------------

void EquipItemsTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  _count = numberOr(cfg["count"], 1);
  _quality = cfg["quality"].asString("");
}

void EquipItemsTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == ATTACHED_PART) recount();
}

void EquipItemsTask::recount() {
  // Once reached, the goal stays reached, even if the parts are taken off later.
  if (_completed) return;
  auto* p = player();
  if (!p) return;
  // Counts afresh from the parts now on the ship, so a part removed before the goal is met no
  // longer counts and one that stays is not counted twice.
  _n = 0;
  if (auto items = p->getShipConfig()["items"].tablePtr()) {
    items->forEach([&](const Value&, const Value& part) {
      // The callback cannot end the walk, so the flag makes it pass over the remaining parts: with
      // 3 wanted and 5 that match, _n stops at 3.
      if (!_completed && part["quality"].asString("") == _quality) {
        _n += 1;
        if (_n >= _count) _completed = true;
      }
    });
  }
}

// --- upgrade_ship ----------------------------------------------------------------------------

void UpgradeShipTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  // These stay plain Values because their absence matters: without upgrade_to no event completes
  // the step, and only a numeric level together with a type makes getProgress show levels.
  _upgradeTo = cfg["upgrade_to"];
  _levelWanted = cfg["level"];
  _type = cfg["type"];
}

void UpgradeShipTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  // The upgrade must equal the wanted value exactly; going beyond it in one step does not count.
  if (event == GameEvents::SHIP_UPGRADED && !_upgradeTo.isNil() && arg(args, 0) == _upgradeTo) _completed = true;
}

// With a level and a type, progress is read live from the ship or station and is independent of
// _completed. With 5 wanted, level 3 shows 3 of 5 and level 8 shows 5 of 5; without a player or
// holder the level is 0. Any type other than "station" means the ship.
kelmora::AchievementTask::Progress UpgradeShipTask::getProgress() const {
  if (_levelWanted.isNumber() && !_type.isNil()) {
    const double wanted = _levelWanted.asNumber();
    double level = 0;
    if (auto* p = player()) {
      const auto& holder = _type == Value("station") ? p->getSpaceStation() : p->getShip();
      if (holder) level = holder->getLevel();
    }
    return {std::min(level, wanted), wanted};
  }
  return {_completed ? 1.0 : 0.0, 1};
}

// --- fill_ship_slots -------------------------------------------------------------------------

void FillShipSlotsTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  _slots = cfg["slots"].isTable() ? cfg["slots"] : Value::table();
}

void FillShipSlotsTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event != EquipItemsTask::ATTACHED_PART) return;
  auto* p = player();
  if (!p) return;
  const Value items = p->getShipConfig()["items"];
  // Each listed slot must hold a part, and the first empty one ends the check: with two slots
  // listed and only the first filled, the flag stays down. An empty list has nothing to fail, so
  // the first attached part completes the step.
  for (std::size_t i = 1; i <= _slots.len(); ++i) {
    if (!items.isTable() || !items[_slots[static_cast<int>(i)]].isTable()) return;
  }
  _completed = true;
}

// --- select_ship_name ------------------------------------------------------------------------

void SelectShipNameTask::onStart() {
  if (!GameController::exists()) return;
  // Showing the popup does not finish the step; that takes NAME_APPLIED, whoever fires it.
  if (const auto& popups = GameController::instance().getPopupController()) popups->push(ShipNamingPopup::create());
}

void SelectShipNameTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == NAME_APPLIED) _completed = true;
}

// --- ship_reached_health ---------------------------------------------------------------------

void ShipReachedHealthAchievementTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  _healthLevel = numberOr(cfg["health_level"], 0);
}

void ShipReachedHealthAchievementTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != TOOK_DAMAGE) return;
  auto ship = arg(args, 0).as<Ship>();
  // Rejects a first argument that is not a ship, and the player's own ship. The test on maximum
  // health must come before the division below.
  if (!ship || ship->isPlayerShip() || ship->getMaxHealth() <= 0) return;
  // The level is a fraction of full health, not points: at 0.5, a ship with a maximum of 200
  // completes the step at 100 or less.
  if (ship->getHealth() / ship->getMaxHealth() <= _healthLevel) _completed = true;
}

Value ShipReachedHealthAchievementTask::serialize() {
  Value out = FlagTask::serialize();
  if (_skip) out.set("skip", true);
  return out;
}

void ShipReachedHealthAchievementTask::deserialize(const Value& data, const Value& parent) {
  FlagTask::deserialize(data, parent);
  // Only raises the skip, so loading a record without it leaves one that is already set.
  if (data["skip"].truthy()) _skip = true;
}

// --- warp_in_enemy ---------------------------------------------------------------------------

void WarpInEnemyAchievementTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  _entry = cfg["config"];
}

// Finishes at the start without awaiting an event, also when createShip returns no ship. The new
// ship joins the team its entry names, or ENEMY_TEAM when that is not a number.
void WarpInEnemyAchievementTask::onStart() {
  auto* combat = GameController::exists() ? GameController::instance().getCombatController().get() : nullptr;
  if (!combat || !combat->isInCombat()) {
    // Only a running battle takes the ship; the step is passed all the same.
    log->warn("No space battle is running: no enemy is warped in");
  } else if (auto ship = combat->createShip(_entry, static_cast<int>(numberOr(_entry["team"], ENEMY_TEAM)))) {
    ship->enableAI();
    combat->createShipPointer(ship, false);
  }
  _completed = true;
}

Value WarpInEnemyAchievementTask::serialize() {
  Value out = FlagTask::serialize();
  if (_skip) out.set("skip", true);
  return out;
}

void WarpInEnemyAchievementTask::deserialize(const Value& data, const Value& parent) {
  FlagTask::deserialize(data, parent);
  if (data["skip"].truthy()) _skip = true;
}

// --- campaign missions -----------------------------------------------------------------------

void ReachCampaignLevelTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  _level = numberOr(cfg["level"], 0);
}

void ReachCampaignLevelTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != FINISHED_MISSION) return;
  // Later missions count too: with level 5 wanted, finishing level 7 completes the step. The null
  // test comes first because the argument may not be a mission.
  if (auto mission = arg(args, 0).as<CampaignMission>(); mission && mission->getLevel() >= _level) _completed = true;
}

void StartCampaignMissionAchievementTask::initConfig(const Value& cfg) {
  FlagTask::initConfig(cfg);
  _missionLevel = numberOr(cfg["mission_level"], 0);
}

void StartCampaignMissionAchievementTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != STARTED_MISSION) return;
  // Unlike the finishing step above, the level must match exactly: with 5 wanted, starting level 7
  // does nothing.
  if (auto mission = arg(args, 0).as<CampaignMission>(); mission && mission->getLevel() == _missionLevel) _completed = true;
}

}  // namespace korvane
