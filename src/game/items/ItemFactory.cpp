/*
 * Makes item objects from their type ids and draws random ones out of lists built from the
 * configuration. prepareCollectables sorts the catalogue into collectables by tier and droppable
 * resources; the random methods draw a tier or take one by name, pick an id from its list and hand
 * it to create. drawTierByRarity builds the lists itself when that has not happened, but
 * createRandomCollectableFromTier reads them as they are for a named tier, so they must be
 * prepared before that.
 */
#include "game/items/ItemFactory.h"

#include <cmath>

#include "game/items/Exoskeleton.h"
#include "game/items/Vehicle.h"
#include "game/items/Weapon.h"
#include "kelmora/config/Config.h"
#include "kelmora/log/Logging.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.ItemFactory");

// A uniform pick from a list of n: floor(u * n), 0-based.
std::size_t pick(std::size_t n) {
  auto i = static_cast<std::size_t>(std::floor(kelmora::Random::next() * static_cast<double>(n)));
  // n must be at least 1, as n - 1 would wrap around for 0; both callers test for an empty list
  // first. The bound keeps a product rounded up to n inside the list.
  return i < n ? i : n - 1;
}
}  // namespace

ItemPtr ItemFactory::create(const std::string& id) {
  // Asked for every item made: the keys are made once.
  static const Value categoryKey("category");
  static const Value weapon(Weapon::CATEGORY);
  static const Value transport(Vehicle::CATEGORY);
  const Value category = Item::record(id)[categoryKey];
  // The id decides before the category does, so an exoskeleton gets its own class whatever
  // category its record carries.
  if (id == Exoskeleton::TYPE) {
    auto exo = std::make_shared<Exoskeleton>();
    exo->initialize();
    return exo;
  }
  if (category == weapon) {
    auto weapon = std::make_shared<Weapon>();
    weapon->initialize(id);
    return weapon;
  }
  if (category == transport) {
    auto vehicle = std::make_shared<Vehicle>();
    vehicle->initialize(id);
    return vehicle;
  }
  auto item = std::make_shared<Item>();
  item->initialize(id);
  return item;
}

std::vector<ItemPtr> ItemFactory::createBulk(const std::string& id) {
  std::vector<ItemPtr> items;
  const Value range = Item::record(id)["drop_range"];
  if (!range.isTable()) return items;
  // The bounds sit at positions 1 and 2 of the range. A count of zero or less gives an empty list.
  const std::int64_t n = kelmora::Random::nextInt(range[1].asInt64(0), range[2].asInt64(0));
  for (std::int64_t i = 0; i < n; ++i) items.push_back(create(id));
  return items;
}

void ItemFactory::prepareCollectables() {
  _collectables.clear();
  _resources.clear();
  _tiers.clear();
  const Value tiers = kelmora::config()["collectables"]["tiers"];
  if (auto* t = tiers.tablePtr()) {
    t->forEach([&](const Value& tier, const Value& settings) {
      // Indexing alone creates the tier's empty list, so a tier without items is present as well.
      _collectables[tier.toString()];
      _tiers.emplace_back(tier.toString(), settings["rarity"].asNumber(0));
    });
  }
  if (auto* items = kelmora::config()["items"].tablePtr()) {
    items->forEach([&](const Value& id, const Value& rec) {
      if (rec["category"] == Value(Item::COLLECTABLE_TYPE) && rec["tier"].isString()) {
        _collectables[rec["tier"].asString()].push_back(id.toString());
      }
      // Tested apart from the category: a collectable with a drop range lands in both lists.
      if (rec["drop_range"].isTable()) _resources.push_back(id.toString());
    });
  }
  _collectablesPrepared = true;
}

std::string ItemFactory::drawTierByRarity() {
  if (!_collectablesPrepared) {
    log->error("Collectables not prepared!");
    prepareCollectables();
  }
  double r = kelmora::Random::next();
  for (const auto& [tier, rarity] : _tiers) {
    // Each rarity passed is taken off the draw: with rarities 0.7 and 0.3 a draw of 0.8 passes the
    // first, leaves 0.1 and ends on the second.
    if (r <= rarity) return tier;
    r -= rarity;
  }
  log->warn("Didn't find a random tier properly, probably weights not set up right?");
  return _tiers.empty() ? std::string() : _tiers.front().first;
}

ItemFactory::Drawn ItemFactory::createRandomCollectable() { return createRandomCollectableFromTier(drawTierByRarity()); }

ItemPtr ItemFactory::createOneOf(const std::vector<std::string>& ids, const std::string& tier) {
  if (ids.empty()) {
    log->error("No collectables of tier", tier);
    return nullptr;
  }
  return create(ids[pick(ids.size())]);
}

ItemFactory::Drawn ItemFactory::createRandomCollectableFromTier(const std::string& tier) {
  if (tier == "resource") {
    if (_resources.empty()) {
      log->error("No droppable resources");
      return std::vector<ItemPtr>{};
    }
    return createBulk(_resources[pick(_resources.size())]);
  }
  const std::string drawn = tier == "any" ? drawTierByRarity() : tier;
  return createOneOf(getCollectablesOfTier(drawn), drawn);
}

const std::vector<std::string>& ItemFactory::getCollectablesOfTier(const std::string& tier) const {
  static const std::vector<std::string> none;
  auto it = _collectables.find(tier);
  return it == _collectables.end() ? none : it->second;
}

std::string ItemFactory::getRandomTierFromWeights(const std::vector<double>& weights) {
  double sum = 0;
  for (double w : weights) sum += w;
  KEL_ASSERT(sum >= 1, "Tier weights must add up to at least 1");
  // A whole number from 1 to the sum: floor(u * sum) + 1.
  double r = std::floor(kelmora::Random::next() * sum) + 1;
  for (std::size_t i = 0; i < weights.size() && i < TIER_ORDER.size(); ++i) {
    // With weights 50, 30 and 20 a draw of 60 passes the first, leaves 10 and lands on the second
    // tier of the order.
    if (r <= weights[i]) return TIER_ORDER[i];
    r -= weights[i];
  }
  log->warn("Didn't find a random tier properly, probably weights not set up right?");
  return "resource";
}

}  // namespace korvane
