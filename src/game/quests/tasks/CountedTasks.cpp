/*
 * Runs many counting quest tasks from one table instead of one class each. A row of countedKinds
 * names a kind's events and, where it needs them, its keys and functions, and CountedKindTask
 * follows its row through _kind. For a matching event, a row with a read function has _n
 * recomputed from the game, while any other row passes the event through admits and then adds its
 * amount, or 1. initConfig must come before events and before deserialize, since it sets the
 * filter and the target and clears the count.
 */
#include "game/quests/tasks/CountedTasks.h"

#include <algorithm>

#include "game/quests/RecordLists.h"
#include "game/quests/tasks/SpaceTasks.h"
#include "game/core/config/BuildingCatalogue.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/battle/BattleController.h"
#include "game/space/CampaignMissionController.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/Alien.h"
#include "game/core/player/TechTree.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "kelmora/map/MapObject.h"

namespace korvane {

using kelmora::Args;
using kelmora::Value;

namespace {

Value arg(const Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }

// Null before the game controller exists; the readers turn that into nullopt, which leaves a
// task's count as it was.
const EconomyData* economy() { return GameController::exists() ? GameController::instance().getEconomy() : nullptr; }

// --- what the rows' events name ---------------------------------------------------------------

// A map object's catalogue id, or the value's own text.
std::optional<std::string> firstId(const Args& args) {
  const Value v = arg(args, 0);
  if (auto object = v.as<kelmora::MapObject>()) return object->getId().toString();
  return v.toString();
}

std::optional<std::string> firstText(const Args& args) { return arg(args, 0).toString(); }

// The road's type is the third argument of the event; the first holds the path that pathCells
// measures.
std::optional<std::string> roadType(const Args& args) { return arg(args, 2).toString(); }

std::optional<std::string> expeditionDifficulty(const Args& args) {
  auto centre = arg(args, 0).as<colony::ExpeditionCenter>();
  // nullopt when the argument is no expedition centre. A task that lists difficulties then turns
  // the launch down, while one without a list never asks.
  return centre ? centre->getDifficulty() : std::nullopt;
}

// The goods of a marketplace offer.
std::optional<std::string> soldItem(const Args& args) { return arg(args, 0)["item"].toString(); }

// --- what they add ----------------------------------------------------------------------------

// Every cell of the path counts, also cells that carried the road before.
double pathCells(const Args& args) { return static_cast<double>(arg(args, 0).len()); }

// The offer's count, read as a number.
double soldCount(const Args& args) { return kelmora::toNumber(arg(args, 0)["count"]).asNumber(0); }

// An enemy ship or station destroyed in a live battle, not in a replay.
double enemyDestroyed(const Args& args) {
  // Returning 0 leaves the count where it is; the ships_destroyed row has no id filter, so replays
  // are held back here.
  if (arg(args, 1).truthy()) return 0;
  auto ship = arg(args, 0).as<Ship>();
  // An object that is no Ship, or belongs to another team, adds 0.
  return ship && ship->getTeam() == CombatController::TEAMS::ENEMY ? 1 : 0;
}

// --- what the readers read --------------------------------------------------------------------

std::optional<double> standingBuildings(const CountedKindTask& task, const Args*) {
  const EconomyData* e = economy();
  // nullopt keeps the last count; returning 0 would wipe it.
  if (!e) return std::nullopt;
  double sum = 0;
  for (const auto& id : task.getIds()) sum += e->getNumCurrentBuildings(id);
  return sum;
}

std::optional<double> livingPeeps(const CountedKindTask& task, const Args*) {
  const EconomyData* e = economy();
  if (!e) return std::nullopt;
  double sum = 0;
  for (const auto& type : task.getIds()) sum += numberOr(e->getPeeps()[type], 0);
  return sum;
}

// The ground battles' all-time total of killed aliens.
std::optional<double> aliensKilled(const CountedKindTask&, const Args* heard) {
  // The battle controller counts a death in its own handler, which the bus serves after the
  // quests: the alien's death just reported is not in its total yet.
  int notYetCounted = 0;
  // heard is null for a read that no event caused, as on configuration; nothing is pending then
  // and the total is taken as it is.
  if (heard) {
    // The death of something other than an alien gives nullopt, so the count is not touched.
    if (!arg(*heard, 0).as<Alien>()) return std::nullopt;
    notYetCounted = 1;
  }
  if (!GameController::exists()) return std::nullopt;
  const auto& battles = GameController::instance().getBattleController();
  if (!battles) return std::nullopt;
  // With 41 counted so far and one alien's death just heard, this gives 42.
  return battles->getTotalKilledAliens() + notYetCounted;
}

// Campaign missions whose best result has at least the stars asked for.
std::optional<double> missionsWithStars(const CountedKindTask& task, const Args*) {
  if (!GameController::exists()) return std::nullopt;
  const auto& campaign = GameController::instance().getCampaignMissionController();
  if (!campaign) return std::nullopt;
  double n = 0;
  if (auto chapters = campaign->getMissionResults().tablePtr()) {
    // Results are tables of missions inside a table of chapters; a chapter entry that is no table
    // is skipped.
    chapters->forEach([&](const Value&, const Value& missions) {
      if (auto t = missions.tablePtr()) {
        t->forEach([&](const Value&, const Value& stars) {
          // With 2 stars asked for, missions at 3, 2 and 1 add 2 to the count. A result that is no
          // number counts as 0 stars.
          if (numberOr(stars, 0) >= task.getParameter()) n += 1;
        });
      }
    });
  }
  // Without any results this is 0 and does replace the count, unlike the nullopt given when there
  // is no campaign.
  return n;
}

// The buildings a task asks for must be buildable.
void makeBuildable(const CountedKindTask& task) {
  if (!GameController::exists()) return;
  const auto& player = GameController::instance().getPlayer();
  TechTree* tree = player ? player->getTechTree().get() : nullptr;
  if (!tree) return;
  // Needs the ids already read, which is why initConfig calls it last.
  for (const auto& id : task.getIds()) {
    for (const auto& tech : textList(buildingcatalogue::record(id)["required_tech"])) tree->unlock(tech);
  }
}

}  // namespace

std::span<const CountedKind> countedKinds() {
  using Ids = CountedKind::Ids;
  // Static, because the returned span only points at the rows and owns nothing. Designated
  // initialisers have to keep the order in which CountedKind declares its members. A row with read
  // has no use for subject or amount, as handleEvent does not ask for them there.
  static const CountedKind kinds[] = {
      {.id = "building",
       .className = "korvane.achievements.tasks.BuildingAchievementTask",
       .idsKey = "buildings",
       .idsForm = Ids::Only,
       .events = {Building::EVENT_BUILDING_BUILT},
       .subject = firstId,
       .configured = makeBuildable},
      // The ledger has counted a building before the quests hear of it.
      {.id = "have_building",
       .className = "korvane.achievements.tasks.HaveBuildingAchievementTask",
       .idsKey = "buildings",
       .idsForm = Ids::Only,
       .events = {Building::EVENT_BUILDING_BUILT, Building::EVENT_BUILDING_DEMOLISHED},
       .read = standingBuildings,
       .readAtConfig = true},
      {.id = "destroy_building",
       .className = "korvane.achievements.tasks.DestroyBuildingAchievementTask",
       .events = {"destroyed_building"}},
      {.id = "have_peeps",
       .className = "korvane.achievements.tasks.PeepsAchievementTask",
       .idsKey = "peeps",
       .idsForm = Ids::Only,
       .events = {Peep::PEEP_BORN_EVENT, Peep::PEEP_DIED_EVENT},
       .read = livingPeeps},
      {.id = "build_roads",
       .className = "korvane.achievements.tasks.BuildRoadTask",
       .savedKey = "roadsBuilt",
       .idsKey = "road_type",
       .idsForm = Ids::One,
       .events = {"build_road"},
       .subject = roadType,
       .amount = pathCells},
      {.id = "launch_expedition",
       .className = "korvane.achievements.tasks.LaunchExpeditionTask",
       .targetKey = "launches",
       .savedKey = "launches",
       .idsKey = "difficulties",
       .events = {colony::ExpeditionCenter::LAUNCH_EVENT},
       .subject = expeditionDifficulty},
      {.id = "defeat_hive",
       .className = "korvane.achievements.tasks.DefeatAlienHiveTask",
       .targetKey = "defeats",
       .savedKey = "defeats",
       .idsKey = "hives",
       .events = {BattleController::EVENTS::HiveExterminated},
       .subject = firstId},
      {.id = "aliens_killed",
       .className = "korvane.achievements.tasks.AliensKilledTask",
       .events = {BattleController::EVENTS::Death},
       .read = aliensKilled},
      {.id = "victory_battle",
       .className = "korvane.achievements.tasks.PvpWinTask",
       .events = {BattleController::EVENTS::Victory}},
      {.id = "box_opened",
       .className = "korvane.achievements.tasks.ItemBoxOpenedTask",
       .idsKey = "types",
       .idsForm = Ids::ListOrAll,
       .events = {"open_chest"},
       .subject = firstText},
      {.id = "open_collectables_pack",
       .className = "korvane.achievements.tasks.OpenCollectablesPackTask",
       .targetKey = "open_amount",
       .savedKey = "opened",
       .savedTargetKey = "openCount",
       .events = {"opened_ship_parts_pack"}},
      {.id = "touch",
       .className = "korvane.achievements.tasks.TouchAchievementTask",
       .targetKey = "touches",
       .savedKey = "touches",
       .events = {"touch"}},
      {.id = "send_gift",
       .className = "korvane.achievements.tasks.SendGiftTask",
       .idsKey = "items",
       .events = {"sent_gift"},
       .subject = firstText},
      // The goods of the player's collected marketplace sales.
      {.id = "item_sold",
       .className = "korvane.achievements.tasks.SellItemTask",
       .idsKey = "type",
       .idsForm = Ids::One,
       .events = {"market_sold"},
       .subject = soldItem,
       .amount = soldCount},
      // PvP attacks the server confirmed, whatever their outcome.
      {.id = "pvp_battle",
       .className = "korvane.achievements.tasks.PvpBattlesTask",
       .events = {WinInRowTask::BATTLE_STARTED}},
      {.id = "ships_destroyed",
       .className = "korvane.achievements.tasks.DestroyShipTask",
       .events = {"ship_destroyed", "space_station_destroyed"},
       .amount = enemyDestroyed},
      {.id = "campaign_stars",
       .className = "korvane.achievements.tasks.CampaignStarsTask",
       .targetKey = "levels",
       .fallbackTarget = 50,
       .parameterKey = "stars",
       .parameterFallback = 1,
       .events = {"mission_over"},
       .read = missionsWithStars},
  };
  return kinds;
}

// --- CountedTask -----------------------------------------------------------------------------

kelmora::AchievementTask::Progress CountedTask::getProgress() const { return {std::min(_n, _target), _target}; }

Value CountedTask::serialize() { return Value::record({{savedKey(), _n}}); }

void CountedTask::deserialize(const Value& data, const Value&) { _n = numberOr(data[savedKey()], 0); }

void CountedTask::readTarget(const Value& cfg, const char* key, double fallback) {
  _target = numberOr(cfg[key], fallback);
  _n = 0;
}

// --- CountedKindTask -------------------------------------------------------------------------

void CountedKindTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, _kind.targetKey, _kind.fallbackTarget);
  // A row without idsKey yields an empty Value, so its filter stays off unless the form is Only.
  const Value ids = _kind.idsKey ? cfg[_kind.idsKey] : Value();
  using Ids = CountedKind::Ids;
  if (_kind.idsForm == Ids::One) {
    _listed = ids.isString();
    _ids = _listed ? std::vector<std::string>{ids.asString()} : std::vector<std::string>{};
  } else {
    _ids = textList(ids);
    // Only is listed in any case, so with no ids it admits nothing. For the other list forms a
    // missing list admits everything; an empty list admits everything under ListOrAll and nothing
    // otherwise.
    _listed = _kind.idsForm == Ids::Only || (ids.isTable() && !(_kind.idsForm == Ids::ListOrAll && _ids.empty()));
  }
  _parameter = _kind.parameterKey ? numberOr(cfg[_kind.parameterKey], _kind.parameterFallback) : 0;
  // Placed after the ids and the parameter, which read functions use, and after readTarget, which
  // would set the count back to 0.
  if (_kind.readAtConfig) reread(nullptr);
  if (_kind.configured) _kind.configured(*this);
}

