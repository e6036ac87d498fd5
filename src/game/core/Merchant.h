#pragma once
// The trader who visits the colony: it sells colony materials for credits from offers it renews
// every `tier_regeneration_delay` seconds. Each of three tiers gives discounted and raised-price
// offers, and now and then one discounted offer is free. A piggybank counts the credits spent
// here and pays a reward at each threshold of the ladder in the `merchant` section. Once the
// quest "mission_fusion_cells" is done, its ship lands on the colony map and stays, and every load of a
// colony past that quest brings it back.
//
// The game root builds the one merchant with create(), keeps it for the game, steps it every
// second and saves its plain record (no class tag) under the key "merchant".

#include <memory>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Merchant : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(Merchant, "korvane.game.Merchant", kelmora::Object)
 public:
  struct EVENTS {
    static constexpr const char* CLAIM_AVAILABLE = "merchant_claim_available";
    static constexpr const char* ITEMS_REFRESHED = "merchant_items_refreshed";
    static constexpr const char* UPDATE_INDICATORS = "merchant_update_indicators";
  };
  static constexpr const char* DESIRED_QUEST = "mission_fusion_cells";

  // A merchant registered for every event.
  static std::shared_ptr<Merchant> create();
  // Sets the piggybank level to 1 with nothing counted, nothing queued and no claim.
  Merchant();

  // --- offers ---------------------------------------------------------------------------------
  // Renews the offers once their time has passed; then, unless the space map shows, asks the
  // indicators to refresh.
  void update();
  // The steps taken so far (the loops' tests read it).
  int getUpdateCount() const { return _updates; }
  void generateTierItems();
  // 1 + r × (base − 2) rounded half up; stored as the item's price.
  double generateDiscountedPriceFor(const std::string& itemId);
  const kelmora::Value& getDiscountedItems() const { return _discountedItems; }
  const kelmora::Value& getOverpricedItems() const { return _overpricedItems; }
  bool isItemFree(const std::string& itemId) const;
  void useFree(const std::string& itemId);
  // The current price of an offered item; nil for one not on offer.
  kelmora::Value getPriceForItem(const std::string& itemId) const { return _prices[itemId]; }
  kelmora::Value getAmountForItem(const std::string& itemId) const;
  // The credits for as many whole batches as cover each count; collectables and specials are
  // not sold.
  double getPriceForItems(const kelmora::Value& materials) const;
  // Negative once the offers are due.
  double getTimeLeftUntilExpiration() const;
  bool hasNewItemsToSee() const { return _newItemsToSee; }
  void setSeenNewItems() { _newItemsToSee = false; }
  // Pushes the merchant window (built once) and asks for the "merchant_opened" placement.
  void show();

  // --- piggybank --------------------------------------------------------------------------------
  void spentCredits(double credits);
  // The way to the next threshold, 15 credits apart.
  double getPiggybankProgress() const;
  // The reward shown: the first queued one, nil when none.
  kelmora::Value getPiggybankReward() const { return _piggybankRewards[1]; }
  bool isPiggybankClaimAvailable() const { return _claimCount > 0; }
  // Pays the first queued reward into the warehouses; only while a claim is available.
  void claimPiggybank();
  double getSpentCredits() const { return _spentCredits; }
  double getPiggybankLevel() const { return _piggybankLevel.asNumber(0); }
  double getClaimCount() const { return _claimCount; }
  const kelmora::Value& getPiggybankRewards() const { return _piggybankRewards; }

  // --- ship ----------------------------------------------------------------------------------------
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  void attemptAppearMerchantShip();
  void attemptMakeMerchantShip();

  // --- save record -------------------------------------------------------------------------------
  kelmora::Value serialize() const;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent = {});

 private:
  static kelmora::Value section();
  static double now();

  kelmora::Value _discountedItems = kelmora::Value::table();
  kelmora::Value _overpricedItems = kelmora::Value::table();
  kelmora::Value _freeItems = kelmora::Value::table();
  kelmora::Value _prices = kelmora::Value::table();
  kelmora::Value _tierGenerationTime;
  kelmora::Value _tierExpirationTime;
  bool _newItemsToSee = false;
  double _spentCredits = 0;
  kelmora::Value _piggybankRewards = kelmora::Value::table();
  // Nil only while the merchant is being built.
  kelmora::Value _piggybankLevel;
  double _lastClaimIndex = 1;
  double _claimCount = 0;
  std::shared_ptr<kelmora::Object> _merchantPopup;
  std::shared_ptr<kelmora::Object> _merchantShip;
  int _updates = 0;
};

}  // namespace korvane
