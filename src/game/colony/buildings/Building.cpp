#include "game/colony/buildings/Building.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <unordered_map>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/UiHooks.h"
#include "game/workers/items/SlotUtil.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/items/StaffDisplay.h"
#include "game/workers/items/StaffSlots.h"
#include "game/core/items/BadgeSkeleton.h"
#include "game/colony/BuildingMap.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/ExpeditionCenter.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/buildings/Garage.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/core/special/BuildingAnimationController.h"
#include "game/colony/buildings/BuildingUtil.h"
#include "game/buildings/Warehouse.h"
#include "game/buildings/Residence.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/TableReads.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Cast.h"
#include "platform/core/Random.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

// The catalogue record's fields every building of its kind takes, read once per record while the
// record stays unwritten: a colony load makes hundreds of buildings of one kind.
struct CatalogueKind {
  // The record read, held by `reads`.
  const kelmora::Table* table = nullptr;
  kelmora::TableReads reads;
  Value progressbarOffset;
  // Nil when the record has none: each building then gets an empty table of its own.
  Value extensionOffset;
  Value operationStaff;
  double energy = 0;
  double indicatorOffset = 0;
  bool hideFoundation = false;
  bool leaveMapProps = false;
  // Read only for a record that is kept: an extension's bonus (catalogueBonus).
  double bonus = 0;
};

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Building");

EconomyData* economy() { return GameWorld::instance().getEconomy(); }

void addEnergy(double amount, double ownEnergy) {
  if (EconomyData* ledger = economy()) {
    ledger->setEnergyDelta(amount, ownEnergy > 0 ? EconomyData::EnergyType::Producer : EconomyData::EnergyType::Consumer);
  }
}

std::pair<double, double> pairOr(const Value& v, std::pair<double, double> fallback) {
  if (!v.isTable()) return fallback;
  return {v[1].asNumber(fallback.first), v[2].asNumber(fallback.second)};
}

using KindFields = CatalogueKind;


// The fields of a building's save record, pointing into the record (which outlives the read);
// an absent field points at nil.
struct SavedFields {
  static inline const Value kNil;
  const Value *bonus = &kNil, *objectOffset = &kNil, *id = &kNil, *variation = &kNil, *rotation = &kNil, *pos = &kNil,
              *disabledStaff = &kNil, *enabled = &kNil, *efficiencyBoost = &kNil, *constructionNumber = &kNil;
};

// The fields of a record that answers through a lookup fallback: asked field by field and held here.
struct AskedFields {
  Value bonus, objectOffset, id, variation, rotation, pos, disabledStaff, enabled, efficiencyBoost, constructionNumber;
  SavedFields fields() const {
    return {&bonus, &objectOffset, &id, &variation, &rotation, &pos, &disabledStaff, &enabled, &efficiencyBoost, &constructionNumber};
  }
};

// `key` is as long as `name`: the bytes compared are known when this is compiled.
template <std::size_t N>
bool named(const std::string& key, const char (&name)[N]) {
  return std::memcmp(key.data(), name, N - 1) == 0;
}

// One walk of the record's entries rather than a look-up per field: a colony load reads thousands
// of these records. A record that answers through a lookup fallback is asked field by field into
// `asked`.
SavedFields savedFieldsOf(const Value& data, std::optional<AskedFields>& asked) {
  SavedFields f;
  const kelmora::Table* table = data.tablePtr();
  if (!table) return f;
  if (table->hasIndexFallback()) {
    asked = AskedFields{data["bonus"],    data["objectOffset"],  data["id"],      data["variation"],       data["rotation"],
                        data["pos"],      data["disabledStaff"], data["enabled"], data["efficiencyBoost"], data["constructionNumber"]};
    return asked->fields();
  }
  table->forEach([&](const Value& key, const Value& value) {
    if (!key.isString()) return;
    const std::string& k = key.asString();
    // The field names differ in length: one comparison of known size finds each.
    switch (k.size()) {
      case 2: if (named(k, "id")) f.id = &value; break;
      case 3: if (named(k, "pos")) f.pos = &value; break;
      case 5: if (named(k, "bonus")) f.bonus = &value; break;
      case 7: if (named(k, "enabled")) f.enabled = &value; break;
      case 8: if (named(k, "rotation")) f.rotation = &value; break;
      case 9: if (named(k, "variation")) f.variation = &value; break;
      case 12: if (named(k, "objectOffset")) f.objectOffset = &value; break;
      case 13: if (named(k, "disabledStaff")) f.disabledStaff = &value; break;
      case 15: if (named(k, "efficiencyBoost")) f.efficiencyBoost = &value; break;
      case 18: if (named(k, "constructionNumber")) f.constructionNumber = &value; break;
      default: break;
    }
  });
  return f;
}

std::shared_ptr<const KindFields> kindFieldsOf(const Value& record) {
  // A few dozen kinds; the bound keeps records made on the fly from piling up.
  constexpr std::size_t kMaxKinds = 256;
  static auto* kept = new std::unordered_map<const kelmora::Table*, std::shared_ptr<const KindFields>>();
  const kelmora::Table* key = record.tablePtr();
  if (auto found = key ? kept->find(key) : kept->end(); found != kept->end() && found->second->reads.unchanged()) {
    return found->second;
  }
  auto fields = std::make_shared<KindFields>();
  fields->table = key;
  fields->reads.watch(record);
  fields->progressbarOffset = record["progressbar_offset"];
  if (const Value offset = record["extension_offset"]; offset.isTable()) fields->extensionOffset = offset;
  if (const Value staff = record["operation_staff"]; staff.isTable()) fields->operationStaff = staff;
  fields->energy = record["energy"].asNumber(0);
  fields->hideFoundation = record["hide_foundation"].asBool();
  fields->leaveMapProps = record["leave_map_props"].asBool();
  fields->indicatorOffset = record["indicator_offset"].asNumber(0);
  if (fields->reads.keepable()) fields->bonus = record["bonus"].asNumber(0);
  if (key && fields->reads.keepable()) {
    if (kept->size() >= kMaxKinds) kept->clear();
    (*kept)[key] = fields;
  }
  return fields;
}

// The catalogue records of building ids, as config()["buildings"][id] gives them. A colony load
// asks for thousands of buildings of a few dozen ids: the answers are kept by id while neither
// the configuration's root nor its building table has been written. The records are the
// catalogue's own tables, so what is written into one is seen all the same.
struct CatalogueRecords {
  const kelmora::Table* root = nullptr;
  kelmora::TableReads reads;
  Value buildings;
  std::unordered_map<std::string, Value> byId;
  // Tells one standing of the catalogue from another: the same while each id is answered as before.
  std::uint64_t mark = 0;
  bool kept() const { return reads.keepable() && buildings.isTable(); }
};

