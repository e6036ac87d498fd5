#pragma once
// The ship and station catalogue, `config.ships`: one entry per ship id (the player's ship and
// the station level by level, and the campaign's enemy ships), plus the three upgrade cost
// tables `ship_upgrade_cost`, `space_station_upgrade_cost` and `ship_upgrade_resources`, all
// indexed by the level an upgrade reaches.
//
// The bundle file (config/ships.json) keeps the hull classes apart from the entries:
// `hull_classes` (class id -> what every entry of the class shares), `levels` (the level
// entries), `enemies` and the three cost tables. Building the catalogue, once at load, makes the
// one map the readers see:
// - the level entries, then the enemy entries, under their ids;
// - each entry keeps its own keys and is linked to its class record, so a key it lacks reads
//   from the class. One link per class, shared by all its entries; class values are never copied
//   into an entry, so walking an entry (the battle record's checksum, a JSON encoder) meets its
//   own keys alone;
// - an entry without its own `health` gets health_base x health_multiplier^(level - 1), rounded
//   half up, as an own key;
// - the cost tables come last, after the links, so they are never taken for entries
//   (`ship_upgrade_resources` keyed by number, as readers index it).
// An entry that is no record or whose `type` names no class is logged and left out.
//
// The class records are reached only through their entries; the catalogue is read-only after
// the load.

#include "platform/core/Value.h"

namespace korvane::shipcatalogue {

// The catalogue built from the module as read from its file; an empty map (and an error line)
// for a module that is no record.
kelmora::Value build(const kelmora::Value& module);

// The catalogue, `config.ships`.
kelmora::Value catalogue();
// The entry of the ship id; nil for an id without one, and for the three cost tables.
kelmora::Value entry(const kelmora::Value& shipId);

// Logs (once at load) the part records whose kind is unknown, that have no upgrade cost record,
// or whose cost items the item catalogue lacks; nothing is changed.
void checkParts(const kelmora::Value& parts, const kelmora::Value& upgradeCosts, const kelmora::Value& items);

// What the battle record's catalogue checksums cover: a copy of a catalogue's own entries at
// every depth, without the presentation keys ("layers", "ui_images", "icon_anim", "shoot_sfx",
// "texture", "animation", "sfx", "upgrade"), without localised texts and without anything that
// is not a number, text, boolean, record or list. Keys a ship entry reads from its class are not
// its own and are not copied.
kelmora::Value checksumCopy(const kelmora::Value& catalogue);

}  // namespace korvane::shipcatalogue
