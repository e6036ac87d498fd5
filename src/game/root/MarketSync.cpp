/*
 * Passes the server's marketplace answers on to the player's market and requests the player's own
 * shelf. Each handler looks the market up anew and leaves it out when there is no game world or
 * player. A sale is settled by a confirmation, a refusal or a lost connection, and listeners learn
 * of changed shelves through the market update event.
 */
#include "game/root/MarketSync.h"

#include "game/core/GameEvents.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Market.h"
#include "game/root/SyncController.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.MarketSync");
}  // namespace

Market* MarketSync::market() {
  if (!GameWorld::exists()) return nullptr;
  const auto& player = GameWorld::instance().getPlayer();
  return player ? player->getMarket().get() : nullptr;
}

void MarketSync::requestOwnShelf() const {
  const auto& client = _sync->getClient();
  const auto& credentials = _sync->getCredentials();
  if (client && credentials) client->getMarketplaceList(Value(Market::TYPES::ME), Value(), credentials->getUserId());
}

void MarketSync::onMarketplaceList(const Value& answer) const {
  Market* m = market();
  if (!m) return;
  if (!answer.isTable() || !answer["list"].isTable()) {
    log->warn("A marketplace listing without a list is dropped:", answer);
    return;
  }
  // The player's own shelf is passed on whole; any other listing is rebuilt below from its table
  // entries alone.
  if (answer["type"].isNumber() && answer["type"].asNumber() == Market::TYPES::ME) {
    m->setShelf(answer);
  } else {
    Value list = Value::table();
    for (const Value& entry : answer["list"].tablePtr()->arrayPart()) {
      if (!entry.isTable()) continue;
      // A name that is no string is treated as an empty text, and a missing one stays missing; the
      // rest is limited by MAX_NAME_BYTES.
      if (!entry["name"].isNil())
        entry.set("name", Value(kelmora::shownText(entry["name"].isString() ? entry["name"].asString() : "", MAX_NAME_BYTES)));
      list.append(entry);
    }
    m->setRandomShelf(Value::record({{"type", answer["type"]}, {"list", list}}));
  }
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
}

void MarketSync::onMarketplaceSlotSubmitted(const Value& answer) const {
  if (Market* m = market()) m->confirmPendingSale(answer);
  // The shelf is requested even without a market to confirm the sale in.
  requestOwnShelf();
}

bool MarketSync::onSubmitError(const Value& error) const {
  // False tells the caller that the error belongs to some other call and is still unhandled.
  if (!error.isTable() || error["call"] != Value("submitMarketPlaceSlot")) return false;
  if (Market* m = market()) m->refusePendingSale(error);
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
  return true;
}

void MarketSync::onDisconnect() const {
  if (Market* m = market()) m->orphanPendingSales();
}

void MarketSync::onMarketplaceSlotBought(const Value& answer) const {
  // The market fires "market_update" once the buy is settled.
  // Any `reject` but false is a refusal: goods are never stored on a doubtful answer.
  const Value reject = answer.isTable() ? answer["reject"] : Value(true);
  // A `reject` that is missing or false completes the buy; 0, a text or an answer that is no table
  // counts as a refusal.
  if (Market* m = market()) m->finishBuy(answer, reject.isNil() || (reject.isBool() && !reject.asBool()));
}

void MarketSync::onMarketplaceSlotSold(const Value& answer) const {
  if (Market* m = market()) m->onMarketplaceSlotSold(answer);
}

void MarketSync::onMarketplaceSlotCleaned(const Value& answer) const {
  Market* m = market();
  if (!m || !answer.isTable()) return;
  m->cancelShelfItems(answer["slotids"]);
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
}

}  // namespace korvane
