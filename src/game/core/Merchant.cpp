/*
 * Draws timed offers with random prices, runs a reward ladder fed by spending, and puts the
 * trader's ship on the colony map. update compares the stored expiry with now() and has
 * generateTierItems redraw the offer lists along with the price table that the price queries read.
 * spentCredits moves a running total along the configured ladder, queues rewards and counts
 * claims; claimPiggybank takes the front reward, then calls spentCredits with 0 to bring the queue
 * up to date. Two events reach the ship code through handleEvent. The save record carries the
 * offers and the ladder state but not the ship, which is made again from quest state.
 */
#include "game/core/Merchant.h"

#include <cmath>
#include <string_view>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/core/UiHooks.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/map/Map.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.Merchant");

// Rounding half up.
double roundHalfUp(double x) { return std::floor(x + 0.5); }

// Lists count from 1 here, hence the inclusive bound in this loop and the ones below.
bool listHas(const Value& list, const Value& item) {
  for (std::size_t i = 1; i <= list.len(); ++i) {
    if (list[static_cast<int>(i)] == item) return true;
  }
  return false;
}

// The only key of a reward record {item id: count}.
Value rewardItem(const Value& reward) {
  Value item;
  if (const kelmora::Table* t = reward.tablePtr()) {
    t->forEach([&](const Value& key, const Value&) {
      // Keeps the first key walked. An empty record, or anything that is not a table, gives nil,
      // and the callers test for that.
      if (item.isNil()) item = key;
    });
  }
  return item;
}

// The `_id` of a completed quest, given as its record or its object.
Value questId(const Value& quest) {
  if (quest.isTable()) return quest["_id"];
  return {};
}

// A copy of a list of texts from a save, dropping what is not a text.
Value textList(const Value& list) {
  Value out = Value::table();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    Value item = list[static_cast<int>(i)];
    if (item.isString()) out.append(item);
  }
  return out;
}
}  // namespace

std::shared_ptr<Merchant> Merchant::create() {
  auto merchant = std::make_shared<Merchant>();
  // Registration needs the shared pointer, which does not exist yet inside the constructor. No
  // event names are passed, so handleEvent has to filter.
  kelmora::Events::instance().addEventHandler(merchant);
  return merchant;
}

Merchant::Merchant() {
  // With the level still nil, this call takes the branch that sets the level to 1 and the total to
  // 0. It may queue a reward on the way, so the queue and the claim fields are reset after it, not
  // before.
  spentCredits(0);
  _piggybankRewards = Value::table();
  _lastClaimIndex = 1;
  _claimCount = 0;
}

Value Merchant::section() { return config()["merchant"]; }

// Game time once a world exists, plain UTC until then, so offers can be dated before there is a
// world.
double Merchant::now() { return GameWorld::exists() ? GameWorld::instance().getTime() : GameWorld::getUTCTime(); }

// --- offers ---------------------------------------------------------------------------------------

void Merchant::update() {
  ++_updates;
  // An expiry that was never set reads as 0, so a merchant without offers draws them on its first
  // step.
  if (_tierExpirationTime.asNumber(0) < now()) generateTierItems();
  if (SpaceScreens::spaceMapShowing()) return;
  kelmora::Events::instance().fire(EVENTS::UPDATE_INDICATORS);
}

