// The player's goods: crate grants, storing into and taking from the warehouses, the mine
// production bonus, and what the economy ledger adds to the player's record.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/UiHooks.h"
#include "game/core/items/Item.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/buildings/Warehouse.h"
#include "game/core/SpaceScreens.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"
#include "game/buildings/Building.h"
#include "game/buildings/UnbuiltMine.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Cast.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
// The order matters: setProductionBonusConfig picks the favoured mine by its index here, and
// updateProductionBonuses compares building ids with these same strings.
constexpr const char* MINES[] = {"copper_mine", "silicon_mine", "titanium_mine"};
constexpr const char* BOOST_PRODUCTIVITY_CHANGED = "boost_productivity_changed";
// The chest claim popup's type for ship-part rewards.
constexpr const char* SHIP_PARTS_REWARD = "ship_parts_reward";

// Each multiplier goes into its mine's catalogue record, which a mine reads when it is set up.
void writeIntoCatalogue(const Value& bonuses) {
  // Bonuses that are not a table leave the catalogue as it is, and an id without a building record
  // is skipped, so no new record is created for it.
  const kelmora::Table* t = bonuses.tablePtr();
  if (!t) return;
  Value buildings = config()["buildings"];
  t->forEach([&](const Value& id, const Value& multiplier) {
    if (buildings[id].isTable()) buildings[id].set("bonus", multiplier);
  });
}
}  // namespace

// --- mine production bonus ---------------------------------------------------------------------------

void Player::setProductionBonusConfig(const Value& id) {
  // The choice is stored even when it is nil, but nil stops there: the multipliers already in
  // force stay as they are. Choice 2, for example, gives silicon 1.5 and copper and titanium 0.75
  // each, and any value other than 1 or 2 favours titanium.
  _productionBonusConfig = id;
  if (id.isNil()) return;
  // The chosen mine type produces half again as much, the other two three quarters.
  int strong = id == Value(1) ? 0 : id == Value(2) ? 1 : 2;
  _productionBonuses = Value::table();
  for (int i = 0; i < 3; ++i) _productionBonuses.set(MINES[i], i == strong ? 1.5 : 0.75);
  // Both calls are needed: the catalogue serves mines set up later, while updateProductionBonuses
  // reaches those already standing in the colony.
  writeIntoCatalogue(_productionBonuses);
  updateProductionBonuses();
}

void Player::updateProductionBonuses() {
  // Without a world there are no mines to update; the multipliers remain in _productionBonuses and
  // the catalogue.
  if (!GameWorld::exists()) return;
  // Production buildings all share the type "building", so the mines are found by their id.
  // Asked of every object of the colony at each load, mostly water extensions: the cast is found
  // once per class, and only a building named as a mine is asked whether it is an unbuilt one.
  static constexpr std::string_view mineNames[] = {MINES[0], MINES[1], MINES[2]};
  for (const auto& object : GameWorld::instance().getMapObjects()) {
    auto* building = kelmora::castOnce<Building>(object.get());
    if (!building) continue;
    const Value id = building->getId();
    if (!id.isString()) continue;
    const std::string_view name = id.asString();
    for (const std::string_view mine : mineNames) {
      if (name != mine) continue;
      // This leaves only the loop over mine names, so the unbuilt mine gets no bonus here and the
      // scan goes on with the next object.
      if (object->isInstanceOf(&UnbuiltMine::staticClass())) break;
      Value multiplier = _productionBonuses[mine];
      // A mine with no numeric multiplier gets an empty optional, which keeps "no bonus" distinct
      // from a multiplier of 0.
      building->setBonus(multiplier.isNumber() ? std::optional<double>(multiplier.asNumber()) : std::nullopt);
    }
  }
}

void Player::applyLoadedProductionBonuses() {
  // A table already present is kept, so a player's draw is not repeated; only a missing one is
  // drawn. Either way the bonuses are then applied to the catalogue and the standing mines before
  // the event fires, so listeners find them in place.
  if (!_productionBonuses.isTable()) {
    // A player who never had bonuses draws them from the configured sets.
    _productionBonuses = Value::table();
    Value sets = config()["misc"]["production_bonuses"];
    for (std::size_t s = 1; s <= sets.len(); ++s) {
      Value set = sets[static_cast<int>(s)];
      // Shuffling the bonuses while the list of ids keeps its order hands each multiplier to a
      // random mine of the set. The first three positions are paired, and if two sets name the
      // same id, the later set wins.
      Value shuffled = kelmora::_::shuffle(set["bonuses"]);
      for (int i = 1; i <= 3; ++i) {
        Value id = set["list"][i];
        if (id.isString() && shuffled[i].isNumber()) _productionBonuses.set(id, shuffled[i]);
      }
    }
  }
  writeIntoCatalogue(_productionBonuses);
  updateProductionBonuses();
  kelmora::Events::instance().fire(BOOST_PRODUCTIVITY_CHANGED);
}

