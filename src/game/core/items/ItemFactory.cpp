#include "game/core/items/ItemFactory.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Vehicle.h"
#include "game/core/items/Weapon.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/TableReads.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.ItemFactory");

// A uniform pick from a list of n: floor(u * n), 0-based.
std::size_t pick(std::size_t n) {
  auto i = static_cast<std::size_t>(std::floor(kelmora::Random::next() * static_cast<double>(n)));
  return i < n ? i : n - 1;
}
}  // namespace

namespace {

enum class Maker { Plain, Weapon, Vehicle };

Maker makerOf(const Value& category) {
  static const Value weapon(Weapon::CATEGORY);
  static const Value transport(Vehicle::CATEGORY);
  if (category == weapon) return Maker::Weapon;
  if (category == transport) return Maker::Vehicle;
  return Maker::Plain;
}

const Value& categoryKey() {
  static const Value key("category");
  return key;
}

// What the catalogue says of an item id for making its items: the same for every item of the id,
// so read once per id while the configuration and its tables stay unwritten (a colony load makes
// thousands of items of a few ids).
struct ItemKind {
  kelmora::TableReads reads;
  const kelmora::Table* root = nullptr;
  Maker maker = Maker::Plain;
  // Shared by every item of the id made while the kind is kept.
  Item::CatalogueFieldsPtr fields;
};

// The kind of the id, or nothing when the id names no catalogue record.
const ItemKind* itemKind(const std::string& id) {
  static const Value itemsKey("items");
  static const Value textureKey("texture");
  // A few dozen ids; the bound keeps ids made on the fly from piling up.
  constexpr std::size_t kMaxKinds = 256;
  static auto* kept = new std::unordered_map<std::string, ItemKind>();
  const Value root = kelmora::config();
  if (auto found = kept->find(id);
      found != kept->end() && found->second.root == root.tablePtr() && found->second.reads.unchanged()) {
    return &found->second;
  }
  ItemKind kind;
  kind.root = root.tablePtr();
  kind.reads.watch(root);
  const Value items = root[itemsKey];
  kind.reads.watch(items);
  const Value record = items[id];
  if (!record.isTable() || !kind.root || !kind.reads.keepable()) return nullptr;
  kind.reads.watch(record);
  if (!kind.reads.keepable()) return nullptr;
  const Value category = record[categoryKey()];
  kind.maker = makerOf(category);
  kind.fields = Item::catalogueFields(category.asString(), record[textureKey].asString());
  if (kept->size() >= kMaxKinds) kept->clear();
  return &((*kept)[id] = std::move(kind));
}

}  // namespace

namespace {

// create, with the kind of the id (not the exoskeleton) at hand.
ItemPtr createOf(const std::string& id, const ItemKind* kind) {
  // No kept kind (no catalogue record, or one read through a fallback): the item's own reading
  // says what it is.
  const Maker maker = kind ? kind->maker : makerOf(Item::record(id)[categoryKey()]);
  switch (maker) {
    case Maker::Weapon: {
      auto weapon = std::make_shared<Weapon>();
      weapon->initialize(id);
      return weapon;
    }
    case Maker::Vehicle: {
      auto vehicle = std::make_shared<Vehicle>();
      vehicle->initialize(id);
      return vehicle;
    }
    case Maker::Plain:
      break;
  }
  auto item = std::make_shared<Item>();
  if (kind) {
    item->initialize(id, kind->fields);
  } else {
    item->initialize(id);
  }
  return item;
}

}  // namespace

ItemPtr ItemFactory::create(const std::string& id) {
  if (id == Exoskeleton::TYPE) {
    auto exo = std::make_shared<Exoskeleton>();
    exo->initialize();
    return exo;
  }
  return createOf(id, itemKind(id));
}

bool ItemFactory::names(const std::string& id) { return itemKind(id) || Item::record(id).isTable(); }

void ItemFactory::createInto(const std::string& id, int count, std::vector<kelmora::ObjectPtr>& into) {
  if (count <= 0) return;
  // Room for all of them at once, growing as push_back would: a list filled item by item
  // (a slot's content at a load) grows once, not at its first and second item.
  if (const std::size_t need = into.size() + static_cast<std::size_t>(count); need > into.capacity()) {
    into.reserve(std::max(need, 2 * into.capacity()));
  }
  if (id == Exoskeleton::TYPE) {
    for (int i = 0; i < count; ++i) into.push_back(create(id));
    return;
  }
  const ItemKind* kind = itemKind(id);
  into.push_back(createOf(id, kind));
  if (!kind || kind->maker != Maker::Plain) {
    for (int i = 1; i < count; ++i) into.push_back(create(id));
    return;
  }
  // Making a plain item writes no table, so the kind stays what create would find each time.
  const Item::CatalogueFieldsPtr fields = kind->fields;
  for (int i = 1; i < count; ++i) {
    auto item = std::make_shared<Item>();
    item->initialize(id, fields);
    into.push_back(std::move(item));
  }
}

std::vector<ItemPtr> ItemFactory::createBulk(const std::string& id) {
  std::vector<ItemPtr> items;
  const Value range = Item::record(id)["drop_range"];
  if (!range.isTable()) return items;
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
      _collectables[tier.toString()];
      _tiers.emplace_back(tier.toString(), settings["rarity"].asNumber(0));
    });
  }
  if (auto* items = kelmora::config()["items"].tablePtr()) {
    items->forEach([&](const Value& id, const Value& rec) {
      if (rec["category"] == Value(Item::COLLECTABLE_TYPE) && rec["tier"].isString()) {
        _collectables[rec["tier"].asString()].push_back(id.toString());
      }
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
    if (r <= weights[i]) return TIER_ORDER[i];
    r -= weights[i];
  }
  log->warn("Didn't find a random tier properly, probably weights not set up right?");
  return "resource";
}

}  // namespace korvane