void Merchant::generateTierItems() {
  Value merchant = section();
  _discountedItems = Value::table();
  _overpricedItems = Value::table();
  _freeItems = Value::table();
  // Discounted offers per tier, with the same number of raised ones: at most 2 + 1 + 1 = 4 of each
  // kind.
  const int counts[] = {2, 1, 1};
  for (int tier = 1; tier <= 3; ++tier) {
    Value shuffled = kelmora::_::shuffle(merchant["tiers"][tier]);
    int n = counts[tier - 1];
    for (int i = 1; i <= n; ++i) {
      // The shuffled tier is cut into two runs, so one entry never lands in both lists. With n =
      // 2, entries 1 and 2 are discounted and 3 and 4 raised; a tier of three entries gives only
      // one raised offer.
      if (!shuffled[i].isNil()) _discountedItems.append(shuffled[i]);
      if (!shuffled[n + i].isNil()) _overpricedItems.append(shuffled[n + i]);
    }
  }
  double maxFree = merchant["max_free_items_at_once"].asNumber(1);
  double chance = merchant["free_item_probability"].asNumber(0);
  for (std::size_t i = 1; i <= _discountedItems.len(); ++i) {
    // Each discounted item gets its own draw, in list order, until the cap is reached. Items after
    // that point are not drawn at all.
    if (static_cast<double>(_freeItems.len()) >= maxFree) break;
    if (kelmora::Random::next() < chance) _freeItems.append(_discountedItems[static_cast<int>(i)]);
  }
  // The table starts empty, so prices of the previous offers do not outlive them. The free list
  // must already be final here, because it decides which items are stored at 0.
  _prices = Value::table();
  for (std::size_t i = 1; i <= _discountedItems.len(); ++i) {
    Value item = _discountedItems[static_cast<int>(i)];
    if (listHas(_freeItems, item)) {
      _prices.set(item, 0);
    } else {
      generateDiscountedPriceFor(item.asString());
    }
  }
  for (std::size_t i = 1; i <= _overpricedItems.len(); ++i) {
    Value item = _overpricedItems[static_cast<int>(i)];
    double base = merchant["prices"][item].asNumber(0);
    // Raised prices start at the base and grow with the draw: a base of 10 and a draw of 0.5 give
    // 10 + 4.5 = 14.5, stored as 15.
    _prices.set(item, roundHalfUp(base + kelmora::Random::next() * (base - 1)));
  }
  // The clock is read once, so the two stored times differ by exactly the delay.
  double t = now();
  _tierGenerationTime = t;
  _tierExpirationTime = t + merchant["tier_regeneration_delay"].asNumber(14400);
  _newItemsToSee = true;
  kelmora::Events::instance().fire(EVENTS::ITEMS_REFRESHED);
}

double Merchant::generateDiscountedPriceFor(const std::string& itemId) {
  double base = section()["prices"][itemId].asNumber(0);
  // A base of 10 and a draw of 0.5 give 1 + 0.5 × 8 = 5. A base of 2 gives 1 whatever the draw.
  double price = roundHalfUp(1 + kelmora::Random::next() * (base - 2));
  _prices.set(itemId, price);
  return price;
}

bool Merchant::isItemFree(const std::string& itemId) const { return listHas(_freeItems, Value(itemId)); }

void Merchant::useFree(const std::string& itemId) {
  kelmora::Table& free = *_freeItems.asTable();
  // Walks backwards because remove shifts the later entries down; going forwards would skip the
  // one after each removal. Only the free list changes here, not the stored price.
  for (std::size_t i = free.length(); i >= 1; --i) {
    if (free.get(Value(static_cast<double>(i))) == Value(itemId)) free.remove(i);
  }
}

Value Merchant::getAmountForItem(const std::string& itemId) const { return section()["amounts"][itemId]; }

double Merchant::getPriceForItems(const Value& materials) const {
  double total = 0;
  const kelmora::Table* t = materials.tablePtr();
  if (!t) return 0;
  Value merchant = section();
  t->forEach([&](const Value& item, const Value& count) {
    double v = count.asNumber(0);
    // A zero, negative or non-numeric count adds nothing to the total.
    if (v <= 0) return;
    Value category = config()["items"][item]["category"];
    if (category == Value("collectable") || category == Value("special")) return;
    double amount = merchant["amounts"][item].asNumber(0);
    // The offer's price wins over the configured one, and the test is for nil, so a free item's
    // price of 0 counts as a price.
    Value price = _prices[item].isNil() ? merchant["prices"][item] : _prices[item];
    // Such an item is logged and left out of the sum; the test also keeps a zero batch size out of
    // the division below.
    if (amount <= 0 || !price.isNumber()) {
      log->error("the merchant has no amount or price for", item);
      return;
    }
    // Counts are rounded up to whole batches: with 10 to a batch, 10 items cost one batch,
    // floor(0.9) + 1, and 11 cost two, floor(1.0) + 1.
    total += price.asNumber() * (std::floor((v - 1) / amount) + 1);
  });
  return total;
}

double Merchant::getTimeLeftUntilExpiration() const { return _tierExpirationTime.asNumber(0) - now(); }

void Merchant::show() {
  auto& hooks = UiHooks::get();
  // The window is kept after the first build. Without the hooks no window is pushed, but the ad
  // request below is still made when there is a world.
  if (!_merchantPopup && hooks.newMerchantPopup) _merchantPopup = hooks.newMerchantPopup();
  if (_merchantPopup && hooks.pushPopup) hooks.pushPopup(_merchantPopup);
  if (GameWorld::exists()) {
    if (const auto& tapjoy = GameWorld::instance().getTapjoy()) {
      tapjoy->requestAd(config()["tapjoy"]["placements"]["merchant_opened"]);
    }
  }
}

