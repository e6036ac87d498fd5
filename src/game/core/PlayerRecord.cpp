// The player's save record: the key `player` of the colony record, rebuilt into a new player at
// every load. Other clients read "gameController.player.socialInfo" and ".ships" through the
// server, so those two keys keep their shapes.
#include <string>

#include "game/core/Player.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/Market.h"
#include "game/core/player/Settings.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.Player");

// The number under the key; the fallback when it is missing, and a logged fallback when it is
// no number.
double number(const Value& data, const char* key, double fallback) {
  Value v = data[key];
  if (v.isNil()) return fallback;
  if (!v.isNumber()) {
    log->error("the player's", key, "is no number:", v);
    return fallback;
  }
  return v.asNumber();
}

// The record under the key; the fallback when it is missing or no record.
Value record(const Value& data, const char* key, const Value& fallback) {
  Value v = data[key];
  if (v.isTable()) return v;
  if (!v.isNil()) log->error("the player's", key, "is no record:", v);
  return fallback;
}

// Replaces the player's own object by the loaded one. A missing key or an object of another type
// keeps the present one, so the pointer is not set to null here.
template <typename T>
void takeObject(const Value& data, const char* key, std::shared_ptr<T>& own) {
  Value v = data[key];
  if (v.isNil()) return;
  if (auto loaded = v.as<T>()) {
    own = loaded;
  } else {
    log->error("the player's", key, "is not the object it should be:", v);
  }
}

// A copy of the ship record with its empty slots written false; the live record stays as it was.
Value shipForSave(ShipInfoHolder& holder) {
  // The copy must be taken between these two calls. Restoring turns the live record back to its
  // playing form, and a record still shared with it would lose the false marks before it is
  // written.
  holder.prepareShipItemsForSave();
  Value copy = kelmora::_::deepcopy(holder.serialize());
  holder.restoreShipItems();
  return copy;
}

// One of the states 0 to `last`; anything else is logged and read as 0.
int state(const Value& data, const char* key, int last) {
  // For a last state of 2, a stored 1 is taken, while 3, -1 and 1.5 are logged and give 0. The
  // range is tested before the cast, as casting a number too large for an int is undefined.
  double v = number(data, key, 0);
  if (v >= 0 && v <= last && v == static_cast<int>(v)) return static_cast<int>(v);
  log->error("the player's", key, "is no known state:", v);
  return 0;
}

double stationBuildTime() { return config()["misc"]["spacestation_build_time"].asNumber(60); }
}  // namespace

// Writes the keys that deserialize reads back, so a key renamed here must be renamed there too.
// The two states go out as plain integers, which makes the numeric values of their enumerators
// part of the save format.
Value Player::serialize() {
  Value out = Value::table();
  out.set("offerwallConversionCount", _offerwallConversionCount);
  out.set("offerwallOpenCount", _offerwallOpenCount);
  out.set("tapjoyBalance", _tapjoyBalance);
  out.set("tapjoyReward", _tapjoyReward);
  out.set("tapjoyAction", _tapjoyAction);
  out.set("productionBonusConfig", _productionBonusConfig);
  out.set("productionBonuses", _productionBonuses);
  out.set("group", _group);
  out.set("rateState", static_cast<int>(_rateState));
  serializeColonyFigures(out);
  out.set("totalSpentCredits", _totalSpentCredits);
  out.set("timeAdjustment", _timeAdjustment);
  out.set("permanentTriggers", _permanentTriggers);
  serializeEconomy(out);
  out.set("settings", _settings);
  out.set("techTree", _techTree);
  out.set("shipParts", _shipPartsInventory->serialize());
  out.set("market", _market->serialize());
  out.set("friendManager", _friendManager);
  out.set("socialInfo", _socialInfo);
  out.set("credits", _credits);
  out.set("spacecash", _spacecash);
  out.set("scraps", _scraps);
  out.set("fusionCells", _fusionCells);
  out.set("spaceFood", _spaceFood);
  out.set("menuState", _menuState);
  out.set("pvpState", static_cast<int>(_pvpState));
  out.set("seenBuildings", _seenBuildings);
  out.set("dailyReward", _dailyReward);
  // A timer that has not run yet is saved as the full build time, so the record holds a number in
  // either case.
  out.set("spaceStationTimeLeft", _spaceStationTimeLeft.value_or(stationBuildTime()));
  out.set("ships", Value::record({{"ship", shipForSave(*_shipInfoHolder)}, {"spaceStation", shipForSave(*_spaceStationInfoHolder)}}));
  return out;
}

