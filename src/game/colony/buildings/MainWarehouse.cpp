/*
 * Runs the colony's main warehouse by taking collectables and exoskeletons out of the logistics
 * centre's ordinary handling and passing the rest to the base class. The item exchange methods
 * first test for a collectable, which lives in its own slot map, and an exoskeleton goes through
 * the base stock but then also drives the charging bays. A registry filled during restore pairs
 * each exoskeleton with a numbered bay, and the per-tick charging step reads it together with the
 * marks kept from the step before. The same registry decides when the recharge arrow goes away.
 * Restoring runs in two phases: deserialize rebuilds slots and worker records, then onDeserialized
 * wakes them and puts the workers on the map.
 */
#include "game/colony/buildings/MainWarehouse.h"

#include <algorithm>
#include <string_view>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/StoryRequests.h"
#include "game/workers/items/SlotUtil.h"
#include "game/core/Player.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/MapController.h"
#include "game/buildings/Foundation.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Json.h"
#include "platform/core/Switches.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;
using kelmora::spine::SpineObject;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.MainWarehouse");

bool isCollectable(const std::string& itemType) { return korvane::Warehouse::isItemTypeCollectable(itemType); }

std::string bayLayer(int number) { return MainWarehouse::BAY_LAYER_PREFIX + std::to_string(number); }

std::string progressAnimation(int number) { return "charging_station_" + std::to_string(number) + "_progress"; }

std::string voidAnimation(int number) { return "charging_station_" + std::to_string(number) + "_void"; }

const std::shared_ptr<Player>& player() { return GameWorld::instance().getPlayer(); }

// Gives false when there is no player, so a caller that negates the result must not take it as
// proof that a trigger is unset.
bool permanentTrigger(const char* name) {
  const auto& p = player();
  return p && p->getPermanentTrigger(name).truthy();
}
}  // namespace

MainWarehouse::MainWarehouse(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue)
    : LogisticsCenterOf(std::move(layer), std::move(taskQueue)) {
  GameWorld::instance().resetMainWarehouse();
}

// --- Lifecycle.

void MainWarehouse::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  LogisticsCenterOf::loadConfig(id, record, variation, rotation);
  // The owner exists once the object is loaded: the registration and the badges need it.
  if (!_registeredHandler) {
    // The flag keeps a second loadConfig from registering the handler again; destroy clears it
    // after removing the handler.
    _registeredHandler = kelmora::Events::instance().addEventHandler(
        std::dynamic_pointer_cast<kelmora::EventHandler>(kelmora::sharedFrom(static_cast<kelmora::Object*>(this))));
  }
  if (!_collectablesSlotDisplay) _collectablesSlotDisplay = makeSlotDisplay(_collectablesSlots, COLLECTABLES_DISPLAY_OFFSET);
  for (int bay = 1; bay <= NUM_BAYS; ++bay) {
    if (auto spine = getLayerSpine(bayLayer(bay))) spine->setAnimation("state_hidden", true);
  }
}

void MainWarehouse::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  LogisticsCenterOf::initializeAfterConstruction(constructionData, accessCells);
  insertStartingStock(kelmora::config()["starting_resources"], " MATERIAL");
  insertStartingStock(kelmora::config()["starting_collectables"], " COLLECTABLE");
}

// Each item goes through reserveInputSlot and placeItem like a delivery, so reservations and
// displays stay in step. The kind only ends up in the warning text, which is why callers pass it
// with a leading space.
void MainWarehouse::insertStartingStock(const Value& table, const char* kind) {
  const auto* entries = table.tablePtr();
  if (!entries) return;
  ItemFactory factory;
  entries->forEach([&](const Value& type, const Value& amount) {
    const std::string itemType = type.asString("");
    const int count = amount.asInt(0);
    for (int i = 0; i < count; ++i) {
      // Asked before each single item, because the ones placed so far may have used up the room.
      // If 50 are configured and the 31st is refused, 30 stay placed, one warning is logged and
      // the return ends this type only; the next table entry still runs.
      if (!acceptsItem(itemType)) {
        log->warn("could not finish inserting preset amount of " + itemType + kind +
                  " into main warehouse, check the config");
        return;
      }
      ItemPtr item = factory.create(itemType);
      if (!item) return;
      placeItem(reserveInputSlot(itemType), item);
    }
  });
}