// --- goods ---------------------------------------------------------------------------------------------

namespace {
kelmora::LoggerHandle goodsLog("game.Player");

// A number, or a whole number drawn from a list {min, max}, both ends included.
double drawAmount(const Value& amount) {
  // A list {2, 5} yields 2, 3, 4 or 5. Without a second entry the upper end falls back to the
  // lower, so {4} yields 4. Fractional ends are cut to whole numbers before the draw, while a
  // plain number is returned with its fraction, and a value that is neither gives 0.
  if (amount.isTable()) {
    double lo = amount[1].asNumber(0);
    double hi = amount[2].asNumber(lo);
    return static_cast<double>(kelmora::Random::nextInt(static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)));
  }
  return amount.asNumber(0);
}

// Turns a list counted from 1 into a vector counted from 0. A non-numeric entry becomes 0 instead
// of being dropped, because dropping it would shift every later weight onto the wrong tier.
std::vector<double> weightsOf(const Value& list) {
  std::vector<double> out;
  for (std::size_t i = 1; i <= list.len(); ++i) out.push_back(list[static_cast<int>(i)].asNumber(0));
  return out;
}
}  // namespace

// Walks the content table once per box. Each key selects a kind of reward, and goods are handed
// over as they are drawn, while items collects the records to show. The caller may pass its own
// table to be extended; anything else is replaced by a new one. Content that is not a table grants
// nothing.
Value Player::grantCollectables(const Value& content, std::optional<double> boxCount, Value items, ChestClaimView* popup) {
  ItemFactory factory;
  factory.prepareCollectables();
  if (!items.isTable()) items = Value::table();
  const kelmora::Table* keys = content.tablePtr();
  if (!keys) return items;
  // Types of a procession level not yet given in this grant, by level.
  std::map<double, std::vector<std::string>> processionLeft;
  // No count means one box, a fraction is cut off (2.7 opens 2), and zero or less opens none.
  int boxes = static_cast<int>(boxCount.value_or(1));
  for (int box = 0; box < boxes; ++box) {
    keys->forEach([&](const Value& key, const Value& value) {
      const std::string k = key.asString("");
      if (k == "random") {
        // The entry is a pair: how many items to draw, then the weights of the tiers. The tier is
        // drawn anew for each item.
        int count = value[1].asInt(0);
        std::vector<double> weights = weightsOf(value[2]);
        for (int i = 0; i < count; ++i) _createItemFromTier(factory.getRandomTierFromWeights(weights), items, factory);
      } else if (k == "ship_part") {
        _shipInfoHolder->createShipItem(items, value["rarities"]);
      } else if (k == "ship_parts") {
        double n = value.isTable() ? drawAmount(value["amount"]) : value.asNumber(0);
        Value rarities = value.isTable() ? value["rarities"] : Value();
        for (int i = 0; i < static_cast<int>(n); ++i) _shipInfoHolder->createShipItem(items, rarities);
      } else if (k == "procession") {
        double level = value["level"].asNumber(0);
        // This is a reference into a map that outlives the box loop, so types given by one box are
        // not repeated by the next until the level's list runs out and is refilled.
        auto& left = processionLeft[level];
        for (int i = 0; i < value["items"].asInt(0); ++i) {
          if (left.empty()) {
            if (const kelmora::Table* catalogue = config()["items"].tablePtr()) {
              catalogue->forEach([&](const Value& id, const Value& record) {
                if (record["procession"] == Value(level) && id.isString()) left.push_back(id.asString());
              });
            }
            // The list is still empty after a refill when the catalogue has no type of this level.
            // Going on would draw an index from an empty list.
            if (left.empty()) break;
          }
          // Both ends of the draw are included, so the upper one is size - 1. The picked type is
          // then erased, which is what prevents a repeat.
          auto pick = static_cast<std::size_t>(kelmora::Random::nextInt(0, static_cast<std::int64_t>(left.size()) - 1));
          std::string type = left[pick];
          left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
          _createItem(type, drawAmount(value["amount"]), items);
        }
      } else if (k == "pages") {
        // Each page's goods go onto that page of the popup only, once per grant.
        if (!popup || box > 0) return;
        for (std::size_t p = 1; p <= value.len(); ++p) {
          Value page = value[static_cast<int>(p)];
          // The nested call stores the page's goods like any others but collects them in a table
          // of its own, so they stay out of items. It passes no popup, so a "pages" key inside a
          // page is skipped.
          Value granted = grantCollectables(page["items"], 1, Value::table(), nullptr);
          popup->addToPage(static_cast<int>(p), granted, page["skin"]);
        }
      } else if (k == "scraps") {
        double n = drawAmount(value);
        addScraps(n);
        items.append(Value::record({{"scraps", true}, {"num", n}}));
      } else if (k == "item_drop_range") {
        grantDropRange(value, items, factory);
      } else if (value.isNumber()) {
        // Any other key with a number is taken as a tier name and a count, so a new special key
        // with a numeric value needs its own branch above this one.
        for (int i = 0; i < value.asInt(0); ++i) _createItemFromTier(k, items, factory);
      }
    });
  }
  return items;
}

