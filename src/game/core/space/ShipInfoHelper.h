#pragma once
// The static arithmetic of ships and ship parts: a part's statistic at its level and quality,
// the cannon's spread angle, a ship's mass, speed, turn rate and maximum health, the four summary
// points of a ship and one summary value per part, scrap values and upgrade costs, colour texts
// for differences, and the false marks that keep a saved part list's slot positions. The battle,
// the ship designer, the player's ship records, the PvP battle record and several popups call it.
//
// Data it reads: the ship catalogue `config.ships` (config/ShipCatalogue.h), the part catalogue
// `config.space_items`, the upgrade cost table `config.item_upgrade_costs` and the quality table
// `config.space_qualities`.
//
// Statistic: a plain number (the same at every level and quality) or a triple of `base`,
// `per_level` and `quality` (the weight of the quality bonus, 0 when left out), written with
// those names or as a list of up to three numbers; a named field wins over its position.
//
// Part entry: {id, level, quality}. Ship record: {shipId, items (slot number -> part entry), ...}.
//
// Other players' records reach these functions too, so nothing is trusted: a part id, ship id or
// quality that the catalogues do not hold gives no value (and one warning per id for the whole
// run); in a sum over parts such a part counts for nothing. A part level outside the scrap cost
// list is clamped to it. All rounding is half up (math::round).
//
// No instances. The one state is the list that getAllItemsOfType refills.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

class ShipInfoHelper {
 public:
  static constexpr const char* CLASS_NAME = "korvane.game.space.ShipInfoHelper";

  // The part statistics that can be shown.
  struct StatTypes {
    static constexpr const char* CannonDamage = "cdamage";
    static constexpr const char* LaserDamage = "ldamage";
    static constexpr const char* Range = "range";
    static constexpr const char* Rate = "rate";
    static constexpr const char* Shield = "shield";
    static constexpr const char* Regen = "regen";
    static constexpr const char* Thrust = "thrust";
    static constexpr const char* Lateral_thrust = "lateral_thrust";
    static constexpr const char* Health = "health";
    static constexpr const char* Mass = "mass";
    static constexpr const char* SpreadAngle = "spread_angle";
  };
  // The four summary points of a ship.
  struct MainStatTypes {
    static constexpr const char* Damage = "damage";
    static constexpr const char* Toughness = "toughness";
    static constexpr const char* Maneuverability = "maneuverability";
    static constexpr const char* Mass = "mass";
  };
  // The part kinds (a part record's `type`).
  struct ItemTypes {
    static constexpr const char* Weapon = "weapon";
    static constexpr const char* Shield = "shield";
    static constexpr const char* Engine = "engine";
    static constexpr const char* Hull = "hull";
  };
  // The catalogue keys read through getShipStat.
  struct ShipStats {
    static constexpr const char* Health = "health";
    static constexpr const char* Mass = "mass";
    static constexpr const char* Thrust = "thrust";
    static constexpr const char* Lateral_thrust = "lateral_thrust";
  };
  // Hex colours of the colour markup.
  struct Colours {
    static constexpr const char* Green = "accb4a";
    static constexpr const char* Red = "f3aca9";
    static constexpr const char* StrongGreen = "B1D923";
    static constexpr const char* StrongRed = "D63122";
  };
  // `lesser` serves values of 0 and below, `greater` values above 0.
  struct ColourPair {
    const char* lesser;
    const char* greater;
  };
  // The pair of the key: "mass" and "spread_angle" green below and red above, "BattlePoints" and
  // "DarkColours" the strong colours, every other key ("Default") red below and green above.
  static ColourPair colourPicking(std::string_view key);
  // The statistics shown for a part id in display order, and under "ship" the summary points;
  // empty for any other key.
  static const std::vector<std::string>& itemStatsOrder(std::string_view key);

  // A value that may be absent, with the localised name of what it measures (nil for none).
  struct NamedValue {
    std::optional<double> value;
    kelmora::Value name;
  };