Value MainWarehouse::serialize() {
  Value out = Value::table();
  out.set("logisticsCenter", LogisticsCenterOf::serialize());
  out.set("collectablesSlots", slotsRecord(_collectablesSlots));
  // A list that exists but has become empty is still written, which keeps it apart from having no
  // list at all; restoreFtuePeeps depends on that difference.
  if (_ftuePeeps) {
    Value list = Value::table();
    for (const auto& peep : *_ftuePeeps) list.append(Value(peep));
    out.set("ftuePeeps", list);
  }
  return out;
}

void MainWarehouse::deserialize(const Value& data, const Value& parent) {
  LogisticsCenterOf::deserialize(data["logisticsCenter"], parent);
  // The base step can leave the building destroyed, and then none of its own state is restored.
  if (isDestroyed()) return;
  _collectablesSlots = slotsFromRecord(data["collectablesSlots"]);
  // The map was just replaced, so a display made by loadConfig has to be handed the new slots.
  if (_collectablesSlotDisplay) _collectablesSlotDisplay->setSlots(_collectablesSlots);
  // Reset first so that a record without the key leaves no list, which lets restoreFtuePeeps
  // decide whether to create workers. A table in the record, even an empty one, rules that out.
  _ftuePeeps.reset();
  const Value list = data["ftuePeeps"];
  if (list.isTable()) {
    _ftuePeeps.emplace();
    // The saved list counts from 1, hence the start at 1 and the inclusive end.
    for (std::size_t i = 1; i <= list.len(); ++i) {
      if (auto peep = list[static_cast<int>(i)].as<Peep>()) {
        _ftuePeeps->push_back(peep);
      } else {
        log->warn("A saved first-time worker that does not read is left out:", i);
      }
    }
  }
}

void MainWarehouse::onDeserialized() {
  if (isDestroyed()) return;
  LogisticsCenterOf::onDeserialized();
  for (const auto& [type, slot] : _collectablesSlots) slot->onDeserialized();
  if (_collectablesSlotDisplay) _collectablesSlotDisplay->destroy();
  _collectablesSlotDisplay = makeSlotDisplay(_collectablesSlots, COLLECTABLES_DISPLAY_OFFSET);
  restoreFtuePeeps();
  grantDebugMaterials();
  refresh();
}

void MainWarehouse::grantDebugMaterials() {
  // Three conditions must hold before materials are granted: a debug run, the switch being
  // present, and its text decoding to a table. Other JSON, such as a bare number, is logged and
  // grants nothing.
  if (!kelmora::Switches::debug()) return;
  const auto text = kelmora::Switches::value(MATERIALS_ON_LOAD_SWITCH);
  if (!text) return;
  std::string error;
  const Value materials = kelmora::json::decode(*text, &error);
  if (!materials.isTable()) {
    log->error("The switch", MATERIALS_ON_LOAD_SWITCH, "is no map of item type to count:", *text, error);
    return;
  }
  if (EconomyData* economy = GameWorld::instance().getEconomy()) economy->addMaterials(materials);
}

void MainWarehouse::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (isDestroyed()) return;
  // Every event of the game comes here, some thousands in a load: the names are told apart by
  // length before their letters.
  static constexpr std::string_view recharged = EVENT_RECHARGED_EXOSKELETONS;
  static constexpr std::string_view exoRecharged = Exoskeleton::EVENT_RECHARGED;
  static constexpr std::string_view exoRanOut = Exoskeleton::EVENT_RAN_OUT_OF_POWER;
  const std::string_view name = event;
  if (name == recharged) {
    destroyArrowPointer();
  } else if (name == exoRecharged || name == exoRanOut) {
    // An event without arguments, or whose first argument is another kind of object, yields null
    // and is dropped here. Passing null on would mean something else to
    // verifyFirstTimeRechargeArrow, namely a check for removal only.
    auto exoskeleton = args.empty() ? nullptr : std::dynamic_pointer_cast<Exoskeleton>(args[0].asObject());
    if (exoskeleton) verifyFirstTimeRechargeArrow(exoskeleton);
  }
}

