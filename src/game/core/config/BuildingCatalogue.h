#pragma once
// The building catalogue: `config.buildings`, one plain record per building id, read by every
// colony part through the id. The records stay in the configuration tree and are shared: the
// production bonuses write the mines' `bonus` and a port expansion writes its recipe into its own
// record, and every reader sees that. Nothing here copies a record.
//
// The catalogue is checked once, when the configuration is loaded: a record whose footprint
// cannot be picked, or which names a building or item type that does not exist, is logged and
// left out, so readers meet only records they can use.
//
// `value` answers a key of a record with the reader's default where the record has none.

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace korvane {
class TechTree;
}

namespace korvane::buildingcatalogue {

// The catalogue, `config.buildings`.
kelmora::Value catalogue();
// The record of the id; nil when there is none.
kelmora::Value record(std::string_view id);

// Leaves out of `buildings` every record that is not usable, with an error line naming it and
// why; item types are checked against `items` when it holds any.
void check(const kelmora::Value& buildings, const kelmora::Value& items);

// The key of the id's record, or what a reader takes when it is absent: `construction_staff`
// {worker = 1}; `operation_staff` and `input` empty; `energy` 0; `input_icon` "sun"; `menu_scale`
// 1.5; `max_items` 1000; `max_items_per_type` 100; `territory_radius` 0; `vertical_size` 5;
// `progressbar_offset` {0, 0}; `indicator_offset` 0; `resource_boxes_size` the size of the first
// footprint. Default tables are fresh ones; any other key answers nil.
kelmora::Value value(std::string_view id, std::string_view key);

// The building's name: its live text, or the id for a record without one.
kelmora::Value name(std::string_view id);
// Its description: its live text, or "No description of " followed by the id.
kelmora::Value description(std::string_view id);

// The extension kinds: buildings of these kinds stand next to an owner building.
bool isExtensionKind(std::string_view type);

// Every tech of the record's `required_tech` is unlocked (always, without any).
bool isAvailable(std::string_view id, const TechTree& techTree);
// The shop offers the id: it is available and fewer than its `maximum_buildings` stand or are
// under construction (`count`).
bool isOffered(std::string_view id, const TechTree& techTree, double count);

// The gain that the Extend button of an owner with this extension states: "+" and, for the
// additive power bed, its bonus times the power generator's energy; for another additive
// extension its bonus; otherwise its bonus in percent.
std::string extendLabel(std::string_view extensionId);

}  // namespace korvane::buildingcatalogue