CatalogueRecords& catalogueRecords(const Value& root) {
  static const Value kBuildings("buildings");
  static auto* records = new CatalogueRecords();
  static std::uint64_t marks = 0;
  if (records->root != root.tablePtr() || !records->reads.unchanged()) {
    *records = CatalogueRecords{};
    records->root = root.tablePtr();
    records->mark = ++marks;
    records->reads.watch(root);
    records->buildings = root[kBuildings];
    records->reads.watch(records->buildings);
  }
  return *records;
}

// `mark`, when given, gets the catalogue's mark, or 0 when the id was looked up anew (a table
// answering through a lookup fallback may answer anew each time).
Value catalogueRecord(const Value& id, std::uint64_t* mark = nullptr) {
  static const Value kBuildings("buildings");
  // Ids of damaged saves must not pile up.
  constexpr std::size_t kMaxIds = 512;
  if (mark) *mark = 0;
  const Value& root = kelmora::config();
  if (!id.isString()) return root[kBuildings][id];
  CatalogueRecords& records = catalogueRecords(root);
  if (!records.kept()) return root[kBuildings][id];
  if (mark) *mark = records.mark;
  if (auto found = records.byId.find(id.asString()); found != records.byId.end()) return found->second;
  Value record = records.buildings[id];
  if (records.byId.size() >= kMaxIds) records.byId.clear();
  records.byId.emplace(id.asString(), record);
  return record;
}

// The mark catalogueRecord gives now.
std::uint64_t catalogueMark() {
  CatalogueRecords& records = catalogueRecords(kelmora::config());
  return records.kept() ? records.mark : 0;
}

// A field of the kind's catalogue record through the fields kept per kind; a record answering
// through a lookup fallback is asked.
template <typename Field>
auto kindField(const Value& record, Field KindFields::*field, const char* name) {
  const kelmora::Table* table = record.tablePtr();
  if (!table || table->hasIndexFallback()) {
    if constexpr (std::is_same_v<Field, bool>) {
      return record[name].asBool();
    } else {
      return record[name].asNumber(0);
    }
  }
  return kindFieldsOf(record).get()->*field;
}

// Cells of any map lie well inside this; past it a step of one cell can be lost to rounding
// (NaN is off the map too).
constexpr double kFarthestCell = 1e6;
// The longest ring of access cells whose indexes are worked out in whole numbers on the stack.
constexpr std::size_t kWholeRing = 256;
bool isOnAnyMap(const MapPair& cell) { return std::abs(cell.x) < kFarthestCell && std::abs(cell.y) < kFarthestCell; }

// {list[1], list[2]} as numbers (0 for what is none), for a table: a list that answers without a
// fallback gives both straight from its array part.
MapPair firstPair(const Value& list) {
  const kelmora::Table* table = list.tablePtr();
  if (table && !table->hasIndexFallback() && table->arrayPart().size() >= 2) {
    const auto& items = table->arrayPart();
    return {items[0].asNumber(0), items[1].asNumber(0)};
  }
  return {list[1].asNumber(0), list[2].asNumber(0)};
}

// Gives `held` the new empty table a load hands each building. The one it already holds serves
// when nobody else has it and it was never written (the constructor's): the same thing to any
// reader, and a colony load makes thousands of buildings.
bool isOwnEmptyTable(const Value& held) {
  const kelmora::TablePtr& table = held.asTable();
  return table && table.use_count() == 1 && table->version() == 0 && table->empty() && !table->hasIndexFallback();
}
void ownEmptyTable(Value& held) {
  if (!isOwnEmptyTable(held)) held = Value::table();
}
// The same for a table made when first asked: none yet serves as well as a new one.
void keepOwnEmptyTableOrNone(Value& held) {
  if (!held.isNil() && !isOwnEmptyTable(held)) held = Value();
}
}  // namespace

double catalogueBonus(const Value& record) {
  // A record answering through a lookup fallback is asked as it always was.
  if (const kelmora::Table* table = record.tablePtr(); table && table->hasIndexFallback()) {
    return record["bonus"].asNumber(0);
  }
  return kindFieldsOf(record)->bonus;
}

template <typename Base>
double BuildingOf<Base>::_catalogueBonusOf(const Value& record) const {
  if (_kind && _kind->table == record.tablePtr() && _kind->reads.keepable() && _kind->reads.unchanged()) return _kind->bonus;
  return catalogueBonus(record);
}

template <typename Base>
const CatalogueKind* BuildingOf<Base>::_ownKind() const {
  if (_recordMark == 0 || !_kind || !_kind->reads.keepable() || !_kind->reads.unchanged()) return nullptr;
  return _recordMark == catalogueMark() ? _kind.get() : nullptr;
}

template <typename Base>
BuildingOf<Base>::BuildingOf(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue)
    : Base(std::move(layer)), _taskQueue(std::move(taskQueue)) {
  if (!_taskQueue) _taskQueue = GameWorld::instance().getMainTaskQueue();
}

template <typename Base>
const typename BuildingOf<Base>::Extras BuildingOf<Base>::kNoExtras{};

template <typename Base>
const Value& BuildingOf<Base>::extensionOffset() const {
  if (_kind && _kind->extensionOffset.isTable()) return _kind->extensionOffset;
  return held().ownExtensionOffset;
}

template <typename Base>
const std::shared_ptr<BuildingIndicator>& BuildingOf<Base>::getIndicator() const {
  if (!_indicator) const_cast<BuildingOf*>(this)->_makeIndicator();
  return _indicator;
}

template <typename Base>
void BuildingOf<Base>::_makeIndicator() {
  _indicator = std::make_shared<BuildingIndicator>();
  // The indicator asks its building through a handle, which exists once the building is owned:
  // it is set up on first use (refresh).
  if (_indicatorReady) {
    _indicator->initialize(this->_layer, self(), this);
    _indicator->settleNothingHeld();
  }
  if (_indicatorHidden) _indicator->setVisible(false);
  if (_indicatorGone) _indicator->destroy();
}

