/*
 * Looks building records up by id in the configuration tree and weeds out the unusable ones. check
 * judges the whole table with a RecordCheck and repeats until no record fails; the lookups start
 * from record, and value fills a missing key from the table of defaults. Because the tree is
 * shared, a record that check removes is gone for later lookups as well.
 */
#include "game/core/config/BuildingCatalogue.h"

#include <functional>
#include <map>
#include <vector>

#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::buildingcatalogue {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.BuildingCatalogue");

Value fromText(std::string_view text) { return Value(std::string(text)); }

// The footprint list that rotation picking starts from: the first variation's rotations, or the
// record's own.
Value firstRotations(const Value& record) {
  // Lists count from 1, so [1] is the first variation.
  return record["variations"].isTable() ? record["variations"][1]["rotations"] : record["rotations"];
}

using Defaults = std::map<std::string, std::function<Value(const Value& record)>, std::less<>>;

// Defaults are functions, not stored values: a table default is built anew for each call, so a
// reader writing into it cannot change what the next reader gets, and `resource_boxes_size` can be
// derived from the record itself. The transparent comparison lets value search with a string view.
const Defaults& defaults() {
  static const Defaults table = {
      {"construction_staff", [](const Value&) { return Value::record({{"worker", 1}}); }},
      {"operation_staff", [](const Value&) { return Value::table(); }},
      {"input", [](const Value&) { return Value::table(); }},
      {"energy", [](const Value&) { return Value(0); }},
      {"input_icon", [](const Value&) { return Value("sun"); }},
      {"menu_scale", [](const Value&) { return Value(1.5); }},
      {"max_items", [](const Value&) { return Value(1000); }},
      {"max_items_per_type", [](const Value&) { return Value(100); }},
      {"territory_radius", [](const Value&) { return Value(0); }},
      {"vertical_size", [](const Value&) { return Value(5); }},
      {"progressbar_offset", [](const Value&) { return Value::list({0, 0}); }},
      {"indicator_offset", [](const Value&) { return Value(0); }},
      {"resource_boxes_size", [](const Value& r) { return firstRotations(r)[1]["size"]; }},
  };
  return table;
}

// One record's faults, in words; empty for a usable record.
class RecordCheck {
 public:
  RecordCheck(const Value& buildings, const Value& items) : buildings_(buildings), items_(items) {}

  // Runs every test but answers only the first fault, since note ignores the later ones. The
  // instance can be used for one record after another because the fault is cleared first.
  std::string faultOf(const Value& record) {
    fault_.clear();
    if (!record.isTable()) return "not a record";
    footprint(record);
    for (const char* key : {"extension", "upgrade"}) {
      Value id = record[key];
      // A reference must lead to a table. An entry removed by an earlier pass reads as nil here,
      // which is how one broken record also brings down those that name it.
      if (!id.isNil() && !buildings_[id].isTable()) note(std::string(key) + " names no building: " + id.toString());
    }
    for (const char* key : {"materials", "first_time_materials", "extra_materials", "input"}) {
      amounts(record[key], key);
    }
    eachEntry(record["materials_progression"], [&](const Value& e) { amounts(e, "materials_progression"); });
    eachEntry(record["buffers"], [&](const Value& b) {
      amounts(b["input"], "buffers");
      amounts(b["output"], "buffers");
    });
    eachEntry(record["recipes"], [&](const Value& r) {
      amounts(r["inputs"], "recipes");
      amounts(r["total_input"], "recipes");
    });
    eachEntry(record["stages"], [&](const Value& s) { amounts(s["input"], "stages"); });
    if (Value type = record["item_type"]; !type.isNil()) itemType(type, "item_type");
    return fault_;
  }

 private:
  void note(const std::string& fault) {
    if (fault_.empty()) fault_ = fault;
  }

  template <typename F>
  static void eachEntry(const Value& list, F&& f) {
    // Anything but a table counts as having no entries, so callers can pass optional keys without
    // testing them.
    if (auto t = list.tablePtr()) t->forEach([&](const Value&, const Value& entry) { f(entry); });
  }

  // Exactly one of `variations` and `rotations`, every rotation list non-empty and every rotation
  // with a size; roads lie on cells and have none.
  void footprint(const Value& record) {
    const bool variations = !record["variations"].isNil();
    const bool rotations = !record["rotations"].isNil();
    if (record["type"] == Value("road")) {
      if (variations || rotations) note("a road with a footprint");
      return;
    }
    // Equal flags mean that both keys are present or both are missing; either way there is no
    // single list to pick a rotation from.
    if (variations == rotations) {
      note(variations ? "both variations and rotations" : "neither variations nor rotations");
      return;
    }
    std::vector<Value> lists;
    if (variations) {
      if (record["variations"].len() == 0) return note("no variations");
      eachEntry(record["variations"], [&](const Value& v) { lists.push_back(v["rotations"]); });
    } else {
      lists.push_back(record["rotations"]);
    }
    for (const Value& list : lists) {
      if (list.len() == 0) return note("a variation without rotations");
      eachEntry(list, [&](const Value& rotation) {
        Value size = rotation["size"];
        if (!size[1].isNumber() || !size[2].isNumber()) note("a rotation without a size");
      });
    }
  }

