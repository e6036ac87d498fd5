/*
 * Lays out one StaffBox per worker type in a centred line and passes refresh, priority and
 * visibility on to them. The boxes hold no staff data of their own: refresh hands each one its
 * slot from the shared StaffSlots group, so it has to be called after staff changes for the faces
 * to follow.
 */
#include "game/workers/items/StaffDisplay.h"

#include <algorithm>

#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;

void StaffDisplay::initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                              const StaffSlotsPtr& staffSlots, const Value& staffCfg, std::pair<double, double> offset,
                              bool disabled) {
  _disabled = disabled;
  // Nothing is stored for a disabled display, which is why the other methods test the flag before
  // touching the rows.
  if (disabled) return;
  _layer = layer;
  _owner = owner;
  _staffSlots = staffSlots;
  _staffCfg = staffCfg;
  _offset = offset;
  // The record has no order of its own: rows go by level, the workers' first.
  if (const auto* t = staffCfg.tablePtr()) {
    t->forEach([&](const Value& type, const Value& places) {
      if (type.isString() && places.isNumber()) _types.push_back(type.asString());
    });
  }
  std::stable_sort(_types.begin(), _types.end(), [](const std::string& a, const std::string& b) {
    return StaffSlot::levelOf(a) < StaffSlot::levelOf(b);
  });
  // x is the centre of the first icon, half the row's width left of the offset plus half a place.
  // For 2 and 1 places at offset 0 it is 55 - 110 - 55 = -110, so the icons stand at -110, 0 and
  // 110.
  double x = offset.first + StaffBox::SIZE / 2;
  for (const auto& type : _types) x -= StaffBox::SIZE / 2 * staffCfg[type].asNumber();
  for (const auto& type : _types) {
    const int places = staffCfg[type].asInt(0);
    auto box = std::make_shared<StaffBox>();
    box->initialize(layer, owner, type, places, 0);
    box->setPos(x, offset.second);
    _staffBoxes[type] = box;
    // A type with 0 places gets a box without icons and takes up no width.
    x += StaffBox::SIZE * places;
  }
}

void StaffDisplay::refresh() {
  if (_disabled || isDestroyed() || !_staffSlots) return;
  // A type without a slot in the group yields null, which the box shows as all places empty.
  for (const auto& [type, box] : _staffBoxes) box->setStaff(_staffSlots->getSlotOfType(type));
}

void StaffDisplay::setPriority(double priority) {
  if (_disabled) return;
  for (const auto& [type, box] : _staffBoxes) box->setPriority(priority);
}

void StaffDisplay::setVisible(bool visible) {
  if (_disabled) return;
  for (const auto& [type, box] : _staffBoxes) box->setVisible(visible);
}

void StaffDisplay::onDestroy() {
  if (_disabled) return;
  // Going by _types instead of the map lets a lost row be noticed. The rows are destroyed before
  // the map is cleared, because dropping a pointer alone would not take a box off the layer while
  // something else holds it.
  for (const auto& type : _types) {
    auto it = _staffBoxes.find(type);
    KEL_ASSERT(it != _staffBoxes.end() && it->second, "staff box is missing, find out why!");
    if (it != _staffBoxes.end() && it->second) it->second->destroy();
  }
  _staffBoxes.clear();
}

}  // namespace korvane