template <typename Base>
std::shared_ptr<korvane::Building> BuildingOf<Base>::self() {
  // Every base is a korvane::Building: the owner's handle, pointed at that base without a cast.
  std::shared_ptr<kelmora::Object> owner = kelmora::sharedFrom(static_cast<kelmora::Object*>(this));
  if (!owner) return nullptr;
  return std::shared_ptr<korvane::Building>(std::move(owner), static_cast<korvane::Building*>(this));
}

template <typename Base>
kelmora::Map* BuildingOf<Base>::colonyMap() const {
  if (this->getMap()) return this->getMap();
  return GameWorld::instance().getColonyMap();
}

// --- Lifecycle.

template <typename Base>
void BuildingOf<Base>::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  _recordMark = 0;
  kelmora::MapObject::loadConfig(id, record, variation, rotation);
  _kind = kindFieldsOf(record);
  const CatalogueKind* kind = _kind.get();
  _staffOfKind = kind->operationStaff.isTable() ? &kind->operationStaff : nullptr;
  // The kind's tables are read through _kind; a table of the building's own outlives the load
  // only for a kind without one, and only while nobody else has it.
  if (_extras) {
    const auto keepOwn = [](const Value& ofKind, Value& own) {
      if (ofKind.isTable()) {
        own = Value();
      } else {
        keepOwnEmptyTableOrNone(own);
      }
    };
    keepOwn(kind->extensionOffset, _extras->ownExtensionOffset);
    keepOwn(kind->operationStaff, _extras->ownOperationStaff);
  }
  _energy = kind->energy;
  _staff.reset();
  _staffWhenAsked = false;
  clearWorkTasks();
  ownEmptyTable(_surroundingCells);
  if (auto* list = boosts()) list->clear();
  // Read in place where the node holds it: every building of a load asks.
  Value asked;
  const Value* visitable = nullptr;
  if (const kelmora::Table* node = this->_configNode.tablePtr(); node && !node->hasIndexFallback()) {
    visitable = node->findStored("visitableSize");
  } else {
    asked = this->_configNode["visitableSize"];
    visitable = &asked;
  }
  if (visitable && visitable->isTable()) {
    extras().visitableCellSize = MapPair{(*visitable)[1].asNumber(0), (*visitable)[2].asNumber(0)};
  } else if (_extras) {
    _extras->visitableCellSize.reset();
  }
  // Layers that wait lose their foundation once built: finding it now would build them all.
  _foundationToHide = kind->hideFoundation && this->hasWaitingLayers();
  if (kind->hideFoundation && !_foundationToHide) _removeIrrelevantFoundation();
  this->_randomizeSpineAnimations();
  // Compared in place: the text compare of the library is a call per building of a load.
  if (std::string_view(_animation) != "idle") _animation = "idle";
}

template <typename Base>
void BuildingOf<Base>::_removeIrrelevantFoundation() {
  if (auto foundation = this->getPropByName("foundation")) {
    this->removeProp(foundation);
    if (this->_layer) this->_layer->removeProp(foundation);
  }
}

template <typename Base>
const std::shared_ptr<StaffSlots>& BuildingOf<Base>::getStaff() const {
  if (_staffWhenAsked) {
    _staffWhenAsked = false;
    _staff = std::make_shared<StaffSlots>();
    // As _createStaff found the record: no worker type, whatever was written into it since.
    _staff->initializeWithoutPlaces(getOperationStaff());
  }
  return _staff;
}

template <typename Base>
void BuildingOf<Base>::_createStaff() {
  // The display shows a row per worker type with a number of places. Most buildings of a colony
  // have none: a display of nothing, which every caller finds a no-op, is not made.
  bool typed = false, shown = false;
  if (const auto* record = operationStaff().tablePtr()) {
    record->forEach([&](const Value& type, const Value& places) {
      typed = typed || type.isString();
      shown = shown || (type.isString() && places.isNumber());
    });
  }
  // A construction site and an expedition centre read and replace _staff themselves.
  constexpr bool kMayWait = !std::is_same_v<Base, korvane::Foundation> && !std::is_same_v<Base, korvane::ExpeditionCenter>;
  if (kMayWait && !typed) {
    _staff.reset();
    _staffWhenAsked = true;
  } else {
    _staffWhenAsked = false;
    _staff = std::make_shared<StaffSlots>();
    _staff->initialize(getOperationStaff());
  }
  if (_staffDisplay) _staffDisplay->destroy();
  if (shown) {
    _staffDisplay = std::make_shared<StaffDisplay>();
    _staffDisplay->initialize(this->_layer, std::dynamic_pointer_cast<kelmora::GameObject>(self()), getStaff(),
                              operationStaff(), STAFF_DISPLAY_OFFSET);
  } else {
    _staffDisplay.reset();
  }
  _recalculateEfficiency();
}

template <typename Base>
void BuildingOf<Base>::initializeAfterConstruction(const Value& /*constructionData*/, const Value& accessCells) {
  _createStaff();
  if (accessCells.isTable()) _surroundingCells = accessCells;
  checkIsReachable();
}

namespace {
// An empty table entry; the save only reads it, so one serves every record.
Value emptyEntry(const Value&) { return Value::table(); }
const Value& emptyEntry(const kelmora::SaveRecordWriter&) {
  static const Value empty = Value::table();
  return empty;
}
}  // namespace

template <typename Base>
template <typename Record>
void BuildingOf<Base>::setRecord(Record& out) {
  out.set("bonus", this->_bonus);
  out.set("id", this->_id);  // what getId() gives, without its copy
  out.set("variation", this->getVariation());
  out.set("rotation", this->getRotation());
  const MapPair& pos = this->getCellPos();
  kelmora::setNumbersEntry(out, "pos", {pos.x, pos.y});
  if (this->_objectOffset) {
    kelmora::setNumbersEntry(out, "objectOffset", {this->_objectOffset->first, this->_objectOffset->second});
  }
  out.set("enabled", _enabled);
  if (getEfficiencyBoosts().empty()) {
    out.set("efficiencyBoost", emptyEntry(out));
  } else {
    Value boosts = Value::table();
    for (const auto& [time, boost] : getEfficiencyBoosts()) boosts.append(Value::record({{"time", time}, {"boost", boost}}));
    out.set("efficiencyBoost", boosts);
  }
  out.set("disabledStaff", _staff ? _staff->getNumDisabledSlots() : 0);
  if (_constructionNumber) out.set("constructionNumber", *_constructionNumber);
}

template <typename Base>
Value BuildingOf<Base>::serialize() {
  Value out = Value::table();
  setRecord(out);
  return out;
}

