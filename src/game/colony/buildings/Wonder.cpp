/*
 * Runs a building that grows through numbered stages, each with an input list read from its config
 * record. Deliveries arrive through placeItem, which requests more while the building is enabled;
 * checkState compares the slots with the stage's amounts, and nextStage consumes them and sets up
 * the following stage. _stage counts from 1, and one past _stageCount means finished. A separate
 * foundation object serves as the hologram: it is rebuilt on each load and stage change, and a
 * repeating timer toggles its opacity. The slots must be in place before the input display is
 * made, because the display is built from them.
 */
#include "game/colony/buildings/Wonder.h"

#include <cmath>
#include <cstdio>

#include "game/core/items/Item.h"
#include "game/core/items/SlotDisplay.h"
#include "game/buildings/Foundation.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Wonder");

// Looked up on each call, with 100 used when the config holds no number there.
double deliveryPriority() { return kelmora::config()["priorities"]["wonder_input_max_priority"].asNumber(100); }

// Pads to at least two digits: 3 gives "03", 12 gives "12" and 123 stays "123". The buffer holds
// the longest 32-bit int with its sign.
std::string twoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}
}  // namespace

Wonder::Wonder(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue)
    : Building(std::move(layer), std::move(taskQueue)) {}

std::string Wonder::stageTechId(const std::string& id, int stage) { return id + "_stage_" + twoDigits(stage); }

void Wonder::startBlinking() {
  // A repeated loadConfig keeps the running timer; a second one would flip the blink twice per
  // interval.
  if (_blinkTimer) return;
  // The callback holds a weak reference, so the timer does not keep the wonder alive; once the
  // wonder is gone a tick does nothing.
  std::weak_ptr<kelmora::Object> weak = weak_from_this();
  _blinkTimer = kelmora::Engine::get().every(BLINK_INTERVAL, [weak] {
    if (auto me = std::dynamic_pointer_cast<Wonder>(weak.lock())) me->blink();
  });
}

void Wonder::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  // Set before the base load: with the initial count of 0, isCompleted() is true even at stage 1,
  // and anything asking during that load would take the wonder for finished.
  _stageCount = static_cast<int>(record["stages"].len());
  Building::loadConfig(id, record, variation, rotation);
  _input.clear();
  _inputTasks.clear();
  readStageTypes();
  rebuildHologram();
  startBlinking();
}

// Stages are indexed from 1, like _stage. Entries without a string key and a numeric amount are
// skipped. A finished wonder is left with an empty table, which makes checkState fail.
void Wonder::readStageTypes() {
  _inputTypes.clear();
  if (isCompleted()) return;
  if (const auto* t = _config["stages"][_stage]["input"].tablePtr()) {
    t->forEach([&](const Value& type, const Value& n) {
      if (type.isString() && n.isNumber()) _inputTypes[type.asString()] = n.asNumber();
    });
  }
}

// Replaces the whole table with new slots, so a caller must first deal with what the old ones
// held, as nextStage does by consuming it.
void Wonder::makeSlots() {
  _input.clear();
  for (const auto& [type, count] : _inputTypes) {
    _input[type] = SlotUtil::newSlot(type);
  }
}

void Wonder::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  Building::initializeAfterConstruction(constructionData, accessCells);
  // The slots come first: both the display and the deliveries requested by _onEnabled work on
  // _input. A loaded wonder gets its slots from deserialize instead.
  makeSlots();
  showInput();
  _onEnabled();
  _updateAnimation();
}

void Wonder::showInput() {
  removeInputDisplay();
  _inputSlotDisplay = std::make_shared<SlotDisplay>();
  _inputSlotDisplay->initialize(_layer, std::dynamic_pointer_cast<kelmora::GameObject>(self()), _input, INPUT_DISPLAY_OFFSET);
  _inputSlotDisplay->refresh();
}

void Wonder::removeInputDisplay() {
  if (_inputSlotDisplay) _inputSlotDisplay->destroy();
  _inputSlotDisplay.reset();
}

std::vector<std::shared_ptr<StockDisplay>> Wonder::getSlotDisplays() {
  if (!_inputSlotDisplay) return {};
  return {_inputSlotDisplay};
}