  // A plain number (or nothing) as it is, the quality not looked up; a triple as
  // base x per_level^(level - 1) x (1 + (M - 1) x q), M the quality's multiplier, unrounded.
  static kelmora::Value getFinalStat(const kelmora::Value& stat, double level, const kelmora::Value& quality);
  // Degrees: a record's base - per_level x (level - 1) (linear, the quality ignored) or a plain
  // number, times 30 / 50. Nothing for an absent spread.
  static std::optional<double> getSpreadAngle(const kelmora::Value& spread, double level,
                                              const kelmora::Value& quality = {});

  // One statistic of a part record for display, rounded to one decimal place, with its name. A
  // statistic the record lacks gives no value with the name; a type outside StatTypes no value
  // and the empty text.
  static NamedValue getItemStat(const kelmora::Value& part, std::string_view statType, double level,
                                const kelmora::Value& quality);
  // The colour text of the change of getItemStat from this level to the next; empty when either
  // has no value.
  static std::string getUpgradeStat(const kelmora::Value& part, std::string_view statType, double level,
                                    const kelmora::Value& quality, bool withSign);
  // "<c:colour>" sign, number (two decimal places, "%.14g") "</>"; the empty text for 0. With
  // withSign the sign is written as "+" or "-" before the magnitude; the colour follows the
  // signed value, tested before rounding.
  static std::string getStatValueColor(double value, std::string_view key, bool withSign);
  // The key's `greater` colour above 0, else its `lesser` one.
  static std::string pickValidColor(double value, std::string_view key);

  // The summary value of a part entry: weapons range x rate x damage / 2000, shields
  // s / 30 + s / regen / 10 / delay, engines thrust / 10 + lateral thrust (all three rounded),
  // hull plates health / 50 (unrounded); nothing for another kind.
  static std::optional<double> calculateItemValue(const kelmora::Value& entry);
  // The entries of `parts` (a list, in list order, or a slot map) whose part has the kind, in one
  // list shared by every caller: the next call empties and refills it.
  static const kelmora::Value& getAllItemsOfType(const kelmora::Value& parts, std::string_view kind);

  // A summary point of the ship with these parts (its own `items` when none are given), rounded
  // once at the end, with its name: "damage" (the weapons' values), "maneuverability" (the
  // engines' values plus speed and turn rate of the hull's own thrusts at the ship's mass),
  // "toughness" (the shields' and hull plates' values plus the hull's health / 50) and "mass";
  // any other point 0 with no name. No value for a ship id without an entry.
  static NamedValue calculateShipStat(const kelmora::Value& ship, const kelmora::Value& items,
                                      std::string_view mainStat);
  // The hull's mass plus every part's mass.
  static std::optional<double> calculateShipMass(const kelmora::Value& ship, const kelmora::Value& items = {});
  // thrust / mass x 100 (0 for no mass).
  static double calculateShipSpeed(double thrust, double mass);
  // lateral thrust / mass x 100 (0 for no mass).
  static double calculateShipTurnRate(double lateralThrust, double mass);
  // The key of the catalogue entry of a ship record (its `shipId`) or of a ship id, own or from
  // its hull class.
  static kelmora::Value getShipStat(const kelmora::Value& shipOrId, std::string_view key);
  // The entry's health plus every hull plate's, unrounded.
  static std::optional<double> getMaxShipHealth(const kelmora::Value& ship);

  // floor(`ship_upgrade_cost`[level] x the quality's `scrap_value`).
  static std::optional<double> calculateScrapForItem(const kelmora::Value& entry);
  // What raising the part from currentLevel costs: for each of the three items of its cost record,
  // floor((currentLevel + 1 + offset[k]) / 3) x add[k] + base[k], by the quality's default
  // function (`use_default`) or the part's own. Written into `costs` (a new map when nil), other
  // keys left as they are; returns the map, or nil (costs untouched) for an unknown part or
  // quality.
  static kelmora::Value getUpgradeCost(const kelmora::Value& partId, double currentLevel,
                                       const kelmora::Value& quality, const kelmora::Value& costs = {});

  // Every slot of the ship's entry without a part gets false, so the parts encode as a list whose
  // element n is slot n. Slots beyond the entry's are left as they are.
  static void prepareShipItemsForSave(const kelmora::Value& ship);
  // Empties every slot marked false.
  static void restoreShipItems(const kelmora::Value& ship);
};

}  // namespace korvane
