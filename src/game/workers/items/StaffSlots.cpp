/*
 * Manages all staff places of a building as one StaffSlot per worker type plus a single count of
 * switched-off places for the whole group. Staffing runs through acceptsStaff, reservePlacing and
 * placeStaff in that order, and removeStaff undoes it. Which places are switched off is not
 * stored: it is worked out from the count, highest level first, whenever it is needed. Per-type
 * places are read from the staff record on each call, while the total is summed once in
 * initialize.
 */
#include "game/workers/items/StaffSlots.h"

#include <algorithm>

#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.StaffSlots");
}  // namespace

// Starting over drops all slots and the switched-off count. That count has to be set after this
// call, since setNumDisabledSlots caps it at the total, which is 0 before.
void StaffSlots::initialize(const Value& staff) {
  _staff = staff;
  _slots.clear();
  _totalSlotSize = 0;
  _numDisabledSlots = 0;
  if (const auto* record = _staff.tablePtr()) {
    record->forEach([&](const Value& type, const Value& places) {
      if (!type.isString()) return;
      auto slot = std::make_shared<StaffSlot>();
      slot->initialize(type.asString());
      _slots[type.asString()] = slot;
      _totalSlotSize += places.asInt(0);
    });
  }
}

// With no slots and a total of 0, acceptsStaff refuses everyone and disableOneSlot returns null.
void StaffSlots::initializeWithoutPlaces(const Value& staff) {
  _staff = staff;
  _slots.clear();
  _totalSlotSize = 0;
  _numDisabledSlots = 0;
}

int StaffSlots::getNumPlaces(const std::string& staffType) const { return _staff[staffType].asInt(0); }

StaffSlotPtr StaffSlots::getSlotOfType(const std::string& staffType) const {
  auto it = _slots.find(staffType);
  return it == _slots.end() ? nullptr : it->second;
}

bool StaffSlots::hasOpenPlace(const std::string& type) const {
  StaffSlotPtr slot = getSlotOfType(type);
  // Switched-off places are not considered here; acceptsStaff checks them for the group as a
  // whole.
  return slot && slot->getNumOccupiedSlots() < getNumPlaces(type);
}

// A worker of level 3 tries its own type, then the type of level 2, then that of level 1. Only the
// first step goes by name, the rest by level.
std::string StaffSlots::findPlaceType(const std::string& staffType) const {
  if (hasOpenPlace(staffType)) return staffType;
  for (int level = StaffSlot::levelOf(staffType) - 1; level >= 1; --level) {
    std::string type = StaffSlot::typeOfLevel(level);
    if (!type.empty() && hasOpenPlace(type)) return type;
  }
  return {};
}

bool StaffSlots::acceptsStaff(const std::string& staffType) const {
  // Both tests are needed: with 6 places, 2 switched off and 4 in use, an open place is still
  // found, but 4 is not below 6 - 2 and the worker is refused.
  return !findPlaceType(staffType).empty() && getNumOccupiedSlots() < _totalSlotSize - _numDisabledSlots;
}

// The slot returned may belong to a lower type than the worker's. The caller has to keep it for
// placeStaff, because the reservation sits on that very slot.
StaffSlotPtr StaffSlots::reservePlacing(const std::string& staffType) {
  const std::string type = findPlaceType(staffType);
  KEL_ASSERT(!type.empty(), "No staff place for a worker of type " + staffType);
  if (type.empty()) return nullptr;
  StaffSlotPtr slot = getSlotOfType(type);
  slot->reservePlacing();
  log->debug("Reserving staff slots. asked for", staffType, " returning ", type);
  return slot;
}

void StaffSlots::placeStaff(const StaffSlotPtr& slot, const PeepPtr& staff) {
  KEL_ASSERT(slot && slot->acceptsContent(staff), "A staff slot got a worker it does not accept");
  if (slot) slot->placeContent(staff);
}

