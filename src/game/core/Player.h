#pragma once
// What belongs to the player rather than to one object of the colony: the five currencies
// (credits, space cash, scraps, fusion cells, space food), the permanent triggers, the group the
// server assigns, the adjustment of game time to the server clock, and the objects that hold the
// rest of the player's state (tech tree, friends, marketplace state). Every load builds a new
// player from the save document; the game root keeps the current one and steps it once a
// second.
//
// While the space map shows, credits, scraps, fusion cells and space food belong to the space
// map's temporary inventory: the getters add its pending change, and every gain or cost goes
// there instead (the inventory fires the count events then). Space cash is never redirected.
// No operation refuses: callers test hasCredits and the like first, and a deduction may take a
// balance below zero.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/ShipInfoHolder.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class EconomyData;
class TechTree;
class Settings;
class FriendManager;
class Market;
class TemporaryInventory;
class ShipPartsInventory;
class ItemFactory;
class Warehouse;
class ChestClaimView;

class Player : public kelmora::Object, public kelmora::Serializable {
  KEL_CLASS(Player, "game.Player", kelmora::Object)
 public:
  // Fired with the new amount as the matching getter returns it.
  struct EVENTS {
    static constexpr const char* CreditCountChanged = "credit_count_changed";
    static constexpr const char* SpacecashCountChanged = "spacecash_count_changed";
    static constexpr const char* ScrapCountChanged = "scrap_count_changed";
    static constexpr const char* FusionCellCountChanged = "fusion_cell_count_changed";
    static constexpr const char* SpaceFoodCountChanged = "space_food_count_changed";
    // Never fired here: the player marketplace fires the same name.
    static constexpr const char* MarketUpdate = "market_update";
  };
  enum class PVP_STATE { None = 0, QuestDone = 1, Ready = 2 };
  enum class RATE_STATE { NotRated = 0, Rated = 1, Ignore = 2 };
  static constexpr double SHIP_REPAIR_PERCENTAGE_AMOUNT = 0.01;
  static constexpr double SHIP_REPAIR_TIME = 5;
  static constexpr const char* PERMANENT_TRIGGER_CAN_REPAIR_SHIP = "can_repair_ship";
  // What every currency reads as under the _ALL_FREE switch.
  static constexpr double ALL_FREE_AMOUNT = 9999999999.0;

  // Builds the owned objects in order, then the starting balances from the configuration.
  Player();

  // --- currencies ---------------------------------------------------------------------------
  double getCredits() const;
  bool hasCredits(double amount) const { return amount <= getCredits(); }
  void addCredits(double amount, bool doNotFireEvent = false);
  // The total spent grows on the space map too; on the colony an analytics event is sent with
  // the label (what was bought).
  void deductCredits(double amount, const kelmora::Value& label = {});
  double getSpacecash() const;
  bool hasSpacecash(double amount) const { return amount <= getSpacecash(); }
  // Fires nothing.
  void addSpacecash(double amount);
  void deductSpacecash(double amount, const kelmora::Value& label = {});
  double getScraps() const;
  bool hasScraps(double amount) const { return amount <= getScraps(); }
  void addScraps(double amount);
  void deductScraps(double amount);
  // Capped at `max_fusion_cells` unless overLimit; a negative amount lowers the balance alike.
  double getFusionCells() const;
  void addFusionCells(double amount, bool overLimit = false);
  // Capped at `max_space_food` unless overLimit.
  double getSpaceFood() const;
  void addSpaceFood(double amount, bool overLimit = false);
  double getTotalSpentCredits() const { return _totalSpentCredits; }
  // The credits that buy the scraps: at least 1, else scraps / `scraps_per_credit` rounded up.
  double getCreditCostForScrapPurchase(double scraps) const;

