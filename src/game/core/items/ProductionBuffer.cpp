/*
 * Moves a buffer through IDLE, PRODUCING and READY. tryStartWork checks all inputs, consumes them
 * and starts the run; increaseProgress adds work until the effective duration is reached, then
 * fills _products with new items; getProducedItem hands these out one by one and goes back to IDLE
 * with the last. A saved buffer needs deserialize before loadConfig, or the restored run would be
 * reset. onDeserialized can show the restored progress only once loadConfig has made the display.
 */
#include "game/core/items/ProductionBuffer.h"

#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "game/core/EconomyData.h"
#include "game/core/FtueSpeed.h"
#include "game/core/GameWorld.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/buildings/ProductionBuilding.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.ProductionBuffer");

// Keeps string keys with a positive count: {ore = 2, gas = 0} gives just ore -> 2. Anything but a
// table gives an empty recipe.
ProductionBuffer::Recipe readRecipe(const Value& counts) {
  ProductionBuffer::Recipe recipe;
  if (const auto* t = counts.tablePtr()) {
    t->forEach([&](const Value& k, const Value& v) {
      if (k.isString() && v.asInt(0) > 0) recipe[k.asString()] = v.asInt(0);
    });
  }
  return recipe;
}

// Divides by the factor when it is a positive number; anything else leaves the duration.
double divided(double duration, std::optional<double> factor) {
  return factor && *factor > 0 ? duration / *factor : duration;
}
}  // namespace

std::optional<double> ProductionBuffer::_cheatMultiplier;

kelmora::Logger& ProductionBuffer::logger() { return *log; }

bool ProductionBuffer::loadConfig(int index, const std::shared_ptr<ProductionBuilding>& owner) {
  const Value entry = owner ? owner->getConfig()["buffers"][index] : Value();
  if (!entry.isTable()) {
    log->error("Building", owner ? owner->getId() : Value(), " buffer id:", index, "doesn't exist!");
    return false;
  }
  _owner = owner;
  _index = index;
  _input = readRecipe(entry["input"]);
  _output = readRecipe(entry["output"]);
  _duration = entry["duration"].asNumber(0);
  _inputReplaced = false;
  // The two factors stack: with the debug switch on, a duration of 60, a cheat multiplier of 2 and
  // a switch value of 3 give 60 / 2 / 3 = 10.
  if (kelmora::Switches::debug() || kelmora::Switches::isSet("_CHEATS")) _duration = divided(_duration, _cheatMultiplier);
  if (kelmora::Switches::debug()) {
    if (auto m = kelmora::Switches::value("_PRODUCTION_SPEED_MULTIPLIER")) {
      const Value n = kelmora::toNumber(Value(*m));
      if (n.isNumber()) _duration = divided(_duration, n.asNumber());
    }
  }
  if (!_loaded) {
    _progress = 0;
    _state = IDLE;
    _products.clear();
    _fastMining = true;
  }
  _bufferDisplay = std::make_shared<BufferDisplay>();
  // The recipe is a sorted map, so with several outputs the display gets the first type by name,
  // not the first in the catalogue.
  _bufferDisplay->initialize(owner, _output.empty() ? std::string() : _output.begin()->first);
  return true;
}

// The one body of serialize() and writeSaveRecord: the entries in one order, into a table or
// straight into the save (a colony's production buildings each hold buffers, saved every time).
template <typename Record>
void ProductionBuffer::setBufferRecord(Record& out) {
  out.set("index", _index);
  out.set("state", static_cast<int>(_state));
  out.set("progress", _progress);
  if constexpr (std::is_same_v<Record, kelmora::SaveRecordWriter>) {
    out.setObjectTable("products", _products);
  } else {
    Value products = Value::table();
    for (const auto& [type, slot] : _products) products.set(type, Value(kelmora::ObjectPtr(slot)));
    out.set("products", products);
  }
  out.set("fastMining", _fastMining);
}

Value ProductionBuffer::serialize() {
  Value record = Value::table();
  setBufferRecord(record);
  return record;
}

bool ProductionBuffer::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  // Only an exact ProductionBuffer writes itself here; a derived class answers false with nothing
  // written, as this body knows none of its own fields.
  if (typeid(*this) != typeid(ProductionBuffer)) return false;
  setBufferRecord(out);
  return true;
}

void ProductionBuffer::deserialize(const Value& data, const Value&) {
  _index = data["index"].asInt(0);
  const int state = data["state"].asInt(IDLE);
  // Any number other than PRODUCING or READY, such as 7 or a missing entry, loads as IDLE.
  _state = state == PRODUCING || state == READY ? static_cast<STATES>(state) : IDLE;
  _progress = data["progress"].asNumber(0);
  _fastMining = data["fastMining"].asBool(true);
  _products.clear();
  if (const auto* t = data["products"].tablePtr()) {
    t->forEach([&](const Value& k, const Value& v) {
      if (auto slot = v.as<Slot>(); slot && k.isString()) _products[k.asString()] = slot;
    });
  }
  // A finished run whose products were lost has nothing to hand out.
  if (_state == READY && _products.empty()) _state = IDLE;
  _loaded = true;
}

void ProductionBuffer::onDeserialized() {
  // The waiting products are items of the colony too: each slot reports its own to the economy and
  // restores them.
  for (const auto& [type, slot] : _products) slot->onDeserialized();
  if (_bufferDisplay) {
    _bufferDisplay->setVisible(true);
    _bufferDisplay->setProgress(getProgress());
  }
}