// Draws items_given times with replacement, so one entry can come up more than once. With ranges
// 10 and 20 the spans are 1 to 11 and 11 to 31, and the draw runs from 1 to 31: 11 falls to the
// first entry and 12 to the second.
void Player::grantDropRange(const Value& range, const Value& items, ItemFactory& factory) {
  // Spans in the data's order: each from the running start to start + range, both ends
  // included, so neighbours share their boundary, which the earlier entry wins.
  struct Span {
    std::string key;
    Value entry;
    double from, to;
  };
  std::vector<Span> spans;
  double start = 1;
  if (const kelmora::Table* entries = range["items"].tablePtr()) {
    entries->forEach([&](const Value& key, const Value& entry) {
      double r = entry["range"].asNumber(0);
      spans.push_back({key.asString(""), entry, start, start + r});
      start += r;
    });
  }
  if (spans.empty()) return;
  for (int i = 0; i < range["items_given"].asInt(0); ++i) {
    // After the loop above, start holds the end of the last span, so it serves as the upper end of
    // the draw.
    double draw = static_cast<double>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(start)));
    for (const auto& span : spans) {
      if (draw < span.from || draw > span.to) continue;
      if (span.key == "scraps") {
        double n = drawAmount(span.entry["amount"]);
        addScraps(n);
        items.append(Value::record({{"scraps", true}, {"num", n}}));
      } else if (span.key == "collectable") {
        _createItemFromTier(span.entry["tier"].asString("any"), items, factory);
      } else {
        _createItem(span.key, drawAmount(span.entry["amount"]), items);
      }
      // Stopping at the first match is what gives a shared boundary to the earlier entry; without
      // it, such a draw would grant both neighbours.
      break;
    }
  }
}

void Player::_createItem(const std::string& item, double amount, const Value& items) {
  storeMaximumToWarehouse(item, amount);
  items.append(Value::record({{"type", item}, {"num", amount}}));
}

// The drawn items only tell the type and the count; storeMaximumToWarehouse creates the ones that
// are stored. A pile is counted as being all of its first item's type. An empty draw leaves type
// empty and adds neither goods nor a record.
void Player::_createItemFromTier(const std::string& tier, const Value& items, ItemFactory& factory) {
  ItemFactory::Drawn drawn = factory.createRandomCollectableFromTier(tier);
  std::string type;
  double count = 0;
  if (auto* one = std::get_if<ItemPtr>(&drawn)) {
    if (*one) {
      type = (*one)->getType();
      count = 1;
    }
  } else if (auto* pile = std::get_if<std::vector<ItemPtr>>(&drawn)) {
    if (!pile->empty() && pile->front()) {
      type = pile->front()->getType();
      count = static_cast<double>(pile->size());
    }
  }
  if (type.empty()) return;
  storeMaximumToWarehouse(type, count);
  items.append(Value::record({{"type", type}, {"num", count}}));
}

