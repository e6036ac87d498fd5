/*
 * Holds the player's balances and routes changes to them, and ties the objects the player owns to
 * the event bus. On the colony a change is applied to the field, and most then fire an event
 * carrying what the getter returns; while the space map shows, all but space cash go to its
 * temporary inventory and the method returns early. The constructor only builds state: setup
 * registers the listeners and onDestroy removes them, both walking eventRegistrations. update
 * passes the regular step on to the ship, the economy and the station timer.
 */
#include "game/core/Player.h"

#include <algorithm>
#include <cmath>

#include "game/core/ColonyStats.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/SyncRequests.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/Market.h"
#include "game/core/player/Settings.h"
#include "game/core/player/TechTree.h"
#include "game/core/SpaceScreens.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
// The space map's inventory while the space map shows; null on the colony.
TemporaryInventory* spaceInventory() {
  return SpaceScreens::showingInventory();
}

// The world's wonder bonuses; none in a world without the root's controllers.
WonderBonusHelper* bonusHelper() {
  return GameWorld::exists() ? GameWorld::instance().getBonusHelper().get() : nullptr;
}

bool allFree() { return kelmora::Switches::isSet("_ALL_FREE"); }

void sendAnalytics(const char* entry, const Value& label) {
  kelmora::Analytics::instance().sendByConfig(config()["misc"]["analytics"][entry], Value::record({{"label", label}}));
}
}  // namespace

Player::Player()
    : _economy(EconomyData::create()),
      _settings(std::make_shared<Settings>()),
      _techTree(std::make_shared<TechTree>()),
      _friendManager(std::make_shared<FriendManager>()),
      _market(std::make_shared<Market>()) {
  // Balances are set directly rather than through the add methods, so building a player fires no
  // events and cannot touch the space map's inventory.
  _credits = config()["starting_credits"].asNumber(0);
  _spacecash = config()["starting_spacecash"].asNumber(0);
  _shipPartsInventory = std::make_shared<ShipPartsInventory>();
  // The holders keep the configuration's records themselves (see ShipInfoHolder).
  _shipInfoHolder = std::make_shared<ShipInfoHolder>(this);
  // The holders get a pointer to a player still under construction. The parts inventory already
  // exists at this point, but getSpaceStation returns null until the second holder is made.
  _shipInfoHolder->initialize(config()["starting_ship"], 1);
  _spaceStationInfoHolder = std::make_shared<ShipInfoHolder>(this);
  _spaceStationInfoHolder->initialize(config()["starting_space_station"], 1);
}

void Player::fire(const char* event, double amount) { kelmora::Events::instance().fire(event, Value(amount)); }

// --- currencies ---------------------------------------------------------------------------------

double Player::getCredits() const {
  if (allFree()) return ALL_FREE_AMOUNT;
  auto* inventory = spaceInventory();
  // The stored balance stays as it is during a space trip: 100 credits with a pending change of
  // -30 read as 70.
  return _credits + (inventory ? inventory->getCreditChange() : 0);
}

void Player::addCredits(double amount, bool doNotFireEvent) {
  // On this path doNotFireEvent is not passed on.
  if (auto* inventory = spaceInventory()) {
    inventory->addCredits(amount);
    return;
  }
  _credits += amount;
  // The event carries the getter's value rather than the field, so listeners see the fixed amount
  // under _ALL_FREE.
  if (!doNotFireEvent) fire(EVENTS::CreditCountChanged, getCredits());
}

void Player::deductCredits(double amount, const Value& label) {
  // Has to come before the early return, or spending on the space map would be missing from the
  // total.
  _totalSpentCredits += amount;
  if (auto* inventory = spaceInventory()) {
    // The inventory takes a cost as a negative gain; deductScraps does the same.
    inventory->addCredits(-amount);
    return;
  }
  _credits -= amount;
  fire(EVENTS::CreditCountChanged, getCredits());
  sendAnalytics("deduct_credits", label);
}

double Player::getSpacecash() const { return allFree() ? ALL_FREE_AMOUNT : _spacecash; }

void Player::addSpacecash(double amount) { _spacecash += amount; }

void Player::deductSpacecash(double amount, const Value& label) {
  _spacecash -= amount;
  fire(EVENTS::SpacecashCountChanged, getSpacecash());
  sendAnalytics("deduct_spacecash", label);
}

double Player::getScraps() const {
  if (allFree()) return ALL_FREE_AMOUNT;
  auto* inventory = spaceInventory();
  return _scraps + (inventory ? inventory->getScrapChange() : 0);
}

void Player::addScraps(double amount) {
  if (auto* inventory = spaceInventory()) {
    inventory->addScraps(amount);
    return;
  }
  _scraps += amount;
  fire(EVENTS::ScrapCountChanged, getScraps());
}

void Player::deductScraps(double amount) {
  if (auto* inventory = spaceInventory()) {
    inventory->addScraps(-amount);
    return;
  }
  _scraps -= amount;
  fire(EVENTS::ScrapCountChanged, getScraps());
}