void MainWarehouse::update(double deltaTime) {
  LogisticsCenterOf::update(deltaTime);
  _updateExoskeletons(deltaTime);
  // With the arrow showing, the null argument is not looked at; the call only tests whether the
  // arrow can go.
  if (getArrowPointer()) verifyFirstTimeRechargeArrow(nullptr);
}

void MainWarehouse::destroy() {
  if (isDestroyed()) return;
  GameWorld& game = GameWorld::instance();
  // The game's pointer is cleared only if it still refers to this object, so tearing down an old
  // warehouse does not unset a newer one.
  if (auto current = game.getMainWarehouse(); current.get() == static_cast<kelmora::MapObject*>(this)) {
    game.resetMainWarehouse();
  }
  if (_collectablesSlotDisplay) _collectablesSlotDisplay->destroy();
  LogisticsCenterOf::destroy();
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  _registeredHandler = false;
}

// --- Item exchange.

bool MainWarehouse::acceptsItem(const std::string& itemType) {
  // Accepting an exoskeleton here does not give it a separate slot: its reservation and free space
  // count still come from the logistics centre.
  if (itemType == Exoskeleton::TYPE || isCollectable(itemType)) return true;
  return LogisticsCenterOf::acceptsItem(itemType);
}

int MainWarehouse::getFreeSpaceCount(const std::string& itemType) {
  // Collectables lie outside the capacity: the room shown for them is fixed.
  if (isCollectable(itemType)) return 100;
  return LogisticsCenterOf::getFreeSpaceCount(itemType);
}

bool MainWarehouse::hasItem(const std::string& itemType) {
  if (LogisticsCenterOf::hasItem(itemType)) return true;
  const SlotPtr slot = findCollectableSlot(itemType);
  // Content already promised to a taker does not count: with 3 held and 3 reserved for taking, the
  // answer is false.
  return slot && slot->getNumUnreservedContent() > 0;
}

SlotPtr MainWarehouse::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  // For a collectable neither the capacity nor ignoreAcceptsCheck plays a part.
  if (!isCollectable(itemType)) return LogisticsCenterOf::reserveInputSlot(itemType, ignoreAcceptsCheck);
  SlotPtr slot = collectableSlotOf(itemType);
  slot->reservePlacing();
  return slot;
}

SlotPtr MainWarehouse::reserveOutputSlot(const std::string& itemType) {
  if (!isCollectable(itemType)) return LogisticsCenterOf::reserveOutputSlot(itemType);
  const SlotPtr slot = findCollectableSlot(itemType);
  // Checked before reserving, so that no more takings are reserved than there is content to hand
  // out.
  if (!slot || slot->getNumUnreservedContent() <= 0) return nullptr;
  slot->reserveTaking();
  return slot;
}

SlotPtr MainWarehouse::reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) {
  if (!item || !isCollectable(item->getType())) return LogisticsCenterOf::reserveOutputSlotUnique(key, item);
  const SlotPtr slot = findCollectableSlot(item->getType());
  if (!slot || slot->getNumUnreservedContent() <= 0) return nullptr;
  const Slot::Content content = item;
  // The match is on the very object, not on its type: another collectable of the same type in the
  // slot does not satisfy the request. On a miss nothing is reserved and null is returned.
  if (!slot->findUnreservedUnique([&](const Slot::Content& held) { return held == content; })) return nullptr;
  slot->reserveTakingUnique(key, content);
  return slot;
}

