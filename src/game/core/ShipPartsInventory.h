#pragma once
// The player's loose ship parts {id, level, quality}, in the order added. The list is live: the
// ship designer takes a part out when it fits it (the same record then sits in the ship's
// `items`) and appends one when it detaches it. Saved as the plain record {shipParts = list}.

#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ShipPartsInventory : public kelmora::Object {
  KEL_CLASS(ShipPartsInventory, "game.ShipPartsInventory", kelmora::Object)
 public:
  const kelmora::Value& getShipParts() const { return _shipParts; }
  // Inserted at the 1-based position, else appended. A part without id, level or quality is not
  // added (a debug build stops at the assertion); false then.
  bool addShipPart(const kelmora::Value& id, const kelmora::Value& level, const kelmora::Value& quality,
                   std::optional<std::size_t> position = std::nullopt);

  kelmora::Value serialize() const { return kelmora::Value::record({{"shipParts", _shipParts}}); }
  // Takes the record's list; keeps the current one when it has none.
  void deserialize(const kelmora::Value& data);

 private:
  kelmora::Value _shipParts = kelmora::Value::table();
};

}  // namespace korvane