template <typename Base>
bool BuildingOf<Base>::_recordFields(std::string& fields) const {
  if (!getEfficiencyBoosts().empty() || !this->_id.isString()) {
    fields.clear();
    return false;
  }
  const MapPair& pos = this->getCellPos();
  const bool offset = this->_objectOffset.has_value();
  const std::string& id = this->_id.asString();
  constexpr std::size_t kFixed = 5 * sizeof(double) + 4 * sizeof(std::int32_t) + 3;
  // Sized once and written in place: the bytes are made for every building at every save.
  fields.resize(kFixed + id.size());
  char* o = fields.data();
  auto put = [&o](const auto field) {
    std::memcpy(o, &field, sizeof field);
    o += sizeof field;
  };
  put(static_cast<double>(this->_bonus));
  put(static_cast<double>(pos.x));
  put(static_cast<double>(pos.y));
  put(static_cast<double>(offset ? this->_objectOffset->first : 0));
  put(static_cast<double>(offset ? this->_objectOffset->second : 0));
  put(static_cast<std::int32_t>(this->getVariation()));
  put(static_cast<std::int32_t>(this->getRotation()));
  put(static_cast<std::int32_t>(_staff ? _staff->getNumDisabledSlots() : 0));
  put(static_cast<std::int32_t>(_constructionNumber.value_or(0)));
  *o++ = static_cast<char>(offset);
  *o++ = static_cast<char>(_enabled);
  *o++ = static_cast<char>(_constructionNumber.has_value());
  std::memcpy(o, id.data(), id.size());
  return true;
}

template <typename Base>
void BuildingOf<Base>::prefetchSaveRecord() const noexcept {
  __builtin_prefetch(_extras.get());
  __builtin_prefetch(_staff.get());
  if (this->_id.isString()) __builtin_prefetch(this->_id.asString().data());
  _keptRecord.prefetch();
}

template <typename Base>
void BuildingOf<Base>::writeBuildingRecord(kelmora::SaveRecordWriter& out) {
  // A colony's buildings mostly stand as they stood at the last save: the text written then
  // serves again while every field it was written from is the same.
  thread_local std::string fields;
  const bool kept = _recordFields(fields);
  if (kept && out.putKept(_keptRecord, fields)) return;
  setRecord(out);
  if (kept) {
    out.keep(_keptRecord, fields);
  } else {
    _keptRecord.clear();
  }
}

template <typename Base>
void BuildingOf<Base>::deserialize(const Value& data, const Value& /*parent*/) {
  std::optional<AskedFields> asked;
  const SavedFields saved = savedFieldsOf(data, asked);
  // All read out of the record before the load below, which leaves the record alone but is long.
  const Value& bonus = *saved.bonus;
  const Value& objectOffset = *saved.objectOffset;
  const Value& id = *saved.id;
  const int variation = saved.variation->asInt(1), rotation = saved.rotation->asInt(1);
  std::optional<MapPair> cellPos;
  if (const Value& pos = *saved.pos; pos.isTable()) cellPos = firstPair(pos);
  const int disabledStaff = std::max(0, saved.disabledStaff->asInt(0));
  const bool hasEnabled = saved.enabled->isBool(), enabled = saved.enabled->asBool();
  std::vector<std::pair<double, double>> boostsRead;
  if (const auto* boosts = saved.efficiencyBoost->tablePtr()) {
    boosts->forEach([&](const Value&, const Value& boost) {
      const Value time = boost["time"], amount = boost["boost"];
      if (time.isNumber() && amount.isNumber()) boostsRead.emplace_back(time.asNumber(), amount.asNumber());
    });
  }
  const std::optional<int> constructionNumber =
      saved.constructionNumber->isNumber() ? std::optional<int>(saved.constructionNumber->asInt()) : std::nullopt;

  if (bonus.isNumber()) this->_bonus = bonus.asNumber();
  if (objectOffset.isTable()) this->_objectOffset = pairOr(objectOffset, {0, 0});
  std::uint64_t mark = 0;
  const Value record = id.isString() ? catalogueRecord(id, &mark) : Value();
  if (!id.isString() || !record.isTable()) {
    // A save of another version, or damaged: a building without its record cannot be drawn or
    // priced, so the load leaves it out.
    log->error("The saved building id", id, "names no catalogue record; the building is left out of the load");
    destroy();
    return;
  }
  if (cellPos && !isOnAnyMap(*cellPos)) {
    // Damaged: no map reaches that far, and its access ring could never be walked.
    log->error("The saved building", id, "stands at a cell off any map; the building is left out of the load");
    destroy();
    return;
  }
  // Most of a colony is off screen: its look is built when first shown.
  this->deferLayers();
  loadConfig(id, record, variation, rotation);
  // The record of the id is known until the catalogue changes (onMapAdd, the icons' offset).
  if (_kind && _kind->table == record.tablePtr()) _recordMark = mark;
  if (cellPos) this->setCellPos(*cellPos);
  _createStaff();
  // A group waiting to be made has no places to switch off.
  if (_staff) _staff->setNumDisabledSlots(disabledStaff);
  if (hasEnabled) _enabled = enabled;
  if (!boostsRead.empty()) {
    extras().efficiencyBoost = std::move(boostsRead);
  } else if (auto* list = boosts()) {
    list->clear();
  }
  _recalculateEfficiency();
  if (constructionNumber) _constructionNumber = constructionNumber;
  _generateSurroundingCells();
}

template <typename Base>
void BuildingOf<Base>::onDeserialized() {
  if (this->isDestroyed()) return;
  if (_enabled) {
    _onEnabled();
  } else {
    _onDisabled();
  }
  addToBuildingCount();
}

template <typename Base>
void BuildingOf<Base>::addToBuildingCount() {
  // The id as getId() gives it, read in place: a load counts thousands of buildings.
  if (EconomyData* ledger = economy()) ledger->addCurrentBuilding(this->_id.asString());
}

template <typename Base>
void BuildingOf<Base>::update(double deltaTime) {
  if (auto* list = boosts(); list && !list->empty()) {
    for (auto& boost : *list) boost.first -= deltaTime;
    const std::size_t before = list->size();
    std::erase_if(*list, [](const auto& boost) { return boost.first <= 0; });
    if (list->size() != before) _recalculateEfficiency();
  }
  updatePower();
}

