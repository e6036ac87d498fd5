#pragma once
// The marketplace side of the sync controller: it hands the server's marketplace answers to the
// player's market and tells the marketplace window ("market_update") when they changed it.

#include "platform/core/Value.h"

namespace korvane {

class SyncController;
class Market;

class MarketSync {
 public:
  // A seller's name in other players' listings, in bytes.
  static constexpr std::size_t MAX_NAME_BYTES = 64;

  explicit MarketSync(SyncController& sync) : _sync(&sync) {}
  SyncController& sync() const { return *_sync; }

  // Asks the server for the own shelf ("getMarketPlaceList" of kind ME with the own user id).
  void requestOwnShelf() const;
  // A listing of kind ME becomes the own shelf, any other the random shelf (with its entries that
  // are records alone, each seller's name made valid UTF-8 of at most 64 bytes); then
  // "market_update". An answer that is no record, or has no list, is dropped.
  void onMarketplaceList(const kelmora::Value& answer) const;
  // An offer was listed: the own shelf is asked for again.
  void onMarketplaceSlotSubmitted(const kelmora::Value& answer) const;
  // An "error" answering a submitted offer gives that offer's goods back; true when it was one.
  bool onSubmitError(const kelmora::Value& error) const;
  // The connection dropped: offers still unanswered wait for the next own listing.
  void onDisconnect() const;
  // Settles the buy of the answer's slot id (bought unless `reject` is set).
  void onMarketplaceSlotBought(const kelmora::Value& answer) const;
  void onMarketplaceSlotSold(const kelmora::Value& answer) const;
  // The server removed own offers unsold (`slotids`); then "market_update".
  void onMarketplaceSlotCleaned(const kelmora::Value& answer) const;

 private:
  static Market* market();
  SyncController* _sync;
};

}  // namespace korvane