bool StaffSlots::removeStaff(const PeepPtr& staff) {
  if (staff) {
    // The worker may fill a place below its own level, so the search goes down from its level
    // until a slot gives it up.
    for (int level = staff->getLevel(); level >= 1; --level) {
      StaffSlotPtr slot = getSlotOfType(StaffSlot::typeOfLevel(level));
      if (slot && slot->removeContent(staff)) return true;
    }
  }
  log->error("Didn't find staff in staff slots!");
  return false;
}

void StaffSlots::setNumDisabledSlots(int num) { _numDisabledSlots = std::min(num, _totalSlotSize); }

double StaffSlots::calculateEfficiency() const {
  double total = 0;
  for (const auto& [type, slot] : _slots) total += slot->getTotalEfficiency();
  // Two workers of efficiency 1 in a group of 4 places give 0.5. The total must not be 0 here.
  return total / _totalSlotSize;
}

double StaffSlots::calculateAvarageHappiness() const {
  const int occupied = getNumOccupiedSlots();
  if (occupied == 0) return 0;
  double total = 0;
  for (const auto& [type, slot] : _slots) {
    for (const auto& content : slot->getContent()) {
      if (const auto* peep = dynamic_cast<const Peep*>(content.get())) total += peep->getHappiness();
    }
  }
  // Held workers at 80 and 60 with a third on its way give 140 / 3, about 46.7.
  return total / occupied;
}

bool StaffSlots::useExoskeletonsPower(double deltaTime) {
  bool emptied = false;
  // The call stands before the || on purpose: the other way round, the first slot that ran empty
  // would keep the remaining slots from spending their power.
  for (const auto& [type, slot] : _slots) emptied = slot->useExoskeletonsPower(deltaTime) || emptied;
  return emptied;
}

template <typename Visit>
void StaffSlots::forEachLevelDown(Visit&& visit) const {
  int highest = 0;
  for (const auto& [type, slot] : _slots) highest = std::max(highest, slot->getLevel());
  // Levels without a type, slot or places are passed over. Types of level 0 are never visited, so
  // getFreeSlotsOfType answers 0 for them.
  for (int level = highest; level >= 1; --level) {
    const std::string type = StaffSlot::typeOfLevel(level);
    StaffSlotPtr slot = getSlotOfType(type);
    const int places = getNumPlaces(type);
    if (slot && places > 0 && visit(type, slot, places)) return;
  }
}

StaffSlotPtr StaffSlots::disableOneSlot() {
  if (_numDisabledSlots >= _totalSlotSize) return nullptr;
  int left = _numDisabledSlots;
  StaffSlotPtr found;
  forEachLevelDown([&](const std::string&, const StaffSlotPtr& slot, int places) {
    // Places are counted here whether or not they are taken. With 1, 2 and 3 places at levels 3, 2
    // and 1 and 2 already off, level 3 uses up one, level 2 has 1 of 2 off, and the next falls in
    // level 2.
    if (std::min(places, left) < places) {
      found = slot;
      return true;
    }
    left -= places;
    return false;
  });
  if (found) ++_numDisabledSlots;
  return found;
}

int StaffSlots::getNumOccupiedSlots() const {
  int occupied = 0;
  for (const auto& [type, slot] : _slots) occupied += slot->getNumOccupiedSlots();
  return occupied;
}

int StaffSlots::getFreeSlotsOfType(const std::string& staffType) const {
  int left = _numDisabledSlots;
  int answer = 0;
  forEachLevelDown([&](const std::string& type, const StaffSlotPtr& slot, int places) {
    int free = places - slot->getNumOccupiedSlots();
    // Only free places absorb the charge; a full level passes it on downwards. With the same 1, 2
    // and 3 places, 2 off and only level 3 filled, level 2 loses both its places and level 1 keeps
    // 3. The test also stops an overfilled level from adding to what is left to charge.
    if (free > 0) {
      const int cut = std::min(free, left);
      free -= cut;
      left -= cut;
    }
    if (type != staffType) return false;
    answer = free;
    return true;
  });
  return answer;
}

}  // namespace korvane
