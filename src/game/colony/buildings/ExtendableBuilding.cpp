/*
 * Keeps an owner building's extensions as two lists, the objects and their anchor cells, and turns
 * the extensions' bonuses into the owner's efficiency. Saves hold only the cells: deserialize
 * restores them, and onDeserialized later looks up the objects on the map and rebuilds both lists.
 * Newly finished extensions arrive through linkToOwnerCell, which goes through the owner's virtual
 * addExtension. Adding, removing and relinking all end by recalculating the efficiency.
 */
#include "game/colony/buildings/ExtendableBuilding.h"

#include <algorithm>

#include "game/colony/buildings/ExtensionBuilding.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/foundation/serialization/Serializer.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.ExtendableBuilding");
}  // namespace

Value extensionCellsRecord(const std::vector<MapPair>& cells) {
  Value out = Value::table();
  for (const MapPair& cell : cells) out.append(Value::list({cell.x, cell.y}));
  return out;
}

std::vector<MapPair> readExtensionCells(const Value& saved, const Value& ownerId) {
  std::vector<MapPair> cells;
  if (const auto* t = saved.tablePtr()) {
    t->forEach([&](const Value&, const Value& cell) {
      // Value lists count from 1, so x is at 1 and y at 2, matching the {x, y} order
      // extensionCellsRecord writes.
      if (cell[1].isNumber() && cell[2].isNumber()) {
        cells.push_back({cell[1].asNumber(), cell[2].asNumber()});
      } else {
        log->warn("An extension cell of", ownerId, "is no cell:", cell);
      }
    });
  }
  return cells;
}

void linkToOwnerCell(const std::shared_ptr<korvane::Building>& extension, const Value& constructionData, kelmora::Map* map) {
  const Value cell = constructionData["ownerCell"];
  // Construction data without a usable owner cell are passed over silently; only a named cell with
  // no extendable building on it is logged.
  if (!extension || !cell[1].isNumber() || !cell[2].isNumber()) return;
  auto owner = map ? std::dynamic_pointer_cast<korvane::ExtendableBuilding>(
                         map->getObjectOnCell(MapPair{cell[1].asNumber(), cell[2].asNumber()}))
                   : nullptr;
  if (!owner) {
    log->warn("No extendable building stands on the owner cell", cell, "of", extension->getId());
    return;
  }
  owner->addExtension(extension);
  owner->setIsConstructingExtension(false);
}

template <typename Base>
void ExtendableBuildingOf<Base>::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf<Base>::loadConfig(id, record, variation, rotation);
  _extensions.clear();
  _extensionPositions.clear();
  _extension = record["extension"];
  // With no entry in the record the limit is 0, so hasMaxExtensions() holds even for an empty list
  // and canExtend() is false.
  _maxExtensions = record["max_extensions"].asInt(0);
  _extensionDistance = record["extension_distance"].asInt(0);
}

// The one body of serialize() and writeExtendableRecord.
template <typename Base>
template <typename Record>
void ExtendableBuildingOf<Base>::setExtendableRecord(Record& out) {
  // The base's serialize is called by its qualified name: a virtual call would come back to this
  // class's serialize and recurse without end.
  kelmora::setRecordEntry(
      out, "building", [&] { return BuildingOf<Base>::serialize(); },
      [&](kelmora::SaveRecordWriter& building) { this->writeBuildingRecord(building); });
  if (!_extensionPositions.empty()) out.set("extensions", extensionCellsRecord(_extensionPositions));
  out.set("constructing", _isConstructingExtension);
}

template <typename Base>
Value ExtendableBuildingOf<Base>::serialize() {
  Value out = Value::table();
  setExtendableRecord(out);
  return out;
}

template <typename Base>
void ExtendableBuildingOf<Base>::writeExtendableRecord(kelmora::SaveRecordWriter& out) {
  setExtendableRecord(out);
}

