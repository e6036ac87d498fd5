#include "kelmora/foundation/tools/AddressTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace kelmora {
namespace {

// Addresses as the map objects have them: spread over a block at a fixed stride, so that many
// share their low bits, plus the null address.
const void* address(std::size_t i, std::size_t stride) {
  static std::vector<char> block(1 << 22);
  return i == 0 ? nullptr : block.data() + (i * stride) % block.size();
}

// Each key's count in the table agrees with a standard map after every step.
void expectSame(AddressMap<const void*, std::uint32_t>& table, const std::unordered_map<const void*, std::uint32_t>& model,
                std::size_t keys, std::size_t stride) {
  ASSERT_EQ(table.size(), model.size());
  for (std::size_t k = 0; k < keys; ++k) {
    const void* key = address(k, stride);
    auto expected = model.find(key);
    auto found = table.find(key);
    ASSERT_EQ(found != table.end(), expected != model.end()) << "key " << k;
    if (found) {
      EXPECT_EQ(found->first, key);
      EXPECT_EQ(found->second, expected->second) << "key " << k;
    }
  }
}

// Random counts up and erasures (by key and through find) against a standard map: long runs of
// neighbours, runs that wrap past the array's end and erasures inside them all come up.
TEST(AddressTable, CountsAgreeWithAStandardMapThroughAddsAndErasures) {
  struct Case {
    const char* name;
    std::size_t keys, stride, steps;
    int eraseOneIn;
  };
  const Case cases[] = {
      {"few keys, mostly erased", 12, 64, 4000, 2},
      {"many keys, page stride", 700, 4096, 20000, 3},
      {"many keys, object stride", 3000, 48, 30000, 4},
      {"grows then empties", 2000, 16, 12000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    AddressMap<const void*, std::uint32_t> table;
    std::unordered_map<const void*, std::uint32_t> model;
    for (std::size_t step = 0; step < c.steps; ++step) {
      const void* key = address(random() % c.keys, c.stride);
      if (random() % c.eraseOneIn == 0) {
        if (random() % 2) {
          EXPECT_EQ(table.erase(key), model.erase(key));
        } else if (auto at = table.find(key)) {
          table.erase(at);
          model.erase(key);
        } else {
          EXPECT_EQ(model.count(key), 0u);
        }
      } else {
        ++table[key];
        ++model[key];
      }
      if (step % 997 == 0) expectSame(table, model, c.keys, c.stride);
    }
    expectSame(table, model, c.keys, c.stride);
    // Emptied and filled again: nothing of the first fill is left.
    table.clear();
    EXPECT_TRUE(table.empty());
    expectSame(table, {}, c.keys, c.stride);
    table[address(1, c.stride)] = 5;
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(address(1, c.stride))->second, 5u);
  }
}

TEST(AddressTable, SetAnswersMembershipAndFirstInsertion) {
  AddressSet<const int*> set;
  int a = 0, b = 0;
  EXPECT_EQ(set.count(&a), 0u);
  EXPECT_EQ(set.erase(&a), 0u);
  EXPECT_TRUE(set.insert(&a));
  EXPECT_FALSE(set.insert(&a));
  EXPECT_TRUE(set.insert(nullptr));
  EXPECT_FALSE(set.insert(nullptr));
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.count(&b), 0u);
  EXPECT_EQ(set.count(nullptr), 1u);
  EXPECT_EQ(set.erase(nullptr), 1u);
  EXPECT_EQ(set.count(nullptr), 0u);
  EXPECT_EQ(set.count(&a), 1u);
  // Room made ahead keeps what is held.
  set.reserve(5000);
  EXPECT_EQ(set.count(&a), 1u);
  EXPECT_EQ(set.size(), 1u);
}

}  // namespace
}  // namespace kelmora