void MainWarehouse::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  // Membership is decided by the slot object itself, so the collectables' branch is taken only for
  // slots of this warehouse's own map.
  if (isCollectableSlot(slot)) {
    if (slot->getType() != item->getType()) {
      log->error("An item of type", item->getType(), "was not placed into the collectables slot of", slot->getType());
      return;
    }
    slot->placeContent(item);
    if (_collectablesSlotDisplay) _collectablesSlotDisplay->refresh();
    refresh();
    return;
  }
  LogisticsCenterOf::placeItem(slot, item);
  auto exoskeleton = std::dynamic_pointer_cast<Exoskeleton>(item);
  if (!exoskeleton || slot->getType() != Exoskeleton::TYPE) return;
  // Runs before the bay animation below. For a bay without a mark this step starts "charging",
  // which could replace "teleport_in" if the order were turned round. Zero seconds add no charge
  // but still bring the marks up to date.
  _updateExoskeletons(0);
  // An exoskeleton that is not in the registry has no bay, so it is stored without an arrival
  // animation.
  if (auto bay = getExoskeletonSpine(exoskeleton)) {
    // When the arrival sequence has played, the callback moves the same track on to "charging".
    bay->setAnimation("teleport_in", SpineObject::SequenceCallback([](SpineObject& spine, int track, int) {
      spine.setAnimation("charging", true, track);
      return false;
    }));
  }
  if (exoskeleton->isUsable()) stopNonExoskeletonConstructor();
}

ItemPtr MainWarehouse::takeItem(const SlotPtr& slot, SlotKey key) {
  if (!slot) return nullptr;
  if (isCollectableSlot(slot)) {
    // A key takes the particular content reserved under it by reserveOutputSlotUnique; without one
    // the slot chooses.
    auto content = key ? slot->takeContentUnique(key) : slot->takeContent();
    if (_collectablesSlotDisplay) _collectablesSlotDisplay->refresh();
    refresh();
    return std::dynamic_pointer_cast<Item>(content);
  }
  ItemPtr item = LogisticsCenterOf::takeItem(slot, key);
  if (slot->getType() == Exoskeleton::TYPE) {
    _updateExoskeletons(0);
    // If the base returned no item, the cast gives null and getExoskeletonSpine answers with null,
    // so no animation starts.
    if (auto bay = getExoskeletonSpine(std::dynamic_pointer_cast<Exoskeleton>(item))) bay->setAnimation("teleport_out", false);
  }
  return item;
}

std::vector<std::shared_ptr<StockDisplay>> MainWarehouse::getSlotDisplays() {
  auto displays = LogisticsCenterOf::getSlotDisplays();
  if (_collectablesSlotDisplay) displays.push_back(_collectablesSlotDisplay);
  return displays;
}

int MainWarehouse::getNumExistingCollectables() const {
  int total = 0;
  for (const auto& [type, slot] : _collectablesSlots) total += slot->getNumExistingContent();
  return total;
}

bool MainWarehouse::isCollectableSlot(const SlotPtr& slot) const {
  // Comparing the pointers, not just the types, turns away a slot of the same type that belongs to
  // another building. A null slot gives false.
  return slot && findCollectableSlot(slot->getType()) == slot;
}

SlotPtr MainWarehouse::collectableSlotOf(const std::string& itemType) {
  // reserveInputSlot uses the result without a null check, so this look-up must yield a slot even
  // for a type that was not stored before; findCollectableSlot is the one that may return null.
  return SlotUtil::slotOf(_collectablesSlots, itemType);
}

SlotPtr MainWarehouse::findCollectableSlot(const std::string& itemType) const {
  auto found = _collectablesSlots.find(itemType);
  return found == _collectablesSlots.end() ? nullptr : found->second;
}

// --- Exoskeletons.

int MainWarehouse::getUsableExoskeletonCount() {
  int usable = 0;
  // Counts over the registry, not the stock slot, so an exoskeleton out with a worker is included
  // and one that is stored but not yet registered is not.
  for (const auto& [number, exoskeleton] : _exoskeletons) usable += exoskeleton->isUsable() ? 1 : 0;
  return usable;
}

int MainWarehouse::numberOf(const Exoskeleton& exoskeleton) const {
  for (const auto& [number, registered] : _exoskeletons) {
    if (registered.get() == &exoskeleton) return number;
  }
  // Zero can stand for "not registered" because numbering starts at 1.
  return 0;
}

