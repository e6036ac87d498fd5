// libFuzzer entry of the battle record fuzzer (BattleRecordHarness.h): other players' battle
// records and ship records, decoded the way the defence report and the opponent markers do.
#include <cstddef>
#include <cstdint>

#include "fuzz/BattleRecordHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (korvane::fuzz::useBattleRecordCatalogues(), true);
  (void)ready;
  korvane::fuzz::battleRecordOne(data, size);
  return 0;
}
