/*
 * Keeps both sides of the player's trade in step with the server's answers. For selling, _items
 * holds the player's offers and _shelf the latest own listing, and an offer missing from that
 * listing counts as sold until it is claimed; _pendingSales holds the offers whose answers are
 * still awaited. For buying, startBuy takes the price at once and parks the offer in _pending, and
 * finishBuy then delivers the goods or pays back. Slot ids pass through keyOf before they are used
 * as keys.
 */
#include "game/core/player/Market.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/core/player/Credentials.h"
#include "game/core/SyncRequests.h"
#include "game/core/UiHooks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/Analytics.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.player.Market");

// Null without a world, and possibly before a player is set, so callers check it before touching
// the balance.
Player* player() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getPlayer().get();
}

void save() {
  if (!GameWorld::exists()) return;
  if (auto* sync = GameWorld::instance().getSyncRequests()) sync->save();
}

void sendAnalytics(const char* entry, const Value& label, const Value& value) {
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"][entry],
                                              Value::record({{"label", label}, {"value", value}}));
}
}  // namespace

Market::Market() : _slots(kelmora::config()["marketplace"]["start_slot_count"].asInt(3)) {}

// Numbers and texts become one kind of key, so a slot is found whichever way its id was sent. Nil,
// an empty text or another type gives no key, and callers skip such entries.
std::optional<std::string> Market::keyOf(const Value& slotId) {
  if (slotId.isString() && !slotId.asString().empty()) return slotId.asString();
  if (slotId.isNumber()) return kelmora::formatNumber(slotId.asNumber());
  return std::nullopt;
}

Value Market::serialize() const { return Value::record({{"slots", _slots}, {"items", _items}}); }

void Market::deserialize(const Value& record) {
  if (!record.isTable()) return;
  // A negative saved count becomes 0, and a missing one leaves the configured start value in
  // place.
  if (record["slots"].isNumber()) _slots = std::max(0, record["slots"].asInt(_slots));
  if (record["items"].isTable()) _items = record["items"];
}

void Market::setShelf(const Value& answer) {
  _shelf = answer;
  // Done first, while the fresh listing can still tell which unanswered offers reached the server.
  settleOrphanedSales(answer["list"]);
  std::set<std::string> listed;
  const Value list = answer["list"];
  for (std::size_t i = 1; list.isTable() && i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    const auto key = entry.isTable() ? keyOf(entry["slotid"]) : std::nullopt;
    if (!key) {
      log->warn("An own offer without a usable slot id is not kept:", entry);
      continue;
    }
    listed.insert(*key);
    // Adds or renews an offer under shorter field names. Offers absent from the listing are
    // deliberately kept in _items, because their absence is what marks them as sold.
    _items.set(*key, Value::record({{"id", entry["slotid"]},
                                    {"pos", entry["position"]},
                                    {"item", entry["itemid"]},
                                    {"count", entry["amount"]},
                                    {"price", entry["price"]}}));
  }
  // The ids are gathered before the hooks run, so a hook that changes _items cannot disturb the
  // walk.
  std::vector<Value> ids;
  for (const auto& [key, offer] : _items.asTable()->entries()) ids.push_back(offer["id"]);
  // Counted before the hooks, so that a refreshed view reads the new number.
  recountSold();
  if (const auto& refresh = UiHooks::get().refreshMarketplaceItem) {
    for (const auto& id : ids) refresh(id);
  }
  save();
}

// Appended in sending order, which matters because an answer that names no position is taken to
// belong to the oldest offer.
void Market::addPendingSale(int position, const std::string& item, double count) {
  _pendingSales.push_back({position, item, count, false});
}

void Market::confirmPendingSale(const Value& answer) {
  if (_pendingSales.empty()) return;
  auto it = _pendingSales.begin();
  const Value position = answer.isTable() ? answer["position"] : Value();
  if (position.isNumber()) {
    // With offers pending at positions 2 and 5, an answer for 5 removes the second, while an
    // answer for 9 or without a position removes the first.
    it = std::find_if(_pendingSales.begin(), _pendingSales.end(),
                      [&](const PendingSale& s) { return s.position == position.asNumber(); });
    if (it == _pendingSales.end()) it = _pendingSales.begin();
  }
  // The goods are not returned here: a confirmed offer is on the market.
  _pendingSales.erase(it);
}

void Market::giveBack(const PendingSale& sale) {
  if (!GameWorld::exists()) return;
  auto* economy = GameWorld::instance().getEconomy();
  if (!economy) return;
  economy->addMaterials(Value::record({{sale.item, sale.count}}));
  economy->recalculateItems();
}