std::shared_ptr<SpineObject> MainWarehouse::getLayerSpine(const std::string& layerName) const {
  const auto prop = getPropByName(layerName);
  if (!prop) return nullptr;
  // A layer name leads to a prop, and the skeleton is the child that holds this same prop; a layer
  // of that name which is no skeleton gives null.
  for (const auto& child : getChildren()) {
    if (child.prop == prop && child.is(kelmora::GameObjectChild::Kind::Skeleton)) return child.animated->spineObject();
  }
  return nullptr;
}

std::shared_ptr<SpineObject> MainWarehouse::getMainSpine() const {
  for (const auto& child : getChildren()) {
    if (child.is(kelmora::GameObjectChild::Kind::Skeleton)) return child.animated->spineObject();
  }
  return nullptr;
}

std::shared_ptr<SpineObject> MainWarehouse::getExoskeletonSpine(const std::shared_ptr<Exoskeleton>& exoskeleton) const {
  if (!exoskeleton) return nullptr;
  const int number = numberOf(*exoskeleton);
  return number > 0 ? getLayerSpine(bayLayer(number)) : nullptr;
}

void MainWarehouse::onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>& exoskeleton) {
  // A repeated call for the same exoskeleton is ignored; otherwise it would take a second number
  // and with it a second bay.
  if (!exoskeleton || numberOf(*exoskeleton) > 0) return;
  _exoskeletons[++_exoskeletonId] = exoskeleton;
  verifyFirstTimeRechargeArrow(exoskeleton);
}

std::optional<MainWarehouse::BayMark> MainWarehouse::getBayMark(int number) const {
  auto found = _stationsCharging.find(number);
  if (found == _stationsCharging.end()) return std::nullopt;
  return found->second;
}

bool MainWarehouse::isCarried(const std::shared_ptr<Exoskeleton>& exoskeleton) const {
  // Walks through the units for each exoskeleton in every charging step, so its cost grows with
  // the colony's population.
  for (const auto& unit : GameWorld::instance().getUnits()) {
    auto* peep = dynamic_cast<Peep*>(unit.get());
    if (peep && peep->getCarriedItem() == exoskeleton) return true;
  }
  return false;
}

// Compares where each exoskeleton is now with the mark left by the previous step. Charge and
// progress are updated each time, while the bay animations start only when that state changes.
void MainWarehouse::_updateExoskeletons(double seconds) {
  if (_exoskeletons.empty()) return;
  const double rate = kelmora::config()["exoskeleton_power_recharge_per_sec"].asNumber(0);
  // At 0.2 per second a tick of 0.5 seconds adds 0.1; a missing rate counts as 0 and charges
  // nothing.
  const double recharge = seconds * rate;
  const auto main = getMainSpine();
  // A recharge may send a worker away, which changes no registry entry: the map is walked as is.
  for (const auto& [number, exoskeleton] : _exoskeletons) {
    // Bays 1 to 3 show progress on tracks 2, 3 and 4 and the empty bay on 5, 9 and 13, so no two
    // of them share a track.
    const int progressTrack = 1 + number;
    // Whatever no worker carries counts as standing in its bay.
    const bool charging = !isCarried(exoskeleton);
    // Read as a copy before the mark is rewritten below, so the tests in this pass all see the
    // state of the previous step.
    const std::optional<BayMark> mark = getBayMark(number);
    if (charging && !mark) {
      if (auto bay = getLayerSpine(bayLayer(number))) bay->setAnimation("charging", true);
    }
    if (charging) {
      // Charged before the percentage is read, so the display already includes this step's gain.
      if (exoskeleton->recharge(recharge)) stopNonExoskeletonConstructor();
      const double q = std::max(exoskeleton->getPowerPercentage(), MIN_SHOWN_CHARGE);
      if (main) {
        // End and speed take the same q, so a pass over the shorter stretch lasts as long as a
        // full one. A charge of 0.05 is shown as 0.15, one of 0.5 as 0.5.
        if (q < FULL_SHOWN_CHARGE) {
          main->setEndTime(progressTrack, q);
          main->setTimescale(progressTrack, q);
        } else {
          // Undoes the shortened end and speed of the branch above. The forced time then comes out
          // as 0.99 for any charge from there up, so a full 1.0 is also shown at 0.99.
          main->setEndTime(progressTrack, 1);
          main->setTimescale(progressTrack, 1);
          main->setForcedTime(progressTrack, std::min(q, FULL_SHOWN_CHARGE), true);
        }
      }
    } else if (main) {
      // While carried, the true charge is shown without the lower limit: 0.05 stays 0.05.
      main->setForcedTime(progressTrack, exoskeleton->getPowerPercentage(), true);
    }
    const double p = exoskeleton->getPowerPercentage();
    // An unset mark also differs from Charging, so this covers both the first sighting in the bay
    // and a return to it.
    if (charging && mark != BayMark::Charging) {
      _stationsCharging[number] = BayMark::Charging;
      if (main) {
        main->setAnimation(progressAnimation(number), true, progressTrack);
        main->setForcedTime(progressTrack, p, false);
      }
    } else if (!charging && mark == BayMark::Charging) {
      _stationsCharging[number] = BayMark::NotCharging;
      if (main) {
        main->setAnimation(voidAnimation(number), true, 1 + 4 * number);
        main->setAnimation(progressAnimation(number), true, progressTrack);
        main->setEndTime(progressTrack, 1);
        main->setTimescale(progressTrack, 1);
        main->setForcedTime(progressTrack, p, true);
      }
    }
  }
}