  // --- goods, crates, warehouses -----------------------------------------------------------------
  // Grants a crate content boxCount times (1 when absent) and appends one granted-list entry per
  // grant to `items` (a new list when absent), which it returns. Keys and drop-range entries are
  // walked in the data's own order; `pages` go to the popup only.
  kelmora::Value grantCollectables(const kelmora::Value& content, std::optional<double> boxCount = std::nullopt,
                                   kelmora::Value items = {}, ChestClaimView* popup = nullptr);
  // Grants a crate and fills or makes its claim popup (a new one is pushed, a given one claimed
  // at once), then saves. The first "ship_parts_reward" crate gives the first-time parts instead.
  void openCollectableBox(const kelmora::Value& content, std::optional<double> boxCount, const kelmora::Value& chestType,
                          const kelmora::Value& skin, std::shared_ptr<kelmora::Object> popup = nullptr,
                          std::function<void()> callback = {});
  // New items into the warehouse that takes the most, then the next; the rest into the main
  // warehouse beyond its capacity. On the space map they wait in the temporary inventory. False,
  // with a log line, only when the colony has no main warehouse to take the rest.
  virtual bool storeMaximumToWarehouse(const std::string& itemType, double amount);
  // Space food or fusion cells above their caps when the record names them (that alone), else
  // every item type into the warehouses.
  void storeMatsWithoutLimits(const kelmora::Value& materials);
  // Takes and destroys up to |amount| items, from the last warehouse to the first; whether all
  // were found.
  virtual bool removeItemFromWarehouses(const std::string& itemType, double amount);

  // --- triggers, group, time ------------------------------------------------------------------
  // A missing value means true; fires "updated_permanent_trigger" every time.
  void setPermanentTrigger(const std::string& name, kelmora::Value value = true);
  // Nil for a name never set; with _UNLOCKED every trigger reads true.
  kelmora::Value getPermanentTrigger(const std::string& name) const;
  const kelmora::Value& getPermanentTriggers() const { return _permanentTriggers; }
  const kelmora::Value& getGroup() const { return _group; }
  void setGroup(kelmora::Value group) { _group = std::move(group); }
  // The adjustment becomes the server timestamp minus the device's UTC time now.
  void setTimeAdjustment(double serverTimestamp);
  double getTimeAdjustment() const { return _timeAdjustment; }

  // --- owned objects ---------------------------------------------------------------------------
  const std::shared_ptr<EconomyData>& getEconomy() const { return _economy; }
  const std::shared_ptr<Settings>& getSettings() const { return _settings; }
  const std::shared_ptr<TechTree>& getTechTree() const { return _techTree; }
  const std::shared_ptr<FriendManager>& getFriendManager() const { return _friendManager; }
  const std::shared_ptr<Market>& getMarket() const { return _market; }

  // --- ship, station and parts ----------------------------------------------------------------
  const std::shared_ptr<ShipInfoHolder>& getShip() const { return _shipInfoHolder; }
  const std::shared_ptr<ShipInfoHolder>& getSpaceStation() const { return _spaceStationInfoHolder; }
  // The live records; with _DEBUG, _SHIP_FORCE_HEALTH / _STATION_FORCE_HEALTH is written into
  // the record first.
  kelmora::Value getShipConfig() const;
  kelmora::Value getSpaceStationConfig() const;
  const kelmora::Value& getShipParts() const;
  const std::shared_ptr<ShipPartsInventory>& getShipPartsInventory() const { return _shipPartsInventory; }
  bool addShipPart(const kelmora::Value& id, const kelmora::Value& level, const kelmora::Value& quality,
                   std::optional<std::size_t> position = std::nullopt);
  // Through the ship's holder.
  ShipInfoHolder::CreatedPart createShipItem(const kelmora::Value& items = {}, const kelmora::Value& rarities = {},
                                             const kelmora::Value& randomItemList = {},
                                             std::optional<double> itemLevel = std::nullopt);
  static kelmora::Value getRandomShipItemRarity(const kelmora::Value& rarityList = {});
  // The campaign level rounded up to `ship_upgrade_every_campaign_levels`, at least one step, at
  // most `max_ship_level`.
  double getMaximumUpgradeLevel() const;
  // Reads the build time (60) until the station timer's first tick; not saved.
  double getShipyardProgress() const;
  void setShipyardProgress(double progress) { _shipyardProgress = progress; }
  std::optional<double> getSpaceStationTimeLeft() const { return _spaceStationTimeLeft; }