void Wonder::fillDeliveries() {
  if (!_taskQueue || isCompleted()) return;
  SlotUtil::fillInputTasks(self(), _inputTypes, _input, _inputTasks, *_taskQueue, true, deliveryPriority());
}

bool Wonder::checkState() const {
  // Without this test the loop would run zero times and report an empty table, such as that of a
  // finished wonder, as fully delivered.
  if (_inputTypes.empty() || _input.empty()) return false;
  for (const auto& [type, count] : _inputTypes) {
    auto found = _input.find(type);
    // Each type must reach its own amount: with 50 and 20 wanted, contents of 50 and 19 still
    // fail. A surplus of one type does not help another.
    if (found == _input.end() || !found->second || found->second->getNumExistingContent() < count) return false;
  }
  return true;
}

// The caller must have checked the deliveries, since this does not call checkState. With three
// stages, a call at stage 2 reports "_stage_02" and moves to 3; a call at stage 3 moves to 4,
// which is finished and gets no slots.
void Wonder::nextStage() {
  const int completed = _stage;
  ++_stage;
  // The tasks are cleared before the slots they were made for are consumed and dropped.
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), nullptr, false);
  _inputTasks.clear();
  for (auto& [type, slot] : _input) {
    if (slot) slot->consumeAllContent();
  }
  _input.clear();
  _inputTypes.clear();
  removeInputDisplay();
  if (!isCompleted()) {
    readStageTypes();
    makeSlots();
    showInput();
    fillDeliveries();
  }
  refresh();
  _updateAnimation();
  const std::string tech = stageTechId(getId().asString(), completed);
  kelmora::Events::instance().fire(STAGE_COMPLETED_EVENT, Value(tech));
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["construct_building"],
                                              Value::record({{"label", tech}}));
  rebuildHologram();
}

bool Wonder::acceptsItem(const std::string& itemType) {
  if (isCompleted()) return false;
  auto wanted = _inputTypes.find(itemType);
  if (wanted == _inputTypes.end()) return false;
  auto found = _input.find(itemType);
  // Counts occupied slots, where checkState counts existing content. With 50 wanted, 49 occupied
  // still accepts and 50 refuses; a missing slot counts as 0.
  const int used = found != _input.end() && found->second ? found->second->getNumOccupiedSlots() : 0;
  return used < wanted->second;
}

SlotPtr Wonder::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  if (!ignoreAcceptsCheck && !acceptsItem(itemType)) return nullptr;
  SlotPtr& slot = SlotUtil::slotOf(_input, itemType);
  slot->reservePlacing();
  return slot;
}

void Wonder::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  slot->placeContent(item);
  if (_inputSlotDisplay) _inputSlotDisplay->refresh();
  refresh();
  // Requested after the item is in, so the new tasks are worked out from the updated contents. A
  // disabled wonder still stores the item but asks for no more.
  if (_enabled) fillDeliveries();
}

void Wonder::_onEnabled() {
  Building::_onEnabled();
  if (isCompleted()) return;
  fillDeliveries();
  refresh();
}

void Wonder::_onDisabled() {
  Building::_onDisabled();
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), nullptr, true);
  // Emptied together with the queue, so that the next _onEnabled fills deliveries from a blank
  // task table.
  _inputTasks.clear();
}

void Wonder::_updateAnimation() {
  // The number is that of completed stages: stage 1 plays "stage_00" and stage 3 plays "stage_02".
  // A skeleton lacking the animation keeps its current one.
  const std::string wanted = "stage_" + twoDigits(_stage - 1);
  _animation = wanted;
  for (const auto& child : getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    if (!child.animated->getAnimationLength(wanted)) continue;
    child.animated->setAnimation(wanted, true);
  }
}

