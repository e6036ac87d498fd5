/*
 * Builds the whole item catalogue in memory and installs it in the global configuration before
 * each test body runs. itemRecord makes one record, fixtureCatalogue collects them under their
 * ids, and the ItemFixture constructor sets them along with tier rarities, a fixed random seed and
 * a player. Tests then create items through `make` or a factory of their own and may edit the
 * records freely, since the next fixture replaces them. Numbers in the records are expected values
 * in the tests, so a change here has to be followed there.
 */
#pragma once
// A world with a player (and so an economy ledger) and a small item catalogue of fixture records:
// one item of each kind the factory tells apart, collectables of three tiers and one droppable
// resource. The catalogue's own file is not read: the records hold what the cases need. The
// fixture sits on either world: the core's test world (ItemWorldTest) or the game root
// (ItemTest, ItemTestSupport.h).

#include <memory>

#include "game/core/CoreTestSupport.h"
#include "game/core/EconomyData.h"
#include "game/core/items/ItemFactory.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Random.h"

namespace korvane::test {

// `extra` is applied after the two standard fields, so a `texture` or `category` in it would win.
// itemRecord("raw") alone gives the texture ui/resources/resource_raw.png.
inline Value itemRecord(const char* category, Value extra = {}) {
  Value r = Value::record({{"category", category}, {"texture", std::string("ui/resources/resource_") + category + ".png"}});
  // The default `extra` is an empty Value with no table, so its null pointer skips the loop.
  if (const auto* t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { r.set(k, v); });
  return r;
}

// Returns a newly built catalogue on each call, so a test that has edited records can restore them
// by setting it again. dust alone has a `drop_range`, and the tier tests rely on that as well as
// on the single rare and the single unique collectable.
inline Value fixtureCatalogue() {
  return Value::record({
      {"exoskeleton",
       itemRecord("special", Value::record({{"data", Value::record({{"animations", "transports/builder_bot/builder_bot.json"},
                                                                    {"max_power", 17}})}}))},
      {"car", itemRecord("transport",
                         Value::record({{"data", Value::record({{"animations", "transports/car3/car3.json"},
                                                                {"max_items", 2},
                                                                {"max_charge", 500},
                                                                {"charge_threshold", 50},
                                                                {"charger", "battery"},
                                                                {"speed_increase", 2}})}}))},
      {"blaster", itemRecord("weapon", Value::record({{"credit_per", 5},
                                                      {"data", Value::record({{"animations", "peeps/soldier/soldier.json"},
                                                                              {"bullets", 3},
                                                                              {"damage", 1.5},
                                                                              {"range", 7},
                                                                              {"accuracy", 0.5},
                                                                              {"attack_interval", 1},
                                                                              {"attack_gfx", Value::record({{"speed", 20}})}})}}))},
      {"dust", itemRecord("raw", Value::record({{"credit_per", 30}, {"drop_range", Value::list({5, 10})}}))},
      {"titanium", itemRecord("raw", Value::record({{"credit_per", 10}}))},
      {"titanium_ore", itemRecord("raw", Value::record({{"credit_per", 30}}))},
      {"battery", itemRecord("raw", Value::record({{"credit_per", 10}}))},
      {"power_tool", itemRecord("raw", Value::record({{"color", Value::list({254, 186, 0})}}))},
      {"sun", itemRecord("global", Value::record({{"category_name", "global"}}))},
      {"space_food", itemRecord("food")},
      {"fusion_cell", itemRecord("raw")},
      {"graphene", itemRecord("collectable", Value::record({{"tier", "common"}, {"tier_name", "common"}}))},
      {"air_well", itemRecord("collectable", Value::record({{"tier", "common"}, {"tier_name", "common"}}))},
      {"pump", itemRecord("collectable", Value::record({{"tier", "rare"}, {"tier_name", "rare"}}))},
      {"optical_kit", itemRecord("collectable", Value::record({{"tier", "unique"}, {"tier_name", "unique"}}))},
  });
}

// `Game` is the world to sit on; it has to offer `player()` and `game()`.
template <typename Game>
struct ItemFixture : Game {
  // Work is done in the constructor, which GoogleTest runs before SetUp, so the catalogue is in
  // place for it.
  ItemFixture() {
    kelmora::config().set("items", fixtureCatalogue());
    // The rarities add up to 0.8 + 0.15 + 0.05 = 1, so a draw over them finds a tier; `random`, at
    // 0, takes no share.
    kelmora::config().set(
        "collectables",
        Value::record({{"tiers", Value::record({{"common", Value::record({{"rarity", 0.8}})},
                                                {"rare", Value::record({{"rarity", 0.15}})},
                                                {"unique", Value::record({{"rarity", 0.05}})},
                                                {"random", Value::record({{"rarity", 0}})}})}}));
    kelmora::config().set("exoskeleton_min_usable_power", 4);
    // Taken as the per-second rate its key names, this restores the 17 units of the fixture's
    // exoskeleton in 7200 seconds.
    kelmora::config().set("exoskeleton_power_recharge_per_sec", 0.002361111111111111);
    // A fixed seed makes the statistical tests repeatable: the same draws fall within their
    // tolerances on each run.
    kelmora::Random::seed(29);
    // `this->` is required because the base class depends on the template parameter; a bare
    // `player()` would not be looked up there.
    this->player();
  }
  EconomyData& economy() { return *this->game().getEconomy(); }
  template <typename T = Item>
  std::shared_ptr<T> make(const std::string& id) {
    // Gives null when the factory made another kind, for example make<Weapon>("car"), so callers
    // must name the type that the record leads to.
    return std::dynamic_pointer_cast<T>(ItemFactory().create(id));
  }
};

// The core's and the workers' item tests, on a test world.
using ItemWorldTest = ItemFixture<WorldTest>;

}  // namespace korvane::test