  // --- mine production bonus ---------------------------------------------------------------------
  // 1, 2 or 3, nil before the first choice.
  const kelmora::Value& hasSetProductionBonusConfig() const { return _productionBonusConfig; }
  // Stores the choice; a given one sets 1.5 for its mine type and 0.75 for the other two, in
  // the building catalogue too, and applies them to the standing mines.
  void setProductionBonusConfig(const kelmora::Value& id);
  // Mine building id -> multiplier; nil before the first choice or load.
  const kelmora::Value& getProductionBonuses() const { return _productionBonuses; }
  // Every registered mine (not an unbuilt spot) takes the multiplier of its id; none means 1.
  void updateProductionBonuses();

  // --- seen buildings, menu state, daily reward, PvP, rating, social, offer wall -------------
  // Building ids in the order the shop saw them; an id may repeat.
  void seenBuilding(const std::string& id);
  bool hasSeenBuilding(const std::string& id) const;
  // Whether a shop tab offers a building other than the main warehouse whose techs are held and
  // that was never seen.
  bool hasUnseenBuildings() const;
  // The live record of the screen to reopen after a load; the screen writes it directly.
  const kelmora::Value& getMenuState() const { return _menuState; }
  void clearMenuState();
  // A building being placed goes back to the build menu; a designer opens on its saved tab.
  void restoreMenuState();
  // {reward, currentTime, nextTime}, the two times {year, yday} of the device's local calendar.
  const kelmora::Value& getDailyReward() const { return _dailyReward; }
  void setDailyReward(double reward, double time);
  PVP_STATE getPvpState() const { return _pvpState; }
  // QuestDone first asks the server to make the player ready, every time.
  void setPvpState(PVP_STATE state);
  bool isPvpReady() const { return _pvpState == PVP_STATE::Ready; }
  const kelmora::Value& getPvpStats() const { return _pvpStats; }
  // Takes the server record's wins, rating (as elo) and rank (as leaderboard).
  void setPvpStats(const kelmora::Value& data);
  RATE_STATE getRateState() const { return _rateState; }
  void setRateState(RATE_STATE state) { _rateState = state; }
  const kelmora::Value& getSocialInfo() const { return _socialInfo; }
  void setSocialInfo(const std::string& network, const kelmora::Value& data);
  const kelmora::Value& getLocation() const { return _location; }
  // Stored only when latitude and longitude are both given.
  void setLocation(const kelmora::Value& lat, const kelmora::Value& lng, const kelmora::Value& city = {},
                   const kelmora::Value& country = {});
  bool getChestTouchOnMap() const { return _chestTouchOnMap; }
  void setChestTouchOnMap(bool flag) { _chestTouchOnMap = flag; }
  // Blocks produced, items produced and the population, under the `misc` leaderboards.
  void updateLeaderboards();
  void increaseOfferwallOpenCount();
  void increaseOfferwallConversionCount();
  double getOfferwallOpenCount() const { return _offerwallOpenCount; }
  double getOfferwallConversionCount() const { return _offerwallConversionCount; }
  // Asks the offer wall for the credits it holds for the player, where the platform has one.
  void updateRefreshTapjoyBalance();
  // A balance above the stored one pays the difference in credits and says so.
  void updateTapjoyBalance(double balance);
  double getTapjoyBalance() const { return _tapjoyBalance; }
  void setTapjoyAction(const kelmora::Value& action) { _tapjoyAction = action; }
  void setTapjoyReward(const kelmora::Value& reward) { _tapjoyReward = reward; }
  const kelmora::Value& getTapjoyAction() const { return _tapjoyAction; }
  void clearTapjoy();
  // Applies the pending action ("boost", "offerwall", "missing_resources"), then clears it
  // whatever it was.
  void handleTapjoy();

