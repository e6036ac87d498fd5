#pragma once
// The battle record fuzzer's body, also run by a unit test over the seed corpus so the everyday
// build checks that it compiles and works. It reads other players' data the way the game does:
// the first byte chooses the case (even: a stored battle record text through decodeConfig; odd:
// the JSON of an opponent's ship record through the opponent handling's sanitiser), the rest is
// the input. Whatever the bytes, the result is nothing or a record that encodes and decodes again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/space/PvpBattles.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"

namespace korvane::fuzz {

// A small catalogue the records name: a ship with three slots, a station, two parts.
inline void useBattleRecordCatalogues() {
  kelmora::config().set("ships", kelmora::json::decode(R"({
    "scout": {"name": "Scout", "health": 1000, "slots": [[0, 0], [1, 1], [2, 2]]},
    "outpost": {"space_station": true, "health": 500, "slots": []}})"));
  kelmora::config().set("space_items", kelmora::json::decode(R"({
    "laser": {"type": "weapon", "damage": 10}, "plates": {"type": "hull", "health": 300}})"));
  kelmora::config().set("space_qualities", kelmora::json::decode(R"({"common": {}, "rare": {}})"));
}

inline void battleRecordOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    const kelmora::Value record = PvpBattles::decodeConfig(input);
    if (record.isNil()) return;
    if (!record.isTable() || record["ships"].len() != 3) __builtin_trap();
    for (int i = 1; i <= 3; ++i) {
      if (record["ships"][i]["name"].asString().size() > PvpBattles::MAX_NAME_BYTES) __builtin_trap();
    }
    if (PvpBattles::decodeConfig(PvpBattles::encodeConfig(record)).isNil()) __builtin_trap();
  } else {
    const kelmora::Value ship = PvpBattles::sanitizeShip(kelmora::json::decode(input));
    if (!ship.isNil() && !ship.isTable()) __builtin_trap();
  }
}

}  // namespace korvane::fuzz