double ProductionBuffer::getDuration() const {
  const EconomyData* economy = EconomyData::current();
  const double multiplier = ftueSpeedMultiplier(economy ? economy->getPopulation() : 0);
  const auto& bonuses = GameWorld::instance().getBonusHelper();
  const double bonus = bonuses ? bonuses->getBonus("production_duration") : 1;
  return _duration * bonus / multiplier;
}

void ProductionBuffer::increaseProgress(double deltaProgress) {
  if (_state != PRODUCING) return;
  // Slow mining shrinks the work fed in rather than stretching the duration: at the default 0.2,
  // 10 seconds count as 2.
  if (!_fastMining) deltaProgress *= kelmora::config()["slow_mining_multiplier"].asNumber(0.2);
  const double duration = getDuration();
  _progress += deltaProgress;
  if (_progress >= duration) {
    finishProduction();
    // Work beyond the end carries over, as startProduction leaves _progress alone: 28 + 5 against
    // a duration of 30 finishes the run and leaves 3 for the next. One call finishes at most one
    // run; fmod drops whole extra durations, so 65 leaves 5. A duration of zero would make fmod
    // return NaN, hence the test.
    _progress = duration > 0 ? std::fmod(_progress, duration) : 0;
  }
  if (_bufferDisplay) _bufferDisplay->setProgress(duration > 0 ? _progress / duration : 0);
}

void ProductionBuffer::finishProduction() {
  KEL_ASSERT(_state == PRODUCING, "finishing a run that is not under way");
  _state = READY;
  if (_bufferDisplay) {
    _bufferDisplay->setVisible(false);
    _bufferDisplay->setProgress(0);
  }
  ItemFactory factory;
  EconomyData* economy = EconomyData::current();
  for (const auto& [type, count] : _output) {
    auto slot = std::make_shared<Slot>();
    slot->initialize(type);
    for (int i = 0; i < count; ++i) {
      // Slot::placeContent asserts a placing reservation, so each item reserves its own place just
      // before it goes in.
      slot->reservePlacing();
      slot->placeContent(factory.create(type));
      if (economy) economy->producedItem(type);
    }
    _products[type] = slot;
  }
}

// Hands out by type name, emptying one product slot before the next: an output of a -> 2, b -> 1
// gives a, a, b, and the third call makes the buffer IDLE. Returns null unless READY.
ItemPtr ProductionBuffer::getProducedItem() {
  if (_state != READY || _products.empty()) return nullptr;
  auto first = _products.begin();
  first->second->reserveTaking();
  auto item = std::dynamic_pointer_cast<Item>(first->second->takeContent());
  if (first->second->isEmpty()) _products.erase(first);
  if (_products.empty()) _state = IDLE;
  return item;
}

bool ProductionBuffer::couldStart(const SlotMap& slotList) {
  for (const auto& [type, count] : _input) {
    auto it = slotList.find(type);
    if (it == slotList.end() || !it->second) {
      auto owner = _owner.lock();
      const auto& versions = GameWorld::instance().getGameVersioningWrapper();
      if (!_inputReplaced && owner && versions && owner->getId().asString("") == FUSION_CELLS_FACTORY) {
        // A factory built under other fusion-cell rules: its slots hold that version's inputs.
        _input = readRecipe(versions->getFusionCellsInput());
        _inputReplaced = true;
        // The loop must end here: the assignment replaced the very map it walks, so type and count
        // no longer refer to live entries. The next call checks the new inputs, and a slot missing
        // then is logged as an error.
        return false;
      }
      log->error("Production building misconfigured! Buffer requires [", type,
                 "] which building doesn't have in input!");
      return false;
    }
    if (it->second->getNumUnreservedContent() < count) return false;
  }
  return true;
}

bool ProductionBuffer::tryStartWork(const SlotMap& slotList) {
  // All inputs are checked before any is taken, so a shortage in a later slot can't cost the items
  // of an earlier one. It also guarantees that the find below meets a slot for each input.
  if (_state != IDLE || !couldStart(slotList)) return false;
  for (const auto& [type, count] : _input) {
    const SlotPtr& slot = slotList.find(type)->second;
    for (int i = 0; i < count; ++i) {
      slot->reserveTaking();
      if (auto item = slot->takeContent()) item->destroy();
    }
  }
  startProduction();
  return true;
}

void ProductionBuffer::startProduction() {
  KEL_ASSERT(_state == IDLE, "starting a run while one is under way");
  _state = PRODUCING;
  if (_fastMining) {
    auto owner = _owner.lock();
    // Asked once per run, and only while the buffer is still fast. After a refusal it stays slow
    // over later runs until refreshFastMining. Without an owner it stays fast.
    _fastMining = !owner || owner->tryMineFast();
  }
  if (_bufferDisplay) _bufferDisplay->setVisible(true);
}

// The finished share of the run, against the current duration: 9 of 36 gives 0.25. A duration of
// zero gives 0 instead of a division by zero.
double ProductionBuffer::getProgress() const {
  const double duration = getDuration();
  return duration > 0 ? _progress / duration : 0;
}

void ProductionBuffer::updateDisplayCount(std::optional<int> count) {
  if (_bufferDisplay) _bufferDisplay->updateCount(count);
}

}  // namespace korvane