void MainWarehouse::stopNonExoskeletonConstructor() {
  // Held as a copy, so the walk does not depend on what stopTasks does to the game's own list.
  const auto units = GameWorld::instance().getUnits();
  for (const auto& unit : units) {
    auto peep = std::dynamic_pointer_cast<Peep>(unit);
    if (!peep || !peep->isWorking() || peep->getExoskeleton()) continue;
    // A worker without a workplace, or with one that is not a construction site, is passed over.
    if (!std::dynamic_pointer_cast<Foundation>(peep->getWorkplace())) continue;
    peep->stopTasks(false);
    // One call frees one place; further workers keep building.
    return;
  }
}

void MainWarehouse::forEachExoskeletonPower(const std::function<void(double)>& visit) const {
  const SlotPtr slot = findSlot(Exoskeleton::TYPE);
  if (!slot) return;
  // Visits what lies in the stock slot, unlike the usable count, which goes by the registry.
  for (const auto& content : slot->getContent()) {
    if (auto* exoskeleton = dynamic_cast<const Exoskeleton*>(content.get())) visit(exoskeleton->getPower());
  }
}

// --- The recharge hint.

bool MainWarehouse::rechargeHintWanted() const {
  // Without a player both triggers read as false, so the second condition fails and no hint is
  // wanted.
  return !permanentTrigger(PAID_RECHARGES_TRIGGER) && permanentTrigger(Exoskeleton::PERMANENT_TRIGGER_RAN_OUT_OF_POWER);
}

// Works in two modes, chosen by whether the arrow is showing. Without it, the given exoskeleton
// may bring it up; with it, the argument is ignored and the whole registry is tested for removal.
// True is returned only when this call created the arrow.
bool MainWarehouse::verifyFirstTimeRechargeArrow(const std::shared_ptr<Exoskeleton>& exoskeleton) {
  if (!getArrowPointer()) {
    if (!exoskeleton || exoskeleton->isUsable() || !rechargeHintWanted()) return false;
    createArrowPointer();
    if (const auto& controller = GameWorld::instance().getMapController()) {
      // A building purchase in progress is cancelled as the arrow appears.
      if (const auto& buyer = controller->getBuildingBuyer()) buyer->abort();
    }
    return true;
  }
  // An empty registry counts as all usable, so the arrow is then removed too.
  const bool allUsable = std::all_of(_exoskeletons.begin(), _exoskeletons.end(),
                                     [](const auto& entry) { return entry.second->isUsable(); });
  if (allUsable) destroyArrowPointer();
  return false;
}