template <typename Base>
void BuildingOf<Base>::destroy() {
  if (this->isDestroyed()) return;
  if (_taskQueue) _taskQueue->clearTasksForBuilding(static_cast<const korvane::Building*>(this), nullptr, true);
  _stopWorking();
  if (_staffDisplay) _staffDisplay->destroy();
  if (_indicator) {
    _indicator->destroy();
  } else {
    _indicatorGone = true;
  }
  destroyArrowPointer();
  destroyProgressBar();
  if (_enabled && isConsumer()) {
    if (EconomyData* ledger = economy()) ledger->setEnergyUsersDelta(-1);
  }
  Base::destroy();
  // The map object leaves no tombstone of its own; this one makes the destruction idempotent.
  kelmora::Object::destroy();
}

// --- Access cells and reach.

template <typename Base>
MapPair BuildingOf<Base>::getVisitableCellSize() const {
  const auto& visitable = held().visitableCellSize;
  return visitable ? *visitable : this->getCellSize();
}

template <typename Base>
void BuildingOf<Base>::_generateSurroundingCells() {
  kelmora::Map* map = colonyMap();
  if (!map) {
    _surroundingCells = Value::table();
    return;
  }
  const MapPair anchor = this->getCellPos();
  const MapPair size = getVisitableCellSize();
  const double x = anchor.x, y = anchor.y, w = size.x, h = size.y;
  if (!isOnAnyMap(anchor) || !isOnAnyMap(size)) {
    _surroundingCells = Value::table();
    return;
  }
  // Every load builds one ring a building, so the table is sized once for the whole ring.
  // On the map (within +-1e6) a whole number is its own truncation: no call to floor.
  const auto isWhole = [](double v) { return v == static_cast<double>(static_cast<std::int64_t>(v)); };
  const bool whole = isWhole(x) && isWhole(y) && isWhole(w) && isWhole(h);
  std::size_t ring = 0;
  if (whole) {
    // Rows y - 1 .. y + h and columns x - w + 1 .. x, two cells each.
    ring = 2 * static_cast<std::size_t>(std::max(0.0, h + 2)) + 2 * static_cast<std::size_t>(std::max(0.0, w));
  } else {
    for (double row = y - 1; row <= y + h; ++row) ring += 2;
    for (double column = x - w + 1; column <= x; ++column) ring += 2;
  }
  // The constructor's table, when nobody else holds it, is filled in place of a new one.
  ownEmptyTable(_surroundingCells);
  kelmora::TableBuilder cells(*_surroundingCells.tablePtr());
  cells.reserveKeys(ring);
  const Value unreached(0);
  if (whole && ring <= kWholeRing) {
    // Whole cells of a building on the map (within +-3e6): their indexes in whole numbers, in the
    // order of the general loops below, handed over at once.
    const auto ix = static_cast<std::int64_t>(x), iy = static_cast<std::int64_t>(y);
    const auto iw = static_cast<std::int64_t>(w), ih = static_cast<std::int64_t>(h);
    std::array<double, kWholeRing> keys;
    std::size_t n = 0;
    for (std::int64_t row = iy - 1; row <= iy + ih; ++row) {
      keys[n++] = static_cast<double>(map->getObjectMapIndexFromWholeCell(ix + 1, row));
      keys[n++] = static_cast<double>(map->getObjectMapIndexFromWholeCell(ix - iw, row));
    }
    for (std::int64_t column = ix - iw + 1; column <= ix; ++column) {
      keys[n++] = static_cast<double>(map->getObjectMapIndexFromWholeCell(column, iy - 1));
      keys[n++] = static_cast<double>(map->getObjectMapIndexFromWholeCell(column, iy + ih));
    }
    cells.setNumberKeys(keys.data(), n, unreached);
    return;
  }
  auto add = [&](double cx, double cy) { cells.setNumberKey(static_cast<double>(map->getObjectMapIndexFromCell(cx, cy)), unreached); };
  for (double row = y - 1; row <= y + h; ++row) {
    add(x + 1, row);
    add(x - w, row);
  }
  for (double column = x - w + 1; column <= x; ++column) {
    add(column, y - 1);
    add(column, y + h);
  }
}

template <typename Base>
void BuildingOf<Base>::checkIsReachable(bool ignoreStaff) {
  // A building without operation staff is reachable whatever its access cells; a kind without
  // staff holds no table of them, so most buildings decide without reading one.
  bool reachable = true;
  if (const auto* staff = operationStaff().tablePtr(); ignoreStaff || (staff && !staff->empty())) {
    reachable = false;
    if (const auto* cells = _surroundingCells.tablePtr()) {
      cells->forEach([&](const Value&, const Value& mark) { reachable = reachable || mark.asNumber(0) == 1; });
    }
  }
  if (reachable == _reachable) return;
  _reachable = reachable;
  if (!reachable) {
    _stopWorking();
  } else if (_enabled) {
    // The energy test waits for the next power update.
    _startWorking();
  }
  refresh();
}

template <typename Base>
std::optional<MapPair> BuildingOf<Base>::getRandomSurroundingCell(std::optional<double> distance,
                                                                std::optional<MapPair> cell) {
  kelmora::Map* map = colonyMap();
  const auto* cells = _surroundingCells.tablePtr();
  if (!map || !cells) return std::nullopt;
  const auto cellOf = [&](const Value& index) {
    return map->getCellFromObjectMapIndex(static_cast<kelmora::MapIndex>(index.asNumber(0)));
  };
  if (distance && cell) {
    std::vector<MapPair> candidates;
    cells->forEach([&](const Value& index, const Value& mark) {
      if (mark.asNumber(0) != 1) return;
      const MapPair at = cellOf(index);
      if (std::hypot(at.x - cell->x, at.y - cell->y) > *distance) return;
      candidates.push_back(at);
    });
    if (candidates.empty()) return std::nullopt;
    return candidates[static_cast<std::size_t>(kelmora::Random::nextInt(0, static_cast<std::int64_t>(candidates.size()) - 1))];
  }
  // Without a distance every reached cell is a candidate: count them, draw one, and find only
  // that one's cell. A ring's reached keys are kept on the way (a ring rarely has more), so the
  // drawn one needs no second walk.
  constexpr std::size_t kKept = 48;
  std::array<kelmora::MapIndex, kKept> kept;
  std::int64_t reached = 0;
  cells->forEach([&](const Value& index, const Value& mark) {
    if (mark.asNumber(0) != 1) return;
    if (static_cast<std::size_t>(reached) < kKept) {
      kept[static_cast<std::size_t>(reached)] = static_cast<kelmora::MapIndex>(index.asNumber(0));
    }
    ++reached;
  });
  if (reached == 0) return std::nullopt;
  std::int64_t left = kelmora::Random::nextInt(0, reached - 1);
  if (static_cast<std::size_t>(left) < kKept) return map->getCellFromObjectMapIndex(kept[static_cast<std::size_t>(left)]);
  std::optional<MapPair> drawn;
  cells->forEach([&](const Value& index, const Value& mark) {
    if (drawn || mark.asNumber(0) != 1 || left-- != 0) return;
    drawn = cellOf(index);
  });
  return drawn;
}

