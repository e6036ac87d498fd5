// The smaller pieces of the player's state: seen shop buildings, the screen to reopen after a
// load, the daily login reward's calendar, PvP readiness and statistics, the rating answer,
// social accounts and location, the leaderboard report and the offer wall's state.
#include <cmath>
#include <ctime>
#include <string>

#include "game/core/AdsController.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SpaceScreens.h"
#include "game/core/SyncRequests.h"
#include "game/core/Tapjoy.h"
#include "game/core/UiHooks.h"
#include "game/core/items/ItemFactory.h"
#include "game/buildings/Foundation.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "platform/core/Clock.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.Player");

// {year, yday} of the device's local calendar day at the time.
Value calendarDay(double time) {
  // The zone offset is added before the split, so gmtime_r, which knows no zone, yields the local
  // date. The floor keeps moments before the epoch on the right second instead of rounding them
  // toward zero.
  auto local = static_cast<std::time_t>(std::floor(time + kelmora::Clocks::timeZoneOffset()));
  std::tm parts{};
  gmtime_r(&local, &parts);
  // Both fields are shifted from the C library's bases: tm_year counts from 1900 and tm_yday from
  // 0, so January 1 is stored as yday 1.
  return Value::record({{"year", parts.tm_year + 1900}, {"yday", parts.tm_yday + 1}});
}

// Null while there is no game world or it has no wall, so callers must check before use.
Tapjoy* offerWall() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getTapjoy().get();
}

// Sends the running total, not a step of one. Without a wall the event is dropped, but the callers
// have already raised their own counter.
void trackCount(const char* event, double count) {
  if (auto* tapjoy = offerWall()) tapjoy->trackEvent(event, "", "", "", count);
}
}  // namespace

// --- seen buildings ---------------------------------------------------------------------------------

void Player::seenBuilding(const std::string& id) { _seenBuildings.append(id); }

bool Player::hasSeenBuilding(const std::string& id) const {
  // Lists of Value are indexed from 1, hence the bounds. Repeated ids in the list do no harm, as
  // the search stops at the first match.
  for (std::size_t i = 1; i <= _seenBuildings.len(); ++i) {
    if (_seenBuildings[static_cast<int>(i)] == Value(id)) return true;
  }
  return false;
}

// Looks through the four shop tabs and stops at the first building that the player's techs allow
// and that is not in the seen list. Locked buildings do not count, so a newly gained tech can turn
// the answer true again.
bool Player::hasUnseenBuildings() const {
  Value shop = config()["shop"];
  for (const char* tab : {"food", "production", "resources", "residences"}) {
    Value ids = shop[tab];
    for (std::size_t i = 1; i <= ids.len(); ++i) {
      Value id = ids[static_cast<int>(i)];
      // Entries that are no string are skipped before asString is used on them, and the main
      // warehouse never counts as unseen.
      if (!id.isString() || id == Value("main_warehouse")) continue;
      if (!_techTree->haveTechForBuilding(id.asString())) continue;
      if (!hasSeenBuilding(id.asString())) return true;
    }
  }
  return false;
}

// --- menu state ---------------------------------------------------------------------------------------

void Player::clearMenuState() {
  // The table is emptied in place rather than replaced, so whoever shares it sees it empty too.
  if (kelmora::Table* t = _menuState.tablePtr()) t->clear();
}

// Runs from onDeserialized, once the record has been read. An id that matches none of the three
// screens, or a hook that is not set, reopens nothing.
void Player::restoreMenuState() {
  Value id = _menuState["id"];
  auto& hooks = UiHooks::get();
  if (id == Value("building_buyer")) {
    if (hooks.restoreBuildingPlacement) hooks.restoreBuildingPlacement(_menuState);
  } else if (id == Value("ship_designer") || id == Value("space_station_designer")) {
    if (GameWorld::exists()) {
      // One call serves both designers: the flag is true for the station and false for the ship.
      if (auto* space = GameWorld::instance().getSpaceScreens()) space->showShipDesigner(id == Value("space_station_designer"), _menuState["tab"]);
    }
  }
}

// --- daily reward ---------------------------------------------------------------------------------------

void Player::setDailyReward(double reward, double time) {
  // Stores calendar days, not moments, so the hour of the claim plays no part in comparing them.
  // The next day is found by adding 86400 seconds before the split, which carries over the year's
  // end: a reward on December 31, 2023 gets {2023, 365} and {2024, 1}.
  _dailyReward = Value::record({{"reward", reward}, {"currentTime", calendarDay(time)}, {"nextTime", calendarDay(time + 86400)}});
}

// --- PvP, rating, social ---------------------------------------------------------------------------------

void Player::setPvpState(PVP_STATE state) {
  // The sync requests are told on every call with QuestDone, even if the state is not new.
  // onDeserialized relies on this when it passes the loaded state through here again.
  if (state == PVP_STATE::QuestDone && GameWorld::exists()) {
    if (auto* sync = GameWorld::instance().getSyncRequests()) sync->setPvpReady(true);
  }
  _pvpState = state;
}

