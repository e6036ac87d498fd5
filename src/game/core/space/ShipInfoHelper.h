#pragma once
// The static ship and part arithmetic of the space combat. Until the ships arrive it offers only
// what the player's ship records need: a statistic at a part's level and quality, a catalogue
// value of a ship type, the maximum health, and the false marks that keep a saved part list's
// slot positions.

#include <cmath>
#include <string>

#include "kelmora/foundation/config/Config.h"
#include "platform/core/Value.h"

namespace korvane {

class ShipInfoHelper {
 public:
  static constexpr const char* CLASS_NAME = "korvane.game.space.ShipInfoHelper";

  // A plain number (or nothing) as it is; a triple {base, per_level, q} as
  // base × per_level^(level − 1) × (1 + (M − 1) × q), M the quality's multiplier.
  static kelmora::Value getFinalStat(const kelmora::Value& stat, double level, const kelmora::Value& quality) {
    if (!stat.isTable()) return stat;
    double m = kelmora::config()["space_qualities"][quality]["multiplier"].asNumber(1);
    return stat["base"].asNumber(0) * std::pow(stat["per_level"].asNumber(1), level - 1) *
           (1 + (m - 1) * stat["q"].asNumber(0));
  }
  // The value under the key in the catalogue entry of the ship's type (a record or a ship id).
  static kelmora::Value getShipStat(const kelmora::Value& ship, const std::string& key) {
    kelmora::Value id = ship.isTable() ? ship["shipId"] : ship;
    return kelmora::config()["ships"][id][key];
  }
  // The health of the hull parts at their levels and qualities plus the type's own health.
  static double getMaxShipHealth(const kelmora::Value& ship) {
    double total = getShipStat(ship, "health").asNumber(0);
    if (const kelmora::Table* items = ship["items"].tablePtr()) {
      items->forEach([&](const kelmora::Value&, const kelmora::Value& part) {
        kelmora::Value record = kelmora::config()["space_items"][part["id"]];
        if (record["type"] != kelmora::Value("hull")) return;
        total += getFinalStat(record["health"], part["level"].asNumber(1), part["quality"]).asNumber(0);
      });
    }
    return total;
  }
  // Every slot of the type's `slots` list that holds no part becomes false, so a JSON encoder
  // writes the parts as an array whose element n is slot n.
  static void prepareShipItemsForSave(const kelmora::Value& ship) {
    kelmora::Value items = ship["items"];
    if (!items.isTable()) return;
    std::size_t slots = getShipStat(ship, "slots").len();
    for (std::size_t i = 1; i <= slots; ++i) {
      kelmora::Value slot(static_cast<double>(i));
      if (items[slot].isNil()) items.set(slot, false);
    }
  }
  // Empties every slot marked false.
  static void restoreShipItems(const kelmora::Value& ship) {
    const kelmora::Table* items = ship["items"].tablePtr();
    if (!items) return;
    for (const auto& [slot, part] : items->entries()) {
      if (part == kelmora::Value(false)) ship["items"].set(slot, kelmora::Value());
    }
  }
};

}  // namespace korvane