// --- Power and the switch.

template <typename Base>
void BuildingOf<Base>::updatePower() {
  if (!_enabled || !_reachable) return;
  EconomyData* ledger = economy();
  const double colonyEnergy = ledger ? ledger->getEnergy() : 0;
  if (_working) {
    if (_energy != 0 && colonyEnergy < 0) _stopWorking();
  } else if (colonyEnergy + _energy >= 0) {
    _startWorking();
  }
}

template <typename Base>
bool BuildingOf<Base>::_startWorking() {
  if (_working) return false;
  _working = true;
  refresh();
  addEnergy(_energy, _energy);
  if (isConsumer()) {
    if (EconomyData* ledger = economy()) ledger->setActiveEnergyUsersDelta(1);
  }
  _fillWorkTasks();
  _recalculateEfficiency();
  _updateAnimation();
  return true;
}

template <typename Base>
bool BuildingOf<Base>::_stopWorking() {
  if (!_working) return false;
  _working = false;
  refresh();
  addEnergy(-_energy, _energy);
  if (isConsumer()) {
    if (EconomyData* ledger = economy()) ledger->setActiveEnergyUsersDelta(-1);
  }
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), &WorkTask::staticClass(), false);
  clearWorkTasks();
  _emptyStaff();
  if (_staffDisplay) _staffDisplay->refresh();
  _updateAnimation();
  return true;
}

template <typename Base>
void BuildingOf<Base>::_emptyStaff() {
  if (!hasStaff()) return;
  // A group waiting to be made holds nobody.
  static const StaffSlots::SlotMap kNobody;
  const StaffSlots::SlotMap& slots = _staff ? _staff->getSlots() : kNobody;
  auto me = self();
  for (const auto& [type, slot] : slots) {
    const auto content = slot->getContent();
    for (const auto& held : content) {
      auto peep = std::dynamic_pointer_cast<Peep>(held);
      if (!peep) continue;
      slot->removeContent(peep);
      if (peep->getWorkplace() == me) peep->stopWorking(me);
    }
  }
  _recalculateEfficiency();
}

template <typename Base>
void BuildingOf<Base>::_onEnabled() {
  updatePower();
  refresh();
  if (isConsumer()) {
    if (EconomyData* ledger = economy()) ledger->setEnergyUsersDelta(1);
  }
}

template <typename Base>
void BuildingOf<Base>::_onDisabled() {
  _stopWorking();
  refresh();
  if (isConsumer()) {
    if (EconomyData* ledger = economy()) ledger->setEnergyUsersDelta(-1);
  }
}

template <typename Base>
void BuildingOf<Base>::toggleEnable() {
  _enabled = !_enabled;
  if (_enabled) {
    _onEnabled();
  } else {
    _onDisabled();
  }
}

template <typename Base>
void BuildingOf<Base>::refresh() {
  // The whole colony goes: no indicator is made or redrawn for it.
  if (GameWorld::instance().isTearingDown()) return;
  if (!_indicator) {
    if (_indicatorGone) return;
    // Nothing to show needs no indicator yet: the one made later takes this refresh's answers.
    // A building not owned yet gets its indicator now, set up without a handle, as it always did.
    if (BuildingIndicator::showsNothing(*this, *this) && (_indicatorReady || self())) {
      _indicatorReady = true;
      if (const auto& panel = UiHooks::get().refreshSelectionPanel) panel(*this);
      return;
    }
    _makeIndicator();
  }
  if (_indicator->isDestroyed()) return;
  if (!_indicatorReady) {
    _indicator->initialize(this->_layer, self(), this);
    _indicatorReady = true;
  }
  _indicator->refresh();
  if (const auto& panel = UiHooks::get().refreshSelectionPanel) panel(*this);
}

// --- Efficiency and boosts.

template <typename Base>
void BuildingOf<Base>::_recalculateEfficiency() {
  double staffEfficiency = 1;
  if (const auto* staff = operationStaff().tablePtr(); _staff && staff && !staff->empty() && _staff->getTotalSlotSize() > 0) {
    staffEfficiency = _staff->calculateEfficiency();
  }
  double boosts = 0;
  for (const auto& [time, boost] : getEfficiencyBoosts()) boosts += boost;
  _efficiency = staffEfficiency * (1 + boosts);
}

template <typename Base>
void BuildingOf<Base>::addEfficiencyBoost(double amount, double seconds) {
  extras().efficiencyBoost.emplace_back(seconds, amount);
  _recalculateEfficiency();
}

// --- Staff.

template <typename Base>
bool BuildingOf<Base>::acceptsStaff(const std::string& peepType) const {
  return _enabled && _working && _staff && _staff->acceptsStaff(peepType);
}

template <typename Base>
StaffSlotPtr BuildingOf<Base>::reserveStaffSlot(const std::string& peepType) {
  if (!acceptsStaff(peepType)) return nullptr;
  return _staff->reservePlacing(peepType);
}

template <typename Base>
void BuildingOf<Base>::placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) {
  if (!hasStaff() || !slot || !peep) return;
  staff()->placeStaff(slot, peep);
  auto me = self();
  peep->startWorking(me);
  auto status = kelmora::_T("PEEP_STATUS_WORKING", "Working at ${buildingName}");
  status->format(Value::record({{"buildingName", this->getName()}}));
  peep->setStatus(Value(status));
  _recalculateEfficiency();
  _updateAnimation();
  kelmora::Events::instance().fire(korvane::Building::EVENT_BUILDING_STAFF_PLACED, Value(me));
  if (_staffDisplay) _staffDisplay->refresh();
  refresh();
}

template <typename Base>
void BuildingOf<Base>::staffLeaves(const PeepPtr& peep) {
  if (hasStaff()) staff()->removeStaff(peep);
  _recalculateEfficiency();
  _updateAnimation();
  _fillWorkTasks();
  if (_staffDisplay) _staffDisplay->refresh();
  refresh();
}