void Market::refusePendingSale(const Value& error) {
  if (_pendingSales.empty()) return;
  // Must be a copy, since the erase that follows destroys the front element while its values are
  // still needed.
  const PendingSale sale = _pendingSales.front();
  _pendingSales.erase(_pendingSales.begin());
  log->warn("The offer of", sale.count, sale.item, "at position", sale.position, "was refused; its goods go back:", error);
  giveBack(sale);
}

void Market::orphanPendingSales() {
  // After a lost connection it is unknown whether the server took these offers, so nothing is
  // returned yet; the next own listing decides.
  for (auto& sale : _pendingSales) sale.orphaned = true;
}

void Market::settleOrphanedSales(const Value& list) {
  // An answer without a list says nothing about the offers, so all of them stay pending.
  if (!list.isTable()) return;
  std::vector<PendingSale> waiting;
  for (const auto& sale : _pendingSales) {
    if (!sale.orphaned) {
      waiting.push_back(sale);
      continue;
    }
    bool listed = false;
    for (std::size_t i = 1; i <= list.len(); ++i) {
      const Value entry = list[static_cast<int>(i)];
      // Position and item must both match. For an unanswered offer of wood at position 4, a listed
      // entry of stone at 4 does not count and the wood goes back.
      if (entry.isTable() && entry["position"].isNumber() && entry["position"].asNumber() == sale.position &&
          entry["itemid"] == Value(sale.item))
        listed = true;
    }
    if (!listed) {
      log->info("An offer unanswered when the connection dropped is not listed; its goods go back:", sale.item);
      giveBack(sale);
    }
  }
  // Orphaned offers are settled either way and leave the list; the others keep their order.
  _pendingSales = std::move(waiting);
}

void Market::recountSold() {
  std::set<std::string> listed;
  const Value list = _shelf["list"];
  for (std::size_t i = 1; list.isTable() && i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    if (auto key = entry.isTable() ? keyOf(entry["slotid"]) : std::nullopt) listed.insert(*key);
  }
  // An offer held in _items but absent from the listing is sold: with slots 1, 2 and 3 held and 1
  // and 3 listed, the count is 1. Before the first listing every held offer looks unlisted, so the
  // earlier count is only ever lowered: 2 announced with 5 offers held stays 2.
  int sold = 0;
  for (const auto& [key, offer] : _items.asTable()->entries())
    if (!listed.count(key.toString())) ++sold;
  // Before any own listing nothing is known to be sold.
  _soldCount = _shelf.isTable() ? sold : std::min(_soldCount, sold);
}

// Looks up by place on the shelf, not by slot id, and returns nil for a free position.
Value Market::getItemByPos(int position) const {
  for (const auto& [key, offer] : _items.asTable()->entries()) {
    if (offer.isTable() && offer["pos"].isNumber() && offer["pos"].asNumber() == position) return offer;
  }
  return {};
}

// Clamped because claimById subtracts one even when the count is already 0.
void Market::setNotificationCount(int sold) { _soldCount = std::max(0, sold); }

void Market::claimById(const Value& slotId) {
  const auto key = keyOf(slotId);
  const Value offer = key ? _items[*key] : Value();
  if (!offer.isTable()) {
    log->warn("No own offer to collect under", slotId);
    return;
  }
  if (auto* p = player()) p->addSpacecash(offer["price"].asNumber(0));
  sendAnalytics("market_sold", offer["item"], offer["count"]);
  // Fired while the offer is still in _items, so handlers can look it up. MARKET_UPDATE follows
  // only after removal, recount and save.
  kelmora::Events::instance().fire(GameEvents::MARKET_SOLD, {offer});
  _items.set(*key, Value());
  setNotificationCount(_soldCount - 1);
  save();
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
}

