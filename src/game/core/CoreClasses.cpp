/*
 * Tells the class registry how to make each saved class when a save is read. Most classes need no
 * more than a plain registration; the ledger, the exoskeleton, vehicles and weapons get a factory
 * because they must be set up before their saved state is applied.
 */
#include "game/core/CoreClasses.h"

#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/ProductionBuffer.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/core/items/Weapon.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/Settings.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

namespace {
kelmora::LoggerHandle itemLog("korvane.game.items.Item");

// A vehicle or weapon is made from its record's type, an exoskeleton without one. A type the
// catalogue lacks gives a bare item that the holder's load leaves out.
template <typename T>
kelmora::ObjectPtr itemOfRecordType(const kelmora::Value& record) {
  auto item = std::make_shared<T>();
  const kelmora::Value type = record["type"];
  // The catalogue is asked before initialize, so an unknown type is logged and yields an
  // uninitialised object instead of a null pointer.
  if (type.isString() && Item::record(type.asString()).isTable()) {
    item->initialize(type.asString());
  } else {
    itemLog->error("Can't find item of type:", type);
  }
  return item;
}
}  // namespace

void registerCoreClasses(kelmora::ClassRegistry& registry) {
  registry.add<Player>();
  // The ledger goes through create because its colony statistics need a weak pointer to the
  // finished shared object.
  registry.add<EconomyData>([](const kelmora::Value&) -> kelmora::ObjectPtr { return EconomyData::create(); });
  registry.add<Settings>();
  registry.add<TechTree>();
  registry.add<FriendManager>();
  registry.add<Slot>();
  registry.add<ProductionBuffer>();
  registry.add<Exoskeleton>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    auto exoskeleton = std::make_shared<Exoskeleton>();
    // The type is a constant of the class, so the record is not consulted, but the catalogue entry
    // is still checked before initialize.
    if (Item::record(Exoskeleton::TYPE).isTable()) {
      exoskeleton->initialize();
    } else {
      itemLog->error("Can't find item of type:", Exoskeleton::TYPE);
    }
    return exoskeleton;
  });
  registry.add<Vehicle>(itemOfRecordType<Vehicle>);
  registry.add<Weapon>(itemOfRecordType<Weapon>);
}

}  // namespace korvane