template <typename Base>
void BuildingOf<Base>::_fillWorkTasks() {
  if (!hasStaff() || !_taskQueue) return;
  SlotUtil::CapacityMap types;
  if (const auto* record = operationStaff().tablePtr()) {
    record->forEach([&](const Value& type, const Value& places) { types[type.asString()] = places.asNumber(0); });
  }
  if (types.empty()) return;
  SlotUtil::fillWorkTasks(self(), types, *staff(), extras().workTasks, *_taskQueue);
}

template <typename Base>
void BuildingOf<Base>::changeDisabledStaffSlots(int count) {
  if (!_working || !hasStaff()) return;
  staff();  // made now: the steps below change it
  if (count < 0) {
    for (int step = 0; step < -count && _staff->getNumDisabledSlots() > 0; ++step) {
      _staff->setNumDisabledSlots(_staff->getNumDisabledSlots() - 1);
    }
    _fillWorkTasks();
  } else {
    auto me = self();
    for (int step = 0; step < count; ++step) {
      StaffSlotPtr slot = _staff->disableOneSlot();
      if (!slot) break;
      const auto& tasks = held().workTasks;
      auto found = tasks.find(slot->getType());
      auto task = found != tasks.end() ? std::dynamic_pointer_cast<WorkTask>(found->second) : nullptr;
      // A place promised to a worker on its way: that worker turns back.
      if (slot->getNumOccupiedSlots() > slot->getNumExistingContent() && task && task->getReserved() > 0) {
        task->cancelOneInstance();
      } else if (!slot->isEmpty()) {
        auto peep = std::dynamic_pointer_cast<Peep>(slot->getContent().back());
        if (peep) {
          slot->removeContent(peep);
          if (peep->getWorkplace() == me) peep->stopWorking(me);
        }
        if (_staffDisplay) _staffDisplay->refresh();
        _recalculateEfficiency();
      }
    }
  }
  _updateAnimation();
}

// --- Remains.

template <typename Base>
SlotMap BuildingOf<Base>::getRemains(std::optional<double> multiplier) {
  SlotMap remains;
  const double factor = multiplier ? *multiplier : kelmora::config()["wreckage_remains_materials_multiplier"].asNumber(0.5);
  std::optional<double> count;
  if (_constructionNumber) count = *_constructionNumber;
  const Value cost = BuildingUtil::getBuildingCost(this->getId().asString(), false, count);
  const auto* materials = cost.tablePtr();
  if (!materials) return remains;
  ItemFactory factory;
  materials->forEach([&](const Value& type, const Value& amount) {
    const int n = static_cast<int>(std::floor(amount.asNumber(0) * factor));
    if (n <= 0) return;
    auto slot = SlotUtil::newSlot(type.asString());
    for (int i = 0; i < n; ++i) {
      ItemPtr item = factory.create(type.asString());
      if (!item) continue;
      slot->reservePlacing();
      slot->placeContent(item);
    }
    remains[type.asString()] = slot;
  });
  return remains;
}

// --- Queries.

template <typename Base>
std::string BuildingOf<Base>::getName() const {
  const Value name = this->_config["name"];
  if (!name.isNil()) return name.toString();
  return this->getId().asString();
}

template <typename Base>
std::string BuildingOf<Base>::getDescription() const {
  const Value description = this->_config["description"];
  if (!description.isNil()) return description.toString();
  return "No description of " + this->getId().asString();
}

template <typename Base>
bool BuildingOf<Base>::isIndicatorNoStaff() const {
  return _enabled && _working && _reachable && _staff && _staff->getTotalSlotSize() > 0 &&
         _staff->getNumOccupiedSlots() == 0;
}

template <typename Base>
double BuildingOf<Base>::getIndicatorOffset() const {
  if (const CatalogueKind* kind = _ownKind()) return kind->indicatorOffset;
  return kindField(catalogueRecord(this->getId()), &KindFields::indicatorOffset, "indicator_offset");
}

template <typename Base>
bool BuildingOf<Base>::isExtension() const {
  const Value kind = this->_config["type"];
  return kind == Value("extension") || kind == Value("space_food_factory") || kind == Value("fusion_cells_factory");
}

template <typename Base>
Value BuildingOf<Base>::getExtensionId() const {
  return this->_config["extension"];
}

// --- Presentation.

namespace {
bool animationsAllowed() {
  const auto& throttle = GameWorld::instance().getBuildingAnimationController();
  return !throttle || throttle->canPlayAnimation();
}
}  // namespace

template <typename Base>
void BuildingOf<Base>::_updateAnimation() {
  if (!animationsAllowed()) return;
  const std::string wanted = _canRunWorkingAnim() ? "work" : "idle";
  if (wanted == _animation) return;
  _animation = wanted;
  // Skeletons not built yet start with it when they are.
  if (!this->hasWaitingLayers()) _playOnSkeletons(wanted);
}

template <typename Base>
void BuildingOf<Base>::_playOnSkeletons(const std::string& animation) {
  for (const auto& child : this->getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    // A skeleton without the animation keeps what it plays.
    if (!child.animated->getAnimationLength(animation)) continue;
    child.animated->setAnimation(animation, true);
  }
}

template <typename Base>
void BuildingOf<Base>::onWaitingLayersBuilt() {
  if (std::exchange(_foundationToHide, false)) _removeIrrelevantFoundation();
  Base::onWaitingLayersBuilt();
  if (this->_prioritySet) {
    if (kelmora::Map* map = colonyMap()) setFoundationGridPriority(map->getBackgroundGridFinalPriority() + FOUNDATION_GRID_PRIORITY);
  }
  // Built skeletons play "idle".
  if (_animation != "idle") _playOnSkeletons(_animation);
}

template <typename Base>
void BuildingOf<Base>::stopAnimations(std::optional<double> time) {
  Base::stopAnimations(time);
  // An indicator not made yet has no icons to stop.
  if (_indicator) _indicator->stopAnimations(time);
}

template <typename Base>
void BuildingOf<Base>::startAnimations() {
  if (!this->isVisible()) return;
  Base::startAnimations();
  if (_indicator) _indicator->startAnimations();
}

template <typename Base>
void BuildingOf<Base>::setVisible(bool visible) {
  Base::setVisible(visible);
  if (_indicator) {
    _indicator->setVisible(visible);
  } else {
    _indicatorHidden = !visible;
  }
  if (_staffDisplay) _staffDisplay->setVisible(visible);
}

template <typename Base>
void BuildingOf<Base>::setFoundationGridPriority(double priority) {
  // A foundation not built yet takes it when it is.
  if (this->hasWaitingLayers()) return;
  for (const auto& child : this->getChildren()) {
    if (child.isImage() && child.prop && child.prop == this->getPropByName("foundation")) child.prop->setPriority(priority);
  }
}

