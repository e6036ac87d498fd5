#pragma once
// The player's side of the player marketplace; owned by the player and rebuilt with it at every
// load. It keeps the sale slots the player owns, the own offers last seen (saved until collected),
// the latest listings of the own shelf and of other players' offers, the sold offers waiting to be
// collected, and the purchases under way, each by its slot id. The listings come from the server
// through the sync controller; what the market asks of the server goes out through the game
// client.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Market : public kelmora::Object {
  KEL_CLASS(Market, "korvane.game.player.Market", kelmora::Object)
 public:
  struct TYPES {
    static constexpr int ME = 0;
    static constexpr int FRIENDS = 1;
    static constexpr int RANDOM = 2;
  };
  Market();

  // {slots, items}; a missing or malformed field keeps the value of a new market.
  kelmora::Value serialize() const;
  void deserialize(const kelmora::Value& record);

  // The own sale slots: `start_slot_count` of the marketplace configuration plus those bought.
  int getSlots() const { return _slots; }
  void addSlot() { ++_slots; }

  // The last listing of the own shelf {type, list}, or nil. Every listed offer becomes a known own
  // offer; the known ones the listing leaves out count as sold. The marketplace window the build
  // menu opened last redraws once per known offer, and the game saves.
  const kelmora::Value& getShelf() const { return _shelf; }
  void setShelf(const kelmora::Value& answer);
  // The last listing of other players' offers, or nil; the window clears it before asking again.
  const kelmora::Value& getRandomShelf() const { return _randomShelf; }
  void setRandomShelf(const kelmora::Value& answer) { _randomShelf = answer; }

  // The known own offers {id, pos, item, count, price}, by the text of their slot id.
  const kelmora::Value& getItems() const { return _items; }
  // Whether a known own offer (listed, or sold and not collected) has that slot position.
  bool existsMarketplacePos(int position) const { return !getItemByPos(position).isNil(); }
  kelmora::Value getItemByPos(int position) const;

  // Sold offers not yet collected, the marketplace button's badge count.
  int getNotificationCount() const { return _soldCount; }
  void setNotificationCount(int sold);
  // One sold offer less on the badge, never below 0.
  void dismissNotification() { setNotificationCount(_soldCount - 1); }

  // Collects a sold offer: its price in space cash, "market_sold" with the offer, the offer
  // forgotten, one sold offer less, a save and "market_update". An unknown id does nothing.
  void claimById(const kelmora::Value& slotId);
  // Buys an offer of the other players' listing: taken off the listing, paid in space cash and
  // sent to the server; short of space cash, the not-enough popup for space cash instead. An id
  // the listing does not hold does nothing. A buy the connection does not send is paid back at
  // once, the offer back on the listing, and "market_update" fired.
  void startBuy(const kelmora::Value& slotId);
  // The server's answer to a buy ({slotid, reject}): it settles the buy of its slot id alone (an
  // answer without one, the only buy under way). Bought: the goods go to the warehouses (the
  // temporary inventory on the space map). Refused, or no buy of that id: the "Sorry" message, and
  // the price back when a buy was paid. Then "market_update".
  void finishBuy(const kelmora::Value& answer, bool success);
  // A buyer took one of the own offers: the own listing is asked for again, which marks it sold.
  void onMarketplaceSlotSold(const kelmora::Value& answer);
  // The server removed own offers unsold: forgotten, off the shelf, never paid; then a save.
  void cancelShelfItems(const kelmora::Value& slotIds);
  // The buy of that slot id sent and not yet answered, or nil; with no id, the latest one.
  kelmora::Value getTransactionItem(const kelmora::Value& slotId = {}) const;
  std::size_t pendingBuys() const { return _pending.size(); }

  // --- own offers on their way to the server ---------------------------------------------------
  // An own offer whose goods were paid out of the warehouses and sent; it waits for the server.
  // Nothing of it is saved.
  struct PendingSale {
    int position = 0;
    std::string item;
    double count = 0;
    // The connection dropped before an answer: the next own listing settles it.
    bool orphaned = false;
  };
  void addPendingSale(int position, const std::string& item, double count);
  // "marketplaceSlotSubmitted" ({slotid, position}): the offer at that position (without one, the
  // oldest waiting) is listed, its goods stay sold.
  void confirmPendingSale(const kelmora::Value& answer);
  // The server refused an offer ("error" of its call): the oldest waiting one gives its goods back.
  void refusePendingSale(const kelmora::Value& error);
  // The connection dropped: every offer still waiting is settled by the next own listing, which
  // takes it when it lists the item at its position and gives its goods back otherwise.
  void orphanPendingSales();
  const std::vector<PendingSale>& getPendingSales() const { return _pendingSales; }

  // The text a slot id is known by (the key of `items`); none for an id of no usable type.
  static std::optional<std::string> keyOf(const kelmora::Value& slotId);

 private:
  int _slots;
  kelmora::Value _items = kelmora::Value::table();
  kelmora::Value _shelf;
  kelmora::Value _randomShelf;
  // The buys under way by slot-id key, each with its listing entry.
  std::map<std::string, kelmora::Value> _pending;
  std::string _latestPending;
  int _soldCount = 0;
  std::vector<PendingSale> _pendingSales;
  void recountSold();
  void settleOrphanedSales(const kelmora::Value& list);
  static void giveBack(const PendingSale& sale);
};

}  // namespace korvane