// Grants a crate's goods and shows them. A popup is made here only when the caller gave none and
// there is a chest type; the callback is handed to that new popup alone. Saving comes last, after
// the goods have been granted.
void Player::openCollectableBox(const Value& content, std::optional<double> boxCount, const Value& chestType, const Value& skin,
                                std::shared_ptr<kelmora::Object> popup, std::function<void()> callback) {
  bool made = false;
  auto& hooks = UiHooks::get();
  if (!popup && !chestType.isNil() && hooks.newChestClaimPopup) {
    popup = hooks.newChestClaimPopup(chestType, skin, std::move(callback));
    made = true;
  }
  // The cast gives null for a missing popup and for one that is not a ChestClaimView. The goods
  // are granted in both cases, just not shown.
  auto* view = dynamic_cast<ChestClaimView*>(popup.get());
  Value items;
  // A missing hook counts as no packs opened, so a ship-part crate then gives the first-time
  // contents.
  int opened = hooks.openedShipPartPacks ? hooks.openedShipPartPacks() : 0;
  if (chestType == Value(SHIP_PARTS_REWARD) && opened == 0) {
    // The first ship-part crate gives the same three parts at level 1 whatever it holds.
    items = Value::table();
    Value ids = config()["first_time_ship_parts_pack_content"];
    for (std::size_t i = 1; i <= ids.len(); ++i) {
      Value id = ids[static_cast<int>(i)];
      Value rarity = getRandomShipItemRarity();
      addShipPart(id, 1, rarity);
      items.append(Value::record({{"level", 1}, {"num", 1}, {"type", id}, {"rarity", rarity}}));
    }
  } else {
    items = grantCollectables(content, boxCount, Value(), view);
  }
  if (!chestType.isNil() && view) {
    view->addToPage(1, items, skin);
    // A popup made here still has to be put on screen, and is pushed once its first page is
    // filled. One supplied by the caller is claimed directly instead.
    if (made) {
      if (hooks.pushPopup) hooks.pushPopup(popup);
    } else {
      view->claim();
    }
  }
  if (auto* sync = GameWorld::exists() ? GameWorld::instance().getSyncRequests() : nullptr) sync->save();
}

// Finds the warehouse that can take the most of the amount, and how much that is. For 10 items and
// free space of 4, 7 and 7 the result is the second warehouse with 7, since a tie keeps the
// earlier one. A warehouse that can take everything ends the search. With no room anywhere the
// pointer is null, which storeMaximumToWarehouse reads as the sign to overfill the main warehouse.
std::pair<std::shared_ptr<Warehouse>, double> Player::_getWarehouseForItem(const std::string& itemType, double amount) {
  std::shared_ptr<Warehouse> best;
  double bestTake = 0;
  if (!GameWorld::exists()) return {best, 0};
  for (const auto& object : GameWorld::instance().getMapObjects()) {
    auto warehouse = std::dynamic_pointer_cast<Warehouse>(object);
    // Wreckage is a kind of Warehouse by type, so it has to be excluded explicitly or it would
    // receive new goods.
    if (!warehouse || warehouse->isInstanceOf(&Wreckage::staticClass())) continue;
    double take = std::min(static_cast<double>(warehouse->getFreeSpaceCount(itemType)), amount);
    if (take > bestTake) {
      best = warehouse;
      bestTake = take;
      if (take >= amount) break;
    }
  }
  return {best, bestTake};
}

// Spreads the amount over the warehouses, largest share first. With 15 items and free space of 4
// and 7, the second takes 7, the first takes 4, and the last 4 are forced into the main warehouse.
// While the space map is open, the amount goes to the temporary inventory instead.
bool Player::storeMaximumToWarehouse(const std::string& itemType, double amount) {
  if (!GameWorld::exists()) return false;
  auto& game = GameWorld::instance();
  // From the start of opening to the start of closing, not only while the map shows.
  if (game.isSpaceMapOpen()) {
    const auto* screens = game.getSpaceScreens();
    if (const auto inventory = screens ? screens->getTemporaryInventory() : nullptr) inventory->addItemType(itemType, amount);
    return true;
  }
  // Items are whole: a fraction left over is not stored.
  double left = std::floor(amount);
  ItemFactory factory;
  std::shared_ptr<Warehouse> current;
  // How many more items the current warehouse is due; at 0 the next one is looked up with what is
  // left.
  double share = 0;
  bool forcing = false;
  bool stored = true;
  while (left > 0) {
    if (!current || share <= 0) {
      auto [warehouse, take] = _getWarehouseForItem(itemType, left);
      current = warehouse;
      share = take;
      forcing = false;
      if (!current) {
        // What no warehouse has room for goes into the main warehouse beyond its capacity.
        current = std::dynamic_pointer_cast<Warehouse>(game.getMainWarehouse());
        share = left;
        forcing = true;
      }
      if (!current) {
        // A colony without a main warehouse (a space map switch cut short): nowhere to put them.
        goodsLog->error("no warehouse takes", left, itemType, "; they are not stored");
        stored = false;
        break;
      }
    }
    SlotPtr slot = current->reserveInputSlot(itemType, forcing);
    if (!slot) {
      if (forcing) {
        goodsLog->error("the main warehouse refused", left, itemType, "; they are not stored");
        stored = false;
        break;
      }
      // The warehouse reported room but gave no slot. The whole remainder is redirected to the
      // main warehouse by force, since a new search could return the same warehouse again.
      share = 0;
      current = std::dynamic_pointer_cast<Warehouse>(game.getMainWarehouse());
      if (current) {
        share = left;
        forcing = true;
      }
      continue;
    }
    current->placeItem(slot, factory.create(itemType));
    share -= 1;
    left -= 1;
  }
  // The ledger is recounted once after the loop rather than per item, and also when only part of
  // the amount was stored.
  if (_economy) _economy->recalculateItems();
  return stored;
}