// --- piggybank ----------------------------------------------------------------------------------------

void Merchant::spentCredits(double credits) {
  Value ladder = section()["piggybank_rewards"];
  // Also called with 0, to work out the step again without spending anything.
  _spentCredits += credits;
  int step = 0;
  for (std::size_t k = 1; k <= ladder.len(); ++k) {
    // Finds the first threshold strictly above the total. With thresholds 15 and 30, a total of 14
    // is on step 1 and a total of 15 already on step 2.
    if (_spentCredits < ladder[static_cast<int>(k)]["amount"].asNumber(0)) {
      step = static_cast<int>(k);
      break;
    }
  }
  // No threshold lies above the total. With a last threshold of 150, a total of 152 becomes 2, and
  // this call queues nothing and fires nothing.
  if (step == 0) {
    // Past the last threshold the ladder starts again; the claim for it is counted next time.
    _spentCredits -= ladder[static_cast<int>(ladder.len())]["amount"].asNumber(0);
    return;
  }
  Value reward = ladder[step]["reward"];
  Value item = rewardItem(reward);
  bool queued = false;
  for (std::size_t i = 1; i <= _piggybankRewards.len(); ++i) {
    // An item id is queued at most once. The reward of the step still being worked towards is
    // queued too, so a filled queue does not mean a claim is due; _claimCount tells that.
    if (!_piggybankRewards[static_cast<int>(i)][item].isNil()) queued = true;
  }
  if (!queued && !item.isNil()) _piggybankRewards.append(Value::record({{item, reward[item]}}));
  if (!_piggybankLevel.isNil()) {
    // The level moves only when a reward is claimed, the step with spending. While they differ,
    // each call fires the event again, but _lastClaimIndex lets a step add to the claim count only
    // when it is first reached.
    if (_piggybankLevel.asNumber() != step) {
      kelmora::Events::instance().fire(EVENTS::CLAIM_AVAILABLE);
      if (step != _lastClaimIndex) {
        _claimCount += 1;
        _lastClaimIndex = step;
      }
    }
  } else {
    // Reached only while the level is nil, which is the constructor's call.
    _piggybankLevel = 1;
    _spentCredits = 0;
  }
}

// A total of 20 gives 5 / 15, a third of the way; a total of exactly 15 reads as 0 again.
double Merchant::getPiggybankProgress() const { return std::fmod(_spentCredits, 15.0) / 15.0; }

void Merchant::claimPiggybank() {
  // The caller checks isPiggybankClaimAvailable first, as the count is lowered below without a
  // test. The reward leaves the queue even when there is no world or player to receive it.
  Value reward = _piggybankRewards.asTable()->remove(1);
  Value item = rewardItem(reward);
  if (!item.isNil() && GameWorld::exists()) {
    if (const auto& player = GameWorld::instance().getPlayer()) {
      player->storeMaximumToWarehouse(item.asString(), reward[item].asNumber(0));
    }
  }
  double level = _piggybankLevel.asNumber(1) + 1;
  // Past the last level the ladder starts over: with 10 levels, claiming at level 10 leads back to
  // level 1.
  if (level > section()["total_piggybank_rewards"].asNumber(10)) level = 1;
  _piggybankLevel = level;
  _claimCount -= 1;
  // The level has changed, so the step is compared again: this queues the current step's reward if
  // it is missing and fires the event while level and step still differ.
  spentCredits(0);
}

// --- ship -------------------------------------------------------------------------------------------------

void Merchant::handleEvent(const std::string& event, const kelmora::Args& args) {
  // Every event of the game comes here: names are compared by length first.
  using namespace std::string_view_literals;
  const std::string_view name = event;
  if (name == "deserialized_achievements"sv) {
    attemptAppearMerchantShip();
  } else if (name == "completed_quest"sv && !args.empty() && questId(args[0]) == Value(DESIRED_QUEST)) {
    // The quest has just been completed.
    attemptMakeMerchantShip();
  }
}

// At a load the quests' completed set has just been restored: a colony past the quest gets its
// ship back (the debug switch that skips the opening brings it too).
void Merchant::attemptAppearMerchantShip() {
  if (kelmora::AchievementService::instance().isQuestCompleted(DESIRED_QUEST) || kelmora::Switches::isSet("_SKIP_FTUE")) {
    attemptMakeMerchantShip();
  }
}