void Market::startBuy(const Value& slotId) {
  const Value list = _randomShelf["list"];
  const auto key = keyOf(slotId);
  if (!list.isTable() || !key) return;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    // An entry without a usable slot id has no key and so never equals the one wanted.
    if (!entry.isTable() || keyOf(entry["slotid"]) != key) continue;
    const double price = entry["price"].asNumber(0);
    auto* p = player();
    if (!p) return;
    // Checked before anything changes, so a refused purchase leaves both balance and listing as
    // they were.
    if (!p->hasSpacecash(price)) {
      if (const auto& notEnough = UiHooks::get().showNotEnoughSpacecash) notEnough(price, "buy_spacecash");
      return;
    }
    // The offer leaves the listing before the request goes out, and its index is kept so that an
    // unsent buy can put it back in the same place. With a balance of 100 and a price of 30, the
    // balance drops to 70 and returns to 100 if nothing was sent.
    list.asTable()->remove(i);
    p->deductSpacecash(price, Value("Buy from market " + entry["itemid"].toString()));
    auto* sync = GameWorld::instance().getSyncRequests();
    const bool sent = sync && sync->getClient() && sync->getClient()->buyMarketplaceSlot(entry["slotid"], entry["position"]);
    if (!sent) {
      // Nothing went out, so no answer will come to settle it.
      log->info("A buy the connection did not send is paid back:", entry["slotid"]);
      p->addSpacecash(price);
      list.asTable()->insert(i, entry);
      kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
      return;
    }
    // A second tap on an offer whose answer is still to come replaces nothing: the listing no
    // longer holds it.
    _pending[*key] = entry;
    // Lets getTransactionItem answer a call without a slot id.
    _latestPending = *key;
    return;
  }
}

// Nil asks for the most recent buy. Once finishBuy has settled a buy, the result for it is nil.
Value Market::getTransactionItem(const Value& slotId) const {
  auto key = slotId.isNil() ? std::optional<std::string>(_latestPending) : keyOf(slotId);
  auto it = key ? _pending.find(*key) : _pending.end();
  return it == _pending.end() ? Value() : it->second;
}

void Market::finishBuy(const Value& answer, bool success) {
  Value entry;
  auto key = answer.isTable() ? keyOf(answer["slotid"]) : std::nullopt;
  // An answer without a slot id is matched only when a single buy is under way; with two it could
  // belong to either, so it stays unmatched.
  if (!key && answer.isTable() && answer["slotid"].isNil() && _pending.size() == 1) key = _pending.begin()->first;
  if (key) {
    auto it = _pending.find(*key);
    if (it != _pending.end()) {
      entry = it->second;
      // Removed before it is settled, so a repeated answer finds no entry and can neither deliver
      // nor refund a second time.
      _pending.erase(it);
    }
  }
  auto* p = player();
  const Value item = entry["itemid"];
  const double amount = entry["amount"].asNumber(0);
  if (success && entry.isTable() && p) {
    if (item.isString() && std::isfinite(amount) && amount > 0) {
      p->storeMaximumToWarehouse(item.asString(), amount);
      sendAnalytics("market_buy", item, entry["amount"]);
    } else {
      log->warn("A bought offer without goods to store:", entry);
    }
  } else {
    if (!entry.isTable()) log->warn("An answer to no buy under way:", answer);
    if (const auto& show = UiHooks::get().showSystemMessage)
      show(kelmora::_T("POPUP_MARKET_DIDNT_BUY_TITLE", "Sorry"), kelmora::_T("POPUP_MARKET_DIDNT_BUY_DESC", "Item was already bought"));
    // Returns the price startBuy took. An answer that matched no buy shows the message but refunds
    // nothing.
    if (entry.isTable() && p) p->addSpacecash(entry["price"].asNumber(0));
  }
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
}

void Market::onMarketplaceSlotSold(const Value&) {
  if (!GameWorld::exists()) return;
  auto* sync = GameWorld::instance().getSyncRequests();
  if (!sync || !sync->getClient() || !sync->getCredentials()) return;
  // The notification's content is not used; the whole own listing is requested again.
  sync->getClient()->getMarketplaceList(Value(TYPES::ME), Value(), sync->getCredentials()->getUserId());
}

void Market::cancelShelfItems(const Value& slotIds) {
  const kelmora::Table* ids = slotIds.tablePtr();
  if (!ids) return;
  std::set<std::string> gone;
  for (const Value& id : ids->arrayPart())
    if (auto key = keyOf(id)) gone.insert(*key);
  // Removed here as well as from the shelf, since an offer left in _items alone would be counted
  // as sold.
  for (const auto& key : gone) _items.set(key, Value());
  const Value list = _shelf["list"];
  // Walks from the end so that a removal does not shift entries still to be visited: going
  // forward, removing entry 2 would move entry 3 into its place and skip it. The unsigned index
  // stops at 0 before it could wrap.
  for (std::size_t i = list.isTable() ? list.len() : 0; i >= 1; --i) {
    const Value entry = list[static_cast<int>(i)];
    auto key = entry.isTable() ? keyOf(entry["slotid"]) : std::nullopt;
    if (key && gone.count(*key)) list.asTable()->remove(i);
  }
  // A cleaned offer is no sold one waiting to be collected.
  recountSold();
  save();
}

}  // namespace korvane