  // --- life cycle ------------------------------------------------------------------------------
  // The player loop's step, once a second.
  void update(double deltaTime);
  // Registers the owned listeners with the event bus and hands the tech tree to the wonder
  // bonuses; the world calls it when it takes this player.
  void setup();
  bool isSetUp() const { return _setUp; }

  // --- save record ----------------------------------------------------------------------------
  // The record in its fixed key order; the ship and station records with every empty part slot
  // written false. Other clients read its `socialInfo` and `ships`.
  kelmora::Value serialize() override;
  // Applies a record to a freshly built player: a missing key keeps its fallback, a present 0
  // or empty value stays, unknown keys are dropped.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The end of the colony load: PvP state again, the menu state, the mine bonuses.
  void onDeserialized() override;

 protected:
  // Removes the registrations of setup and leaves the wonder bonuses without a tech tree.
  void onDestroy() override;

 private:
  // The listeners setup registers, each with its event names (nil: every event).
  std::vector<std::pair<kelmora::EventHandlerPtr, kelmora::Value>> eventRegistrations() const;
  static void fire(const char* event, double amount);
  // One second of the space station's build, while it was started and is not built yet.
  void updateSpaceStationTimer();
  // The offer wall's pending rewards.
  void applyBoostReward();
  void applyMissingResourcesReward(const kelmora::Value& reward);
  void _createItem(const std::string& item, double amount, const kelmora::Value& items);
  void _createItemFromTier(const std::string& tier, const kelmora::Value& items, ItemFactory& itemFactory);
  std::pair<std::shared_ptr<Warehouse>, double> _getWarehouseForItem(const std::string& itemType, double amount);
  void grantDropRange(const kelmora::Value& range, const kelmora::Value& items, ItemFactory& itemFactory);
  // The record's parts that the economy ledger and the mine bonuses own.
  void serializeColonyFigures(const kelmora::Value& out);
  void serializeEconomy(const kelmora::Value& out);
  void deserializeEconomy(const kelmora::Value& data);
  void completeEconomyLoad();
  void applyLoadedProductionBonuses();

  std::shared_ptr<EconomyData> _economy;
  std::shared_ptr<Settings> _settings;
  std::shared_ptr<TechTree> _techTree;
  std::shared_ptr<FriendManager> _friendManager;
  std::shared_ptr<Market> _market;

  double _credits = 0;
  double _spacecash = 0;
  double _scraps = 0;
  double _fusionCells = 0;
  double _spaceFood = 0;
  double _totalSpentCredits = 0;
  double _timeAdjustment = 0;
  kelmora::Value _permanentTriggers = kelmora::Value::table();
  kelmora::Value _group;
  RATE_STATE _rateState = RATE_STATE::NotRated;
  PVP_STATE _pvpState = PVP_STATE::None;
  kelmora::Value _pvpStats = kelmora::Value::table();
  kelmora::Value _socialInfo = kelmora::Value::table();
  kelmora::Value _location = kelmora::Value::table();
  kelmora::Value _seenBuildings = kelmora::Value::table();
  kelmora::Value _dailyReward = kelmora::Value::table();
  kelmora::Value _menuState = kelmora::Value::table();
  double _offerwallOpenCount = 0;
  double _offerwallConversionCount = 0;
  double _tapjoyBalance = 0;
  kelmora::Value _tapjoyAction;
  kelmora::Value _tapjoyReward;
  kelmora::Value _productionBonusConfig;
  kelmora::Value _productionBonuses;
  bool _chestTouchOnMap = false;
  std::optional<double> _spaceStationTimeLeft;
  std::optional<double> _shipyardProgress;
  std::shared_ptr<ShipPartsInventory> _shipPartsInventory;
  std::shared_ptr<ShipInfoHolder> _shipInfoHolder;
  std::shared_ptr<ShipInfoHolder> _spaceStationInfoHolder;
  bool _setUp = false;
};

}  // namespace korvane