template <typename Base>
void BuildingOf<Base>::setPriority(double priority, bool force) {
  Base::setPriority(priority, force);
  if (kelmora::Map* map = colonyMap()) setFoundationGridPriority(map->getBackgroundGridFinalPriority() + FOUNDATION_GRID_PRIORITY);
  if (_staffDisplay) _staffDisplay->setPriority(priority + STAFF_DISPLAY_PRIORITY);
  if (_extras && _extras->arrowPointer) _extras->arrowPointer->setPriority(priority + ARROW_PRIORITY_ON_CHANGE);
  if (_extras && _extras->progressSkeleton) _extras->progressSkeleton->setPriority(priority + PROGRESS_BAR_PRIORITY);
}

template <typename Base>
void BuildingOf<Base>::onMapAdd() {
  bool leave = false;
  if (const CatalogueKind* kind = _ownKind()) {
    leave = kind->leaveMapProps;
  } else {
    const Value record = catalogueRecord(this->getId());
    leave = record.isTable() && kindField(record, &KindFields::leaveMapProps, "leave_map_props");
  }
  if (!leave) {
    auto* map = kelmora::castOnce<BuildingMap>(this->getMap());
    if (map && this->prop) {
      const auto at = this->prop->worldLoc();
      const MapPair size = this->getCellSize();
      map->removeMapProps(at.x, at.y + size.y * CELL_HEIGHT * 0.5, size.x * CELL_WIDTH * DECORATION_CLEARING,
                          size.y * CELL_HEIGHT * DECORATION_CLEARING);
    }
  }
  _updateProgressBarPosition();
}

template <typename Base>
void BuildingOf<Base>::createProgressBar(std::optional<double> value, std::optional<double> maximum) {
  auto& bar = extras().progressBar;
  auto& skeleton = _extras->progressSkeleton;
  if (!bar) {
    bar = std::make_shared<kelmora::GameObject>(this->_layer);
    bar->prop = std::make_shared<kelmora::platform::gfx::Prop>();
    if (this->_layer) this->_layer->insertProp(bar->prop);
    const Value spine = kelmora::config()["construction_progress_bar"]["layers"][1]["spine"];
    if (spine.isTable()) {
      Value copy = Value::table();
      spine.tablePtr()->forEach([&](const Value& k, const Value& v) { copy.set(k, v); });
      skeleton = BadgeSkeleton::make(*bar, this->_layer, copy);
      if (skeleton) skeleton->setAnimation("idle", true);
    }
    _updateProgressBarPosition();
  }
  if (value && maximum) _updateProgressBar(*value, *maximum);
}

template <typename Base>
void BuildingOf<Base>::destroyProgressBar() {
  if (!_extras || !_extras->progressBar) return;
  auto& bar = _extras->progressBar;
  auto& skeleton = _extras->progressSkeleton;
  if (skeleton) BadgeSkeleton::remove(*bar, skeleton);
  skeleton.reset();
  bar->destroy();
  bar.reset();
}

template <typename Base>
void BuildingOf<Base>::_updateProgressBar(double value, double maximum) {
  double p = maximum != 0 ? value / maximum : 0;
  p = std::clamp(std::isfinite(p) ? p : 0.0, 0.0, 1.0);
  const auto& skeleton = held().progressSkeleton;
  if (!skeleton) return;
  skeleton->setAnimation("progress", true);
  skeleton->setString("PERCENTAGE", Value(kelmora::formatNumber(std::round(p * 100)) + "%"));
  skeleton->setForcedTime(1, p);
}

template <typename Base>
void BuildingOf<Base>::_updateProgressBarPosition() {
  const auto& bar = held().progressBar;
  const auto& skeleton = held().progressSkeleton;
  if (!bar || !bar->prop) return;
  const MapPair at = this->getRootLocation();
  // The offset of the record the last loadConfig read; none before.
  const auto offset = pairOr(_kind ? _kind->progressbarOffset : Value(), {0, 0});
  bar->prop->setLoc(at.x + offset.first, at.y + offset.second + CELL_HEIGHT * this->getVerticalSize() * 0.5);
  const double priority = this->getPriority() + PROGRESS_BAR_PLACED_PRIORITY;
  bar->prop->setPriority(priority);
  if (skeleton) skeleton->setPriority(priority);
}

template <typename Base>
void BuildingOf<Base>::createArrowPointer() {
  kelmora::Map* map = colonyMap();
  const MapPair cell = this->getCellPos();
  auto me = std::dynamic_pointer_cast<kelmora::GameObject>(self());
  auto layer = map ? map->getObjectLayer() : this->_layer;
  auto& arrow = extras().arrowPointer;
  if (arrow) arrow->destroy();
  arrow = ArrowPointer::create(layer, me, Value(), cell);
  if (this->prop) arrow->setParent(this->prop);
  arrow->setPriority(this->getPriority() + ARROW_PRIORITY);
  if (map) {
    const MapPair world = map->getWorldPosFromCell(cell);
    kelmora::Nikon::instance().seekZoomPercentage(ARROW_CAMERA_ZOOM, ARROW_CAMERA_TIME, world.x, world.y, {}, true);
  }
  _extras->lockedCamera = true;
  kelmora::Nikon::instance().enableTouches(false);
  arrow->show();
}

template <typename Base>
void BuildingOf<Base>::destroyArrowPointer() {
  if (!_extras) return;
  if (auto& arrow = _extras->arrowPointer) {
    arrow->destroy();
    arrow.reset();
  }
  // Only the lock this building took is given back, once: touches another owner switched off
  // stay off.
  if (_extras->lockedCamera) {
    _extras->lockedCamera = false;
    kelmora::Nikon::instance().enableTouches(true);
  }
}

template class BuildingOf<korvane::Building>;
template class BuildingOf<korvane::Garage>;
template class BuildingOf<korvane::ExtendableBuilding>;
template class BuildingOf<korvane::ProductionBuilding>;
template class BuildingOf<korvane::Warehouse>;
template class BuildingOf<korvane::LogisticsCenter>;
template class BuildingOf<korvane::MainWarehouse>;
template class BuildingOf<korvane::Wreckage>;
template class BuildingOf<korvane::Foundation>;
template class BuildingOf<korvane::Residence>;
template class BuildingOf<korvane::ExpeditionCenter>;

}  // namespace korvane::colony