void MainWarehouse::onCreateSelectionButton(const Value& button, const Value& buttonId) {
  // An id that is not a number reads as 0, which matches no recharge button.
  if (buttonId.asInt(0) != BUTTON_RECHARGE_EXOSKELETONS || !rechargeHintWanted()) return;
  if (auto* target = dynamic_cast<ArrowTarget*>(button.asObject().get())) target->createArrowPointer();
  if (auto* dialogs = GameWorld::instance().getDialogRequests()) dialogs->addDialog(Exoskeleton::ONE_TIME_FREE_RECHARGE_HINT());
}

// Selecting the building answers the hint; onDeselected brings the arrow back if an exoskeleton is
// still low and the hint is still wanted.
void MainWarehouse::onSelected() { destroyArrowPointer(); }

void MainWarehouse::onDeselected() {
  if (isDestroyed() || !getMap()) return;
  for (const auto& [number, exoskeleton] : _exoskeletons) {
    // Stops at the first exoskeleton that brings up the arrow, since one arrow serves for all of
    // them.
    if (verifyFirstTimeRechargeArrow(exoskeleton)) return;
  }
}

// --- First-time workers.

void MainWarehouse::removeFtuePeep(const PeepPtr& peep) {
  if (!_ftuePeeps) return;
  // Removing the last worker leaves an empty list, not an absent one, so the next restore does not
  // bring in a new group.
  std::erase(*_ftuePeeps, peep);
}

std::optional<MapPair> MainWarehouse::ftuePeepCell() {
  if (auto cell = getRandomSurroundingCell()) return cell;
  // None reachable (the roads are cut): the ring's first cell, from where the worker's stuck
  // check moves it once a reach flood gets there.
  kelmora::Map* map = colonyMap();
  const auto* cells = _surroundingCells.tablePtr();
  if (!map || !cells || cells->empty()) return std::nullopt;
  std::optional<MapPair> first;
  cells->forEach([&](const Value& index, const Value&) {
    // The cell's index is the table key, not the value; the walk runs on to the end, but only the
    // first key is used.
    if (!first) first = map->getCellFromObjectMapIndex(static_cast<kelmora::MapIndex>(index.asNumber(0)));
  });
  return first;
}

void MainWarehouse::restoreFtuePeeps() {
  GameWorld& game = GameWorld::instance();
  // A restored list is used as it is, whatever the number of houses. The house limit and the
  // configured count apply only when there is none.
  if (_ftuePeeps) {
    for (const auto& peep : *_ftuePeeps) {
      peep->_isFtuePeep = true;
      peep->onDeserialized();
    }
  } else {
    EconomyData* economy = game.getEconomy();
    // Without an economy the count is 0, which passes as a young colony.
    const double houses = economy ? economy->getNumConstructedBuildings("house_1") : 0;
    // Strictly below the limit: with the default of 8, seven finished houses still bring workers
    // and eight do not.
    if (houses < kelmora::config()["ftue_peeps_house_restriction"].asNumber(8)) {
      _ftuePeeps.emplace();
      const int count = kelmora::config()["num_ftue_peeps"].asInt(10);
      const Value record = kelmora::config()["peeps"]["worker"];
      for (int i = 0; i < count; ++i) {
        auto peep = makeColonyPeep();
        // Workers made before a failure stay in the list and are placed below.
        if (!peep) break;
        peep->generateIdentity("worker");
        peep->loadConfig(Value("worker"), record);
        peep->_isFtuePeep = true;
        _ftuePeeps->push_back(peep);
      }
    }
  }
  if (!_ftuePeeps) return;
  kelmora::Map* map = colonyMap();
  // Restored and new workers alike are set down at the warehouse, so a saved position does not
  // last through a load.
  for (const auto& peep : *_ftuePeeps) {
    const std::optional<MapPair> cell = ftuePeepCell();
    if (cell && map && peep->prop) {
      const MapPair at = map->getWorldPosFromCell(*cell);
      peep->prop->setLoc(at.x, at.y);
    }
    // Done even when no cell or prop was found: the worker joins the game's units without being
    // moved.
    game.addUnit(peep);
  }
}

}  // namespace korvane::colony
