/*
 * Implements a car as an item that itself carries items. initialize fills the limits and the full
 * charge from the type's data, and deserialize then lays the saved charge and cargo over them. On
 * screen the car is one animation prop plus two smoke props: insertProp creates them on the
 * driver, updateDirection moves the smokes, and removeProp lets go of all three.
 */
#include "game/core/items/Vehicle.h"

#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/ItemLooks.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.Vehicle");
constexpr double kDegrees = 3.14159265358979323846 / 180;
// More carried items than any car holds: a damaged record.
constexpr std::size_t kMaxLoadedItems = 1000;
}  // namespace

std::map<double, std::array<std::optional<Vehicle::Offset>, 2>>& Vehicle::ParticleDirectionData() {
  static std::map<double, std::array<std::optional<Offset>, 2>> cache;
  return cache;
}

void Vehicle::initialize(const std::string& type) {
  Item::initialize(type);
  _data = record(type)["data"];
  _maxCharge = _data["max_charge"].asNumber(0);
  _charge = _maxCharge;
  _speedIncrease = _data["speed_increase"].asNumber(0);
  _maxItems = _data["max_items"].asInt(0);
  _chargerType = _data["charger"].asString("");
  _chargeThreshold = _data["charge_threshold"].asNumber(0);
  _animations = _data["animations"];
  _items.clear();
}

// Items with a record of their own are saved whole, so their state survives; for the others the
// type name is enough to make them again.
Value Vehicle::serialize() {
  Value itemTypes = Value::table();
  Value items = Value::table();
  for (const ItemPtr& item : _items) {
    if (item->hasSaveRecord()) {
      items.append(Value(item));
    } else {
      itemTypes.append(item->getType());
    }
  }
  return Value::record({{"type", _type}, {"charge", _charge}, {"itemTypes", itemTypes}, {"items", items}});
}

void Vehicle::deserialize(const Value& data, const Value&) {
  Value charge = data["charge"];
  // Clamping needs _maxCharge, so initialize has to run first: before it the maximum is 0 and any
  // saved charge would become 0. With a maximum of 50, a saved 70 loads as 50 and -3 as 0. A
  // missing or non-finite charge leaves the current one.
  if (charge.isNumber() && std::isfinite(charge.asNumber())) _charge = std::clamp(charge.asNumber(), 0.0, _maxCharge);
  _items.clear();
  const auto* saved = data["items"].tablePtr();
  if (saved && saved->length() > 0) {
    for (const Value& v : saved->arrayPart()) {
      if (auto item = v.as<Item>(); item && !item->getType().empty() && _items.size() < kMaxLoadedItems) _items.push_back(item);
    }
    return;
  }
  if (const auto* types = data["itemTypes"].tablePtr()) {
    ItemFactory factory;
    for (const Value& v : types->arrayPart()) {
      if (_items.size() >= kMaxLoadedItems) break;
      // A type without a data record is logged and skipped, and the rest of the cargo still loads.
      if (v.isString() && record(v.asString()).isTable()) {
        _items.push_back(factory.create(v.asString()));
      } else {
        log->error("Can't find carried item of type:", v);
      }
    }
  }
}

void Vehicle::onDeserialized() {
  if (EconomyData* economy = EconomyData::current()) {
    for (const ItemPtr& item : _items) economy->createdItem(item->getType());
  }
}

void Vehicle::addItem(const ItemPtr& item) {
  if (!item) return;
  // The caller checks for room first: with _maxItems 4, a fourth item passes and a fifth trips the
  // assertion.
  KEL_ASSERT(getItemCount() < _maxItems, "Vehicle " + _type + " is full");
  _items.push_back(item);
}

// Compares pointers, so it removes this very item and not another of the same type; false means
// the car did not carry it.
bool Vehicle::removeItem(const ItemPtr& item) {
  auto it = std::find(_items.begin(), _items.end(), item);
  if (it == _items.end()) return false;
  _items.erase(it);
  return true;
}

void Vehicle::destroyItems() {
  std::vector<ItemPtr> items;
  // The list is emptied before the first destroy, so anything that call sets off sees a car that
  // carries nothing.
  items.swap(_items);
  for (const ItemPtr& item : items) item->destroy();
}

ItemPtr Vehicle::getItem(std::optional<int> index) const {
  const int i = index.value_or(1);
  // With three items, position 2 gives _items[1], while 0 and 4 give null. An empty car gives null
  // for the default position as well.
  if (i < 1 || i > getItemCount()) return nullptr;
  return _items[static_cast<std::size_t>(i - 1)];
}

void Vehicle::useCharge() { _charge = std::max(0.0, _charge - 1); }

kelmora::platform::gfx::PropPtr Vehicle::insertProp(kelmora::GameObject& peep) {
  // A prop that already exists is attached again instead of being built a second time, and its
  // smokes are kept.
  if (_prop) {
    looks::reinsert(peep, _prop);
    return _prop;
  }
  const Value id = peep.getId();
  _prop = peep.createAnimationProp(id,
                                   Value::record({{"frame_animation", _animations},
                                                  {"id", ANIM_CONTROLLER},
                                                  {"size", Value::list({160, 160})},
                                                  {"offset", Value::list({0, 0})}}),
                                   {});
  _particles.clear();
  // The order matters: updateDirection takes index 0 as the left smoke and index 1 as the right.
  for (const char* smokeId : {LEFT_PARTICLE, RIGHT_PARTICLE}) {
    Value particle = Value::record({{"file", "particles/smoke_white/particle/vehicle_particle.pex"},
                                    {"scale", 1},
                                    {"emitterAngle", Value::list({180, 90})}});
    auto prop = peep.createParticleProp(smokeId, Value::record({{"offset", Value::list({0, 0})}, {"particle", particle}}));
    _particles.push_back({prop, looks::childOf(peep, prop)});
  }
  return _prop;
}

void Vehicle::removeProp(kelmora::GameObject& peep) {
  if (!_prop) return;
  for (const Smoke& smoke : _particles) looks::dropParticle(peep, smoke.prop);
  looks::dropAnimation(peep, _prop, ANIM_CONTROLLER);
  _particles.clear();
  // Clearing the prop makes a second call do nothing and the next insertProp build everything
  // anew.
  _prop = nullptr;
}

void Vehicle::updateDirection(double direction) {
  auto& entry = ParticleDirectionData()[direction];
  for (std::size_t i = 0; i < _particles.size() && i < entry.size(); ++i) {
    if (!entry[i]) {
      // The negative PARTICLE_DISTANCE puts the smokes opposite to the computed angle. For
      // direction 0 the left one uses 45 degrees and lands near (-14.1, -14.1), the right one uses
      // 135 degrees and lands near (14.1, -14.1). Each result is computed once per direction and
      // then read from the shared cache.
      const double angle = (direction + (i == 1 ? 135 : 45)) * kDegrees;
      entry[i] = Offset{std::cos(angle) * PARTICLE_DISTANCE, std::sin(angle) * PARTICLE_DISTANCE};
    }
    if (_particles[i].prop) _particles[i].prop->setLoc(entry[i]->first, entry[i]->second);
  }
}

void Vehicle::startParticles() {
  for (const Smoke& smoke : _particles) {
    if (smoke.effect) smoke.effect->start();
  }
}

void Vehicle::stopParticles() {
  for (const Smoke& smoke : _particles) {
    if (smoke.effect) smoke.effect->stopEmission();
  }
}

}  // namespace korvane