// Fills a freshly built player. Mostly a missing or malformed entry falls back to a default or to
// what the player already holds, so one bad key does not spoil the rest of the load.
void Player::deserialize(const Value& data, const Value& /*parent*/) {
  if (!data.isTable()) {
    log->error("a player record that is no record is ignored:", data);
    return;
  }
  Value ships = data["ships"];
  if (ships.isTable()) {
    // The holder ignores a nil record, so a save with only one of the two leaves the other holder
    // as it was.
    _shipInfoHolder->deserialize(ships["ship"]);
    _spaceStationInfoHolder->deserialize(ships["spaceStation"]);
  }
  if (data["market"].isTable()) _market->deserialize(data["market"]);

  _offerwallConversionCount = number(data, "offerwallConversionCount", 0);
  _offerwallOpenCount = number(data, "offerwallOpenCount", 0);
  _tapjoyBalance = number(data, "tapjoyBalance", 0);
  _tapjoyReward = data["tapjoyReward"];
  // Anything but a string becomes nil, which handleTapjoy matches with no action.
  _tapjoyAction = data["tapjoyAction"].isString() ? data["tapjoyAction"] : Value();
  _productionBonusConfig = data["productionBonusConfig"].isNumber() ? data["productionBonusConfig"] : Value();
  _productionBonuses = record(data, "productionBonuses", Value());
  _group = data["group"];
  _rateState = static_cast<RATE_STATE>(state(data, "rateState", 2));

  _totalSpentCredits = number(data, "totalSpentCredits", 0);
  _timeAdjustment = number(data, "timeAdjustment", 0);
  takeObject(data, "friendManager", _friendManager);
  deserializeEconomy(data);
  takeObject(data, "settings", _settings);
  takeObject(data, "techTree", _techTree);

  Value parts = data["shipParts"];
  if (parts.isTable()) _shipPartsInventory->deserialize(parts);

  // The starting amounts apply only if the key is missing or no number. A saved 0 is a number and
  // stays 0.
  _credits = number(data, "credits", config()["starting_credits"].asNumber(0));
  _spacecash = number(data, "spacecash", config()["starting_spacecash"].asNumber(0));
  _scraps = number(data, "scraps", 0);
  _fusionCells = number(data, "fusionCells", 0);
  _spaceFood = number(data, "spaceFood", 0);
  _permanentTriggers = record(data, "permanentTriggers", _permanentTriggers);

  // The saved ships carry false in their empty slots, written by shipForSave. This turns them back
  // into the form used in play and must follow the reading of the ships above.
  _shipInfoHolder->restoreShipItems();
  _spaceStationInfoHolder->restoreShipItems();

  _menuState = record(data, "menuState", _menuState);
  // Only the field is set here. The sync requests hear of it later, when onDeserialized calls
  // setPvpState.
  _pvpState = static_cast<PVP_STATE>(state(data, "pvpState", 2));
  _socialInfo = record(data, "socialInfo", _socialInfo);
  _seenBuildings = record(data, "seenBuildings", _seenBuildings);
  _spaceStationTimeLeft = number(data, "spaceStationTimeLeft", stationBuildTime());
  _dailyReward = record(data, "dailyReward", _dailyReward);

  // Comes last because the pending action works on the state read above. Run earlier, a raised
  // conversion count, for example, would be overwritten by the saved one.
  handleTapjoy();
}

// Second stage of the load, for the steps that reach beyond the record itself. The loaded PvP
// state is set to its own value on purpose, for the message that setPvpState sends when the quest
// is done.
void Player::onDeserialized() {
  completeEconomyLoad();
  setPvpState(_pvpState);
  restoreMenuState();
  applyLoadedProductionBonuses();
}

}  // namespace korvane
