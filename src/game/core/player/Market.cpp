#include "game/core/player/Market.h"

#include <algorithm>
#include <set>

#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/UiHooks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/Analytics.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.player.Market");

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

std::optional<std::string> Market::keyOf(const Value& slotId) {
  if (slotId.isString() && !slotId.asString().empty()) return slotId.asString();
  if (slotId.isNumber()) return kelmora::formatNumber(slotId.asNumber());
  return std::nullopt;
}

Value Market::serialize() const { return Value::record({{"slots", _slots}, {"items", _items}}); }

void Market::deserialize(const Value& record) {
  if (!record.isTable()) return;
  if (record["slots"].isNumber()) _slots = std::max(0, record["slots"].asInt(_slots));
  if (record["items"].isTable()) _items = record["items"];
}

void Market::setShelf(const Value& answer) {
  _shelf = answer;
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
    _items.set(*key, Value::record({{"id", entry["slotid"]},
                                    {"pos", entry["position"]},
                                    {"item", entry["itemid"]},
                                    {"count", entry["amount"]},
                                    {"price", entry["price"]}}));
  }
  int sold = 0;
  std::vector<Value> ids;
  for (const auto& [key, offer] : _items.asTable()->entries()) {
    if (!listed.count(key.toString())) ++sold;
    ids.push_back(offer["id"]);
  }
  _soldCount = sold;
  if (const auto& refresh = UiHooks::get().refreshMarketplaceItem) {
    for (const auto& id : ids) refresh(id);
  }
  save();
}

Value Market::getItemByPos(int position) const {
  for (const auto& [key, offer] : _items.asTable()->entries()) {
    if (offer.isTable() && offer["pos"].isNumber() && offer["pos"].asNumber() == position) return offer;
  }
  return {};
}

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
    if (!entry.isTable() || keyOf(entry["slotid"]) != key) continue;
    const double price = entry["price"].asNumber(0);
    auto* p = player();
    if (!p) return;
    if (!p->hasSpacecash(price)) {
      if (const auto& notEnough = UiHooks::get().showNotEnoughSpacecash) notEnough(price, "buy_spacecash");
      return;
    }
    list.asTable()->remove(i);
    p->deductSpacecash(price, Value("Buy from market " + entry["itemid"].toString()));
    _transactionItem = entry;
    auto* sync = GameWorld::instance().getSyncRequests();
    if (sync && sync->getClient()) sync->getClient()->buyMarketplaceSlot(entry["slotid"], entry["position"]);
    return;
  }
}

}  // namespace korvane