bool CountedKindTask::admits(const Args& args) const {
  if (!_listed) return true;
  // A listed filter needs an id to compare: with no subject function, or no id found in the event,
  // the event is refused.
  const auto id = _kind.subject ? _kind.subject(args) : std::nullopt;
  return id && std::find(_ids.begin(), _ids.end(), *id) != _ids.end();
}

void CountedKindTask::reread(const Args* heard) {
  if (!_kind.read) return;
  // Sets the count instead of adding, so reading the same state twice changes nothing, and the
  // number can also fall.
  if (const auto n = _kind.read(*this, heard)) _n = *n;
}

void CountedKindTask::handleEvent(const std::string& event, const Args& args) {
  // event is a std::string, so == compares the text and not the pointers.
  if (std::none_of(_kind.events.begin(), _kind.events.end(), [&](const char* e) { return event == e; })) return;
  // A reader skips admits and amount: its read function does any filtering itself and gives the
  // full number.
  if (_kind.read) {
    reread(&args);
  } else if (admits(args)) {
    // A road of 6 cells adds 6 through pathCells; a row without an amount function adds 1.
    _n += _kind.amount ? _kind.amount(args) : 1;
  }
}

Value CountedKindTask::serialize() {
  // Kinds with a savedTargetKey store two numbers, so the target in force is kept with the count;
  // the others save the count alone.
  if (!_kind.savedTargetKey) return CountedTask::serialize();
  return Value::record({{_kind.savedTargetKey, _target}, {_kind.savedKey, _n}});
}

void CountedKindTask::deserialize(const Value& data, const Value& parent) {
  // The saved target replaces the configured one; with no number in the record the configured one
  // stays.
  if (_kind.savedTargetKey) _target = numberOr(data[_kind.savedTargetKey], _target);
  CountedTask::deserialize(data, parent);
}

}  // namespace korvane