void Player::setPvpStats(const Value& data) {
  // The incoming names differ from the stored ones: rating becomes elo and rank becomes
  // leaderboard.
  _pvpStats = Value::record({{"wins", data["wins"]}, {"elo", data["rating"]}, {"leaderboard", data["rank"]}});
}

void Player::setSocialInfo(const std::string& network, const Value& data) { _socialInfo.set(network, data); }

void Player::setLocation(const Value& lat, const Value& lng, const Value& city, const Value& country) {
  // A location without both coordinates is ignored, and the last known one stays.
  if (lat.isNil() || lng.isNil()) return;
  _location = Value::list({lat, lng, city, country});
}

// --- offer wall -------------------------------------------------------------------------------------------

void Player::increaseOfferwallOpenCount() {
  _offerwallOpenCount += 1;
  trackCount("OfferwallOpenCount", _offerwallOpenCount);
}

void Player::increaseOfferwallConversionCount() {
  _offerwallConversionCount += 1;
  trackCount("OfferwallConversionCount", _offerwallConversionCount);
}

void Player::updateRefreshTapjoyBalance() {
  auto* tapjoy = offerWall();
  if (!tapjoy) return;
  // The balance may arrive after this player has been replaced by a load. The weak pointer lets
  // the answer lapse then, and keeps a pending query from holding the old player alive.
  std::weak_ptr<Player> self = std::static_pointer_cast<Player>(shared_from_this());
  tapjoy->queryBalance([self](double balance) {
    if (auto player = self.lock()) player->updateTapjoyBalance(balance);
  });
}

// Pays out only the growth over the highest balance seen so far. With 100 stored, a report of 130
// gives 30 credits and stores 130; a second 130 or a later 90 changes nothing. The stored figure
// is saved with the player, so a reload does not pay the same balance again.
void Player::updateTapjoyBalance(double balance) {
  if (balance <= _tapjoyBalance) return;
  double gained = balance - _tapjoyBalance;
  addCredits(gained);
  _tapjoyBalance = balance;
  if (auto& show = UiHooks::get().showSystemMessage) {
    auto text = kelmora::_T("POPUP_GOT_TAPJOY_CREDITS_DESC", "You got\ncredits (${amount}) reward.");
    text->format(Value::record({{"amount", gained}}));
    show(kelmora::_T("POPUP_GOT_TAPJOY_CREDITS_TITLE", "Congratulations!"), text);
  }
}

void Player::clearTapjoy() {
  _tapjoyAction = Value();
  _tapjoyReward = Value();
}

// Carries out the action that was saved with the player, at the end of deserialize. Whatever the
// action was, known or not, it is cleared afterwards so that the next save does not repeat it.
void Player::handleTapjoy() {
  Value action = _tapjoyAction;
  Value reward = _tapjoyReward;
  if (action == Value("offerwall")) {
    if (GameWorld::exists()) {
      const auto& ads = GameWorld::instance().getAdsController();
      if (ads && ads->isProviderTapjoy()) increaseOfferwallConversionCount();
    }
  } else if (action == Value("boost")) {
    applyBoostReward();
  } else if (action == Value("missing_resources")) {
    applyMissingResourcesReward(reward);
  }
  clearTapjoy();
}

void Player::applyMissingResourcesReward(const Value& reward) {
  Value cell = reward["buildingPos"];
  kelmora::Map* map = GameWorld::exists() ? GameWorld::instance().getColonyMap() : nullptr;
  std::shared_ptr<kelmora::MapPlaceable> object;
  // The position may be a record with x and y or a list of two: {x: 4, y: 7} and [4, 7] name the
  // same cell. A missing coordinate reads as 0.
  if (map && cell.isTable()) object = map->getObjectOnCell({cell["x"].asNumber(cell[1].asNumber(0)), cell["y"].asNumber(cell[2].asNumber(0))});
  auto site = std::dynamic_pointer_cast<Foundation>(object);
  const std::string resource = reward["resource"].asString("");
  // The cast leaves site null when the cell is empty or holds something other than a foundation,
  // for instance when the building is already finished.
  if (!site || resource.empty()) {
    log->info("missing reserve input slot! from: ", Value(std::dynamic_pointer_cast<kelmora::Object>(object)));
    return;
  }
  // The video's items go straight into the site's slots; its workers then fetch only the rest.
  ItemFactory factory;
  // Negative amounts become 0 and fractions are cut off, so 2.7 places two items.
  const int amount = static_cast<int>(std::max(0.0, reward["amount"].asNumber(0)));
  for (int i = 0; i < amount; ++i) {
    auto slot = site->reserveInputSlot(resource);
    // No slot left for this resource ends the loop, and the rest of the amount is not placed.
    if (!slot) break;
    site->placeItem(slot, factory.create(resource));
  }
  site->fillInputTasks();
  if (_economy) _economy->recalculateItems();
}

}  // namespace korvane
