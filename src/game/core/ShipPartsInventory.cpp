/*
 * Keeps the player's loose ship parts as one list, checking each part before it goes in and a
 * saved list before it replaces the current one.
 */
#include "game/core/ShipPartsInventory.h"

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.ShipPartsInventory");
}

bool ShipPartsInventory::addShipPart(const Value& id, const Value& level, const Value& quality,
                                     std::optional<std::size_t> position) {
  // Only nil is refused; a level of 0 passes.
  if (id.isNil() || level.isNil() || quality.isNil()) {
    if (kelmora::Switches::debug()) KEL_ASSERT(false, "attempt to give an improperly configured ship part");
    return false;
  }
  Value part = Value::record({{"id", id}, {"level", level}, {"quality", quality}});
  kelmora::Table& list = *_shipParts.asTable();
  // With 3 parts, positions 1 to 4 insert, 4 being the end; 0 or 5 falls through to the append
  // instead of failing.
  if (position && *position >= 1 && *position <= list.length() + 1) {
    list.insert(*position, part);
  } else {
    list.append(part);
  }
  return true;
}

void ShipPartsInventory::deserialize(const Value& data) {
  Value list = data["shipParts"];
  if (list.isNil()) return;
  if (!list.isTable()) {
    log->error("a parts list that is no list is ignored:", list);
    return;
  }
  _shipParts = list;
}

}  // namespace korvane