  void itemType(const Value& type, const char* key) {
    // Without any item types to compare with, the test is skipped; otherwise each record that
    // names an item would be left out.
    if (items_.tablePtr() && items_.tablePtr()->count() > 0 && !items_[type].isTable()) {
      note(std::string(key) + " names no item type: " + type.toString());
    }
  }

  void amounts(const Value& table, const char* key) {
    if (table.isNil()) return;
    if (!table.isTable()) return note(std::string(key) + " is not a table of amounts");
    // Keys are item type ids and values their amounts, and both are tested.
    table.tablePtr()->forEach([&](const Value& type, const Value& amount) {
      if (!amount.isNumber()) note(std::string(key) + " holds a non-number for " + type.toString());
      itemType(type, key);
    });
  }

  Value buildings_;
  Value items_;
  std::string fault_;
};

}  // namespace

Value catalogue() { return kelmora::config()["buildings"]; }

Value record(std::string_view id) { return catalogue()[fromText(id)]; }

void check(const Value& buildings, const Value& items) {
  auto table = buildings.tablePtr();
  if (!table) return;
  // A record left out may be the one another names, so the check runs until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    RecordCheck check(buildings, items);
    // Broken records are collected first and removed after the walk, so the table does not change
    // while it is being iterated and one pass judges all its records against the same state.
    std::vector<std::pair<Value, std::string>> broken;
    table->forEach([&](const Value& id, const Value& record) {
      std::string fault = check.faultOf(record);
      if (!fault.empty()) broken.emplace_back(id, std::move(fault));
    });
    for (const auto& [id, fault] : broken) {
      log->error("Building record left out:", id.toString(), "-", fault);
      // Setting nil removes the entry. If A upgrades to B and B has no footprint, the first pass
      // drops B, the second drops A and a third finds nothing more. Each repeat follows a removal,
      // so the loop ends.
      buildings.set(id, Value());
      changed = true;
    }
  }
}

Value value(std::string_view id, std::string_view key) {
  const Value r = record(id);
  Value v = r[fromText(key)];
  // Only nil gives way to the default; a stored 0 or false is answered as it is.
  if (!v.isNil()) return v;
  auto it = defaults().find(key);
  return it == defaults().end() ? Value() : it->second(r);
}

Value name(std::string_view id) {
  Value text = record(id)["name"];
  return text.isNil() ? fromText(id) : text;
}

Value description(std::string_view id) {
  Value text = record(id)["description"];
  return text.isNil() ? Value("No description of " + std::string(id)) : text;
}

bool isExtensionKind(std::string_view type) {
  return type == "extension" || type == "space_food_factory" || type == "fusion_cells_factory";
}

bool isAvailable(std::string_view id, const TechTree& techTree) {
  return techTree.haveTechForBuilding(std::string(id));
}

bool isOffered(std::string_view id, const TechTree& techTree, double count) {
  if (!isAvailable(id, techTree)) return false;
  Value maximum = record(id)["maximum_buildings"];
  // Without a numeric maximum there is no limit. With a maximum of 3, a count of 2 is still
  // offered and a count of 3 is not.
  return !maximum.isNumber() || count < maximum.asNumber();
}

// A bonus of 0.25 that is not additive is stated as 25 percent. An additive bonus of 0.5 whose
// owner is a power plant with energy 40 is stated as 20.
std::string extendLabel(std::string_view extensionId) {
  const Value extension = record(extensionId);
  const double bonus = extension["bonus"].asNumber(0);
  if (extension["bonus_type"] != Value("additive")) return "+" + kelmora::formatNumber(bonus * 100) + "%";
  // An additive bed of a power plant adds a share of its owner's output.
  Value owner;
  if (auto t = catalogue().tablePtr()) {
    t->forEach([&](const Value&, const Value& r) {
      // The records do not point back to their owner, so the catalogue is searched for one whose
      // `extension` is this id; the nil test keeps the first match.
      if (owner.isNil() && r["extension"] == fromText(extensionId)) owner = r;
    });
  }
  // If no record names the extension, owner stays nil and the plain bonus is stated.
  const double gain = owner["type"] == Value("powerplant") ? bonus * owner["energy"].asNumber(0) : bonus;
  return "+" + kelmora::formatNumber(gain);
}

}  // namespace korvane::buildingcatalogue