double Player::getFusionCells() const {
  if (allFree()) return ALL_FREE_AMOUNT;
  auto* inventory = spaceInventory();
  return _fusionCells + (inventory ? inventory->getFusionCellChange() : 0);
}

void Player::addFusionCells(double amount, bool overLimit) {
  // The inventory gets the plain amount: neither the cap nor overLimit is applied on this side.
  if (auto* inventory = spaceInventory()) {
    inventory->changeFusionCells(amount);
    return;
  }
  // The cap applies to the result, not to the amount added. With a cap of 5, a balance of 4 plus 3
  // becomes 5, and a balance of 8 reached with overLimit falls to 5 at the next call without it,
  // even one that adds 1.
  _fusionCells = overLimit ? _fusionCells + amount
                           : std::min(_fusionCells + amount, config()["max_fusion_cells"].asNumber(5));
  fire(EVENTS::FusionCellCountChanged, getFusionCells());
}

double Player::getSpaceFood() const {
  if (allFree()) return ALL_FREE_AMOUNT;
  auto* inventory = spaceInventory();
  return _spaceFood + (inventory ? inventory->getSpaceFoodChange() : 0);
}

void Player::addSpaceFood(double amount, bool overLimit) {
  if (auto* inventory = spaceInventory()) {
    inventory->changeSpaceFood(amount);
    return;
  }
  // Same rule as for fusion cells: with a cap of 150, a balance of 148 plus 10 becomes 150.
  _spaceFood = overLimit ? _spaceFood + amount
                         : std::min(_spaceFood + amount, config()["max_space_food"].asNumber(150));
  fire(EVENTS::SpaceFoodCountChanged, getSpaceFood());
}

double Player::getCreditCostForScrapPurchase(double scraps) const {
  double perCredit = config()["scraps_per_credit"].asNumber(10);
  // Keeps a zero or negative rate out of the division.
  if (perCredit <= 0) return 1;
  // At 10 scraps per credit, 25 scraps cost 3 credits, and 0 scraps still cost 1.
  return std::max(1.0, std::ceil(scraps / perCredit));
}


// --- triggers, group, time ----------------------------------------------------------------------

void Player::setPermanentTrigger(const std::string& name, Value value) {
  // Only nil is replaced, so an explicit false is stored and later read back as false.
  if (value.isNil()) value = true;
  _permanentTriggers.set(name, value);
  kelmora::Events::instance().fire(GameWorld::UPDATED_PERMANENT_TRIGGER, Value(name), value);
}

Value Player::getPermanentTrigger(const std::string& name) const {
  // Affects reading only: a trigger stored as false reads true under the switch, and the stored
  // table is unchanged.
  if (kelmora::Switches::isSet("_UNLOCKED")) return true;
  return _permanentTriggers[name];
}

void Player::setTimeAdjustment(double serverTimestamp) {
  // Positive when the device clock is behind: a server time of 1000 against a device time of 990
  // gives 10.
  _timeAdjustment = serverTimestamp - GameWorld::getUTCTime();
}

// --- life cycle ---------------------------------------------------------------------------------

void Player::update(double deltaTime) {
  _shipInfoHolder->attemptRepairShip(deltaTime);
  _economy->update(deltaTime);
  // Gets no deltaTime: each call stands for one second, so the timer depends on update being
  // called once a second.
  updateSpaceStationTimer();
}

std::vector<std::pair<kelmora::EventHandlerPtr, Value>> Player::eventRegistrations() const {
  // The one list behind both setup and onDestroy, so a listener added here is also removed again.
  // The colony stats belong to the economy but are registered separately, for a single event.
  return {{_techTree, Value()},
          {_economy, Value()},
          {_economy->getColonyStats(), Value::list({SyncRequests::EVENTS::TIMESTAMP_UPDATED})},
          {_friendManager, Value::list({FriendManager::GIFT_EVENT})}};
}

void Player::setup() {
  auto& events = kelmora::Events::instance();
  for (const auto& [handler, names] : eventRegistrations()) events.addEventHandler(handler, names);
  // Skipped when there is no world or it has no bonus helper; the listeners are registered either
  // way.
  if (auto* bonuses = bonusHelper()) bonuses->setTechTree(_techTree);
  _setUp = true;
}

void Player::onDestroy() {
  // Each load builds a new player, so one may be destroyed without ever being set up. It must then
  // leave the bus and the bonuses alone, since the tech tree held there belongs to another player.
  if (_setUp) {
    auto& events = kelmora::Events::instance();
    for (const auto& [handler, names] : eventRegistrations()) events.removeEventHandler(handler);
    // Clears the tree without checking whose it is, so an old player has to be destroyed before
    // the next one is set up.
    if (auto* bonuses = bonusHelper()) bonuses->setTechTree(nullptr);
  }
  _setUp = false;
}

}  // namespace korvane