void Wonder::rebuildHologram() {
  // The old hologram goes before the early return below, so none is left over at the last stage.
  if (_nextLevelWonder) _nextLevelWonder->destroy();
  _nextLevelWonder.reset();
  if (_stage == _stageCount) return;
  BuildingFactory factory;
  factory.initialize(_layer);
  _nextLevelWonder = factory.createFoundation(getId().asString(), 1);
  if (!_nextLevelWonder) return;
  if (auto* site = dynamic_cast<korvane::Foundation*>(_nextLevelWonder.get())) {
    site->setStage(_stage == 1 ? 1 : _stage + 1);
  }
  if (_nextLevelWonder->prop && prop) {
    // Parented to the wonder's own prop, the hologram moves with it. The offset is half the
    // footprint's height: 4 cells give 2 * CELL_HEIGHT.
    _nextLevelWonder->prop->setParent(prop);
    _nextLevelWonder->prop->setLoc(0, getCellSize().y * CELL_HEIGHT / 2);
  }
  // Going through the override gives the new hologram its raised priority; the call below gives it
  // the opacity its predecessor had.
  setPriority(getPriority(), true);
  setHologramAlpha(_hologramAlpha);
}

void Wonder::setHologramAlpha(double alpha) {
  _hologramAlpha = alpha;
  if (auto* site = dynamic_cast<korvane::Foundation*>(_nextLevelWonder.get())) site->setTotalAlpha(alpha);
}

void Wonder::blink() {
  // With five stages the hologram blinks at 2, 3 and 4. At other stages, and while the wonder is
  // selected, each tick sets it to transparent.
  if (!_selected && _nextLevelWonder && _stage > 1 && _stage < _stageCount) {
    setHologramAlpha(_blinkState ? 0 : 1);
    _blinkState = !_blinkState;
  } else if (_nextLevelWonder) {
    setHologramAlpha(0);
  }
}

void Wonder::setPriority(double priority, bool force) {
  Building::setPriority(priority, force);
  if (_nextLevelWonder) _nextLevelWonder->setPriority(priority + HOLOGRAM_PRIORITY, force);
}

void Wonder::onSelected() {
  Building::onSelected();
  setHologramAlpha(0);
  _blinkState = !_blinkState;
  _selected = true;
}

void Wonder::onDeselected() {
  Building::onDeselected();
  _selected = false;
}

Value Wonder::serialize() {
  Value out = Value::table();
  out.set("building", Building::serialize());
  Value input = Value::table();
  for (const auto& [type, slot] : _input) {
    if (slot) input.set(type, Value(slot));
  }
  out.set("input", input);
  out.set("stage", _stage);
  return out;
}

void Wonder::deserialize(const Value& data, const Value& parent) {
  Building::deserialize(data["building"], parent);
  if (isDestroyed()) return;
  const Value stage = data["stage"];
  if (stage.isNil()) {
    _stage = 1;
  } else if (!stage.isNumber() || stage.asNumber() < 1 || stage.asNumber() != std::floor(stage.asNumber()) ||
             stage.asNumber() > _stageCount + 1) {
    // A damaged record: the wonder starts over at its first stage rather than at one it cannot
    // describe (one past the last is the finished wonder).
    log->error("The saved wonder stage", stage, "is no stage from 1 to one past the last; the wonder loads at stage 1");
    _stage = 1;
  } else {
    _stage = stage.asInt();
  }
  // The hologram made by loadConfig belonged to the stage known then, so it is made again for the
  // restored one.
  rebuildHologram();
  _input.clear();
  readStageTypes();
  if (isCompleted()) return;
  // makeSlots is not called here, so a type with no saved slot has no entry: checkState fails on
  // it and acceptsItem counts it as unused.
  if (const auto* saved = data["input"].tablePtr()) {
    saved->forEach([&](const Value& type, const Value& slot) {
      if (auto s = slot.as<Slot>(); s && type.isString()) _input[type.asString()] = s;
    });
  }
}

void Wonder::onDeserialized() {
  if (isDestroyed()) return;
  Building::onDeserialized();
  if (isCompleted()) return;
  for (auto& [type, slot] : _input) {
    if (slot) slot->onDeserialized();
  }
  // The display waits until the slots have finished their own loading step.
  showInput();
  _updateAnimation();
}

void Wonder::destroy() {
  if (isDestroyed()) return;
  Building::destroy();
  if (_blinkTimer) _blinkTimer->cancel();
  _blinkTimer.reset();
  if (_nextLevelWonder) _nextLevelWonder->destroy();
  _nextLevelWonder.reset();
  removeInputDisplay();
}

}  // namespace korvane::colony