template <typename Base>
void ExtendableBuildingOf<Base>::deserialize(const Value& data, const Value& parent) {
  // Only the building's own keys move between the two forms; the extension cells and the mark are
  // read from the top of data in both.
  const Value building = data["building"].isTable() ? data["building"] : data;
  BuildingOf<Base>::deserialize(building, parent);
  if (this->isDestroyed()) return;
  // The catalogue load emptied the lists: the saved cells come after it.
  _extensionPositions = readExtensionCells(data["extensions"], this->getId());
  _isConstructingExtension = data["constructing"].asBool();
}

template <typename Base>
void ExtendableBuildingOf<Base>::onDeserialized() {
  BuildingOf<Base>::onDeserialized();
  if (this->isDestroyed()) return;
  kelmora::Map* map = this->colonyMap();
  std::vector<MapPair> saved;
  // The swap leaves the member empty, so only cells whose extension is found go back in, and the
  // two lists stay index for index alike. A dropped cell is therefore missing from the next save
  // too.
  saved.swap(_extensionPositions);
  _extensions.clear();
  for (const MapPair& cell : saved) {
    auto extension = map ? std::dynamic_pointer_cast<ExtensionBuilding>(map->getObjectOnCell(cell)) : nullptr;
    if (!extension) {
      log->warn("No extension stands on", cell.x, cell.y, "for", this->getId(), "; it is left out");
      continue;
    }
    _extensionPositions.push_back(cell);
    _extensions.push_back(extension);
    link(extension);
  }
  _recalculateEfficiency();
}

template <typename Base>
void ExtendableBuildingOf<Base>::link(const std::shared_ptr<korvane::Building>& extension) {
  auto me = std::dynamic_pointer_cast<korvane::ExtendableBuilding>(this->self());
  // An extension of another class stays in the lists and counts for the bonus, but is told of no
  // owner.
  if (auto* own = dynamic_cast<ExtensionBuilding*>(extension.get())) own->setOwner(me);
}

template <typename Base>
void ExtendableBuildingOf<Base>::addExtension(const std::shared_ptr<korvane::Building>& extension) {
  if (!extension) return;
  _extensionPositions.push_back(extension->getCellPos());
  _extensions.push_back(extension);
  link(extension);
  _recalculateEfficiency();
}

template <typename Base>
void ExtendableBuildingOf<Base>::removeExtension(const std::shared_ptr<korvane::Building>& extension) {
  if (!extension) return;
  // The cell entry is found by the extension's present anchor cell, so this must run while it
  // still reports the cell it was added with.
  auto at = std::find(_extensionPositions.begin(), _extensionPositions.end(), extension->getCellPos());
  if (at != _extensionPositions.end()) _extensionPositions.erase(at);
  std::erase(_extensions, extension);
  _recalculateEfficiency();
}

template <typename Base>
void ExtendableBuildingOf<Base>::removeExtensions() {
  // Each one unlinks itself on the way out; a copy keeps the walk steady.
  const ExtensionList extensions = _extensions;
  for (const auto& extension : extensions) {
    if (auto own = std::dynamic_pointer_cast<ExtensionBuilding>(extension)) {
      own->remove();
    } else {
      removeExtension(extension);
    }
  }
  _extensions.clear();
  _extensionPositions.clear();
  _recalculateEfficiency();
}

template <typename Base>
void ExtendableBuildingOf<Base>::_recalculateEfficiency() {
  // The base value has to be worked out first, since the bonus multiplies whatever _efficiency
  // then holds. Bonuses are summed, not compounded: 0.8 with bonuses 0.1 and 0.25 gives 0.8 * 1.35
  // = 1.08, and nothing here caps the result at 1.
  BuildingOf<Base>::_recalculateEfficiency();
  double bonus = 0;
  for (const auto& extension : _extensions) bonus += extension->getBonus();
  this->_efficiency *= 1 + bonus;
}

// The member bodies are in this source file, so each Base in use needs its instantiation here; a
// new one without it fails at link time.
template class ExtendableBuildingOf<korvane::ExtendableBuilding>;
template class ExtendableBuildingOf<korvane::ProductionBuilding>;

}  // namespace korvane::colony
