// The battle record fuzzer's body over its seed corpus: the everyday build checks that the
// harness compiles and that every seed (well-formed, hostile and broken records and ship
// records) decodes to nothing or to a record that survives its own round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/BattleRecordHarness.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

TEST(BattleRecordCorpus, EverySeedRunsThroughTheHarness) {
  korvane::fuzz::useBattleRecordCatalogues();
  const std::filesystem::path dir = kelmora::test::sourceDir() + "/tests/fuzz/battle_record_corpus";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    korvane::fuzz::battleRecordOne(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
  // The well-formed seed gives its record.
  std::ifstream in(dir / "record.b64", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(PvpBattles::decodeConfig(std::string_view(text).substr(1)).isTable());
  kelmora::config().set("ships", kelmora::Value());
  kelmora::config().set("space_items", kelmora::Value());
  kelmora::config().set("space_qualities", kelmora::Value());
}

}  // namespace
}  // namespace korvane::test