// Food and fusion cells are kept outside the warehouses and have their own add methods. A table
// with either key is handled as that one good, food before cells, and its other entries are not
// read.
void Player::storeMatsWithoutLimits(const Value& materials) {
  const kelmora::Table* t = materials.tablePtr();
  if (!t) return;
  if (t->has(Value("space_food"))) {
    addSpaceFood(materials["space_food"].asNumber(0), true);
    return;
  }
  if (t->has(Value("fusion_cell"))) {
    addFusionCells(materials["fusion_cell"].asNumber(0), true);
    return;
  }
  t->forEach([&](const Value& type, const Value& amount) {
    if (type.isString() && amount.isNumber()) storeMaximumToWarehouse(type.asString(), amount.asNumber());
  });
}

bool Player::removeItemFromWarehouses(const std::string& itemType, double amount) {
  double left = std::abs(amount);
  if (left <= 0) return true;
  if (!GameWorld::exists()) return false;
  std::vector<std::shared_ptr<Warehouse>> warehouses;
  for (const auto& object : GameWorld::instance().getMapObjects()) {
    if (auto warehouse = std::dynamic_pointer_cast<Warehouse>(object)) warehouses.push_back(warehouse);
  }
  // Warehouses are emptied from the last map object to the first. Unlike storing, this search does
  // not leave out Wreckage.
  for (auto it = warehouses.rbegin(); it != warehouses.rend(); ++it) {
    auto& warehouse = *it;
    while (warehouse->hasItem(itemType)) {
      SlotPtr slot = warehouse->reserveOutputSlot(itemType);
      // An item may be present without a slot to take it from. Leaving the loop moves on to the
      // next warehouse; staying would repeat the same request.
      if (!slot) break;
      if (ItemPtr item = warehouse->takeItem(slot)) item->destroy();
      left -= 1;
      if (left <= 0) return true;
    }
  }
  return left <= 0;
}

// --- the economy's parts of the record ---------------------------------------------------------------

void Player::serializeColonyFigures(const Value& out) {
  // The sum runs over the counts of all item types in the ledger, so _economy must be set before
  // this is called.
  double total = 0;
  if (const kelmora::Table* counts = _economy->getAllItemsCounts().tablePtr()) {
    counts->forEach([&](const Value&, const Value& n) { total += n.asNumber(0); });
  }
  out.set("total_resources", total);
  out.set("colony_size", _economy->getPopulation());
}

// The ledger is written once it keeps a save record of its own; until then a load builds a new
// one, as for a record without it.
void Player::serializeEconomy(const Value& out) {
  // Going through the Object base leaves the question to the object's run-time type. A null ledger
  // fails the cast as well, and nothing is written.
  if (std::dynamic_pointer_cast<kelmora::Serializable>(std::static_pointer_cast<kelmora::Object>(_economy))) {
    out.set("economy", _economy);
  }
}

void Player::deserializeEconomy(const Value& data) {
  // A record without a ledger, or with a value of another type, leaves the current _economy in
  // place instead of clearing it.
  if (auto loaded = data["economy"].as<EconomyData>()) _economy = loaded;
}

void Player::completeEconomyLoad() {
  _economy->updateEnergyUserCount();
  _economy->collectSpaceFood();
}

void Player::applyBoostReward() {
  // The duration comes from the configuration, with 3600 when it is missing or not a number. It is
  // set before the event fires so that listeners read the new value.
  _economy->setBoostProductivity(config()["tapjoy"]["default_boost_productivity_time"].asNumber(3600));
  kelmora::Events::instance().fire(BOOST_PRODUCTIVITY_CHANGED);
}

void Player::updateLeaderboards() {
  const auto& social = GameWorld::instance().getSocialController();
  // Scores are reported only when there is both a social controller and a ledger; otherwise the
  // call does nothing.
  if (!social || !_economy) return;
  const Value boards = config()["misc"]["leaderboards"];
  social->reportLeaderboardScore(boards["blocks_produced"], _economy->getNumProducedItems(std::string("building_block")));
  social->reportLeaderboardScore(boards["items_produced"], _economy->getNumProducedItems());
  social->reportLeaderboardScore(boards["population_amount"], _economy->getPopulation());
}

}  // namespace korvane