void Merchant::attemptMakeMerchantShip() {
  // Each failed check below simply returns, and no retry is scheduled.
  if (!GameWorld::exists()) return;
  auto& game = GameWorld::instance();
  kelmora::Map* map = game.getColonyMap();
  Value position = config()["buildings"]["merchant_ship"]["position"];
  if (!map || !position.isTable()) return;
  // The position may be a list {x, y} or a record with x and y; the list form is preferred.
  kelmora::MapPair cell{position[1].asNumber(position["x"].asNumber(0)), position[2].asNumber(position["y"].asNumber(0))};
  // A ship that landed before holds the cell, so none is made twice.
  if (map->getObjectOnCell(cell)) return;
  // Also compares each object's own cell, for one that the map's lookup does not return. Whatever
  // stands there blocks the landing, not just a ship.
  for (const auto& object : game.getMapObjects()) {
    if (object->getCellPos() == cell) return;
  }
  auto& make = UiHooks::get().newMerchantShip;
  if (!make) return;
  auto ship = make();
  if (!ship) return;
  _merchantShip = ship;
  game.addMapObject(ship, cell);
}

// --- save record ------------------------------------------------------------------------------------

Value Merchant::serialize() const {
  // Prices are saved beside the offers because they were drawn at random and cannot be worked out
  // again. The two times are absolute, so offers can run out between sessions.
  return Value::record({{"claimCount", _claimCount},
                        {"lastClaimIndex", _lastClaimIndex},
                        {"hasNewItemsToSee", _newItemsToSee},
                        {"spentCredits", _spentCredits},
                        {"piggybankRewards", _piggybankRewards},
                        {"piggybankLevel", _piggybankLevel},
                        {"prices", _prices},
                        {"freeItems", _freeItems},
                        {"discountedItems", _discountedItems},
                        {"overpricedItems", _overpricedItems},
                        {"tierGenerationTime", _tierGenerationTime},
                        {"tierExpirationTime", _tierExpirationTime}});
}

void Merchant::deserialize(const Value& data, const Value& /*parent*/) {
  // Must be read before the record below overwrites the expiry time.
  bool madeOffers = !_tierExpirationTime.isNil();
  if (data.isTable()) {
    _claimCount = data["claimCount"].asNumber(0);
    _lastClaimIndex = data["lastClaimIndex"].asNumber(0);
    _newItemsToSee = data["hasNewItemsToSee"].truthy();
    if (data["piggybankRewards"].isTable()) {
      Value rewards = Value::table();
      Value saved = data["piggybankRewards"];
      // Each reward is rebuilt as a record with a single key, the form rewardItem relies on;
      // entries without a text id and a numeric count are dropped.
      for (std::size_t i = 1; i <= saved.len(); ++i) {
        Value reward = saved[static_cast<int>(i)];
        Value item = rewardItem(reward);
        if (item.isString() && reward[item].isNumber()) rewards.append(Value::record({{item, reward[item]}}));
      }
      _piggybankRewards = rewards;
    }
    if (data["spentCredits"].isNumber()) _spentCredits = data["spentCredits"].asNumber();
    // A record without a level keeps the current one, or 1, so the level is not nil after a load.
    _piggybankLevel = data["piggybankLevel"].isNumber() ? data["piggybankLevel"] : Value(_piggybankLevel.asNumber(1));
    Value prices = Value::table();
    if (const kelmora::Table* t = data["prices"].tablePtr()) {
      t->forEach([&](const Value& item, const Value& price) {
        if (item.isString() && price.isNumber()) prices.set(item, price);
      });
    }
    _prices = prices;
    _freeItems = textList(data["freeItems"]);
    _discountedItems = textList(data["discountedItems"]);
    _overpricedItems = textList(data["overpricedItems"]);
    _tierGenerationTime = data["tierGenerationTime"].isNumber() ? data["tierGenerationTime"] : Value();
    _tierExpirationTime = data["tierExpirationTime"].isNumber() ? data["tierExpirationTime"] : Value();
  }
  // A record lacking either time gets new offers, replacing any lists just read. Offers that are
  // merely out of date are kept here and renewed by the next update.
  if (_tierGenerationTime.isNil() || _tierExpirationTime.isNil() || (!data.isTable() && !madeOffers)) generateTierItems();
}

}  // namespace korvane
