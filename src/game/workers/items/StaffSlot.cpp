/*
 * Adapts the general item slot to hold workers, replacing the item type test with a comparison of
 * levels read from the "peeps" configuration. A worker enters through a reservation that
 * placeContent turns into held content, and leaves through removeContent. The totals and the power
 * use run over the held workers only, not over promised places.
 */
#include "game/workers/items/StaffSlot.h"

#include <algorithm>
#include <vector>

#include "game/core/items/Exoskeleton.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.StaffSlot");

Peep* asPeep(const Slot::Content& content) { return dynamic_cast<Peep*>(content.get()); }
}  // namespace

int StaffSlot::levelOf(const std::string& peepType) {
  return kelmora::config()["peeps"][peepType]["level"].asInt(0);
}

// The walk visits the whole catalogue and keeps the first type with the level. Records without a
// level read as 0, so asking for level 0 can match one of those; the searches in StaffSlots stop
// at 1.
std::string StaffSlot::typeOfLevel(int level) {
  std::string found;
  const Value catalogue = kelmora::config()["peeps"];
  if (const auto* peeps = catalogue.tablePtr()) {
    peeps->forEach([&](const Value& type, const Value& record) {
      if (found.empty() && type.isString() && record["level"].asInt(0) == level) found = type.asString();
    });
  }
  return found;
}

void StaffSlot::initialize(const std::string& contentType) {
  KEL_ASSERT(!contentType.empty(), "A staff slot needs a worker type");
  Slot::initialize(contentType);
  _level = levelOf(contentType);
  log->debug("Created staff slot of type", contentType, "with level:", _level);
}

bool StaffSlot::acceptsContent(const Content& peep) const {
  const Peep* p = asPeep(peep);
  // A slot of level 2 takes workers of level 2 and 3 and refuses level 1; content that is not a
  // worker is refused too.
  return p && p->getLevel() >= _level;
}

void StaffSlot::placeContent(const Content& peep) {
  KEL_ASSERT(acceptsContent(peep), "Staff slot " + _contentType + " got a worker of too low a level");
  KEL_ASSERT(_reservedPlacing > 0, "Placing into staff slot " + _contentType + " without a reservation");
  // One place passes from promised to held, so the number of places in use stays the same and
  // nobody else can claim it in between.
  --_reservedPlacing;
  _content.push_back(peep);
}

// Workers are matched by identity, not by type. The others keep their order, which is also the
// order their faces are shown in.
bool StaffSlot::removeContent(const PeepPtr& peep) {
  auto it = std::find(_content.begin(), _content.end(), peep);
  if (it == _content.end()) return false;
  _content.erase(it);
  return true;
}

std::optional<std::size_t> StaffSlot::findContent(const PeepPtr& peep) const {
  auto it = std::find(_content.begin(), _content.end(), peep);
  if (it == _content.end()) return std::nullopt;
  return static_cast<std::size_t>(it - _content.begin());
}

// This is a sum, not an average: StaffSlots adds the slots' sums and divides by all places of the
// group.
double StaffSlot::getTotalEfficiency() const {
  double total = 0;
  for (const Content& c : _content) {
    if (const Peep* p = asPeep(c)) total += p->getEfficiency();
  }
  return total;
}

bool StaffSlot::useExoskeletonsPower(double deltaTime) {
  // A worker that stops its tasks leaves its workplace, which takes it out of this list: the ones
  // to stop are gathered first (rarely any, so nothing is allocated on most calls).
  std::vector<PeepPtr> emptied;
  for (const Content& c : _content) {
    auto peep = std::dynamic_pointer_cast<Peep>(c);
    if (!peep) continue;
    if (auto exoskeleton = peep->getExoskeleton(); exoskeleton && exoskeleton->usePower(deltaTime)) {
      emptied.push_back(peep);
    }
  }
  // The gathered pointers keep each worker alive while it is stopped, even after it has left
  // _content.
  for (const PeepPtr& peep : emptied) peep->stopTasks(false);
  return !emptied.empty();
}

}  // namespace korvane
