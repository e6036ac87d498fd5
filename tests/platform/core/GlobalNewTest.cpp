#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
// Present only when the program is linked with mimalloc (not in sanitizer builds).
#pragma weak mi_is_in_heap_region
#endif

namespace {

// Blocks of every size class the program uses, freed and taken again in an order that leaves
// their free lists scattered: operator new must hand out mimalloc's own blocks, whole and
// distinct, whatever the first word of a free block holds.
TEST(GlobalNew, ServesDistinctWritableBlocksFromTheHeapAfterScatteredFrees) {
#if __has_include(<mimalloc.h>)
  if (!mi_is_in_heap_region) GTEST_SKIP() << "not linked with mimalloc";
#else
  GTEST_SKIP() << "not linked with mimalloc";
#endif
  const std::size_t sizes[] = {0, 1, 8, 24, 100, 1000, 5000, 70000, 300000};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<char*, bool>> blocks;
    for (int i = 0; i < 100; ++i) {
      for (std::size_t size : sizes) {
        char* block = static_cast<char*>(i % 2 ? ::operator new[](size) : ::operator new(size));
        ASSERT_NE(block, nullptr);
#if __has_include(<mimalloc.h>)
        EXPECT_TRUE(mi_is_in_heap_region(block)) << size;
#endif
        std::memset(block, 0xA5, size);
        blocks.emplace_back(block, i % 2 != 0);
      }
    }
    std::set<char*> distinct;
    for (const auto& [block, array] : blocks) distinct.insert(block);
    EXPECT_EQ(distinct.size(), blocks.size());
    const auto release = [](const std::pair<char*, bool>& block) {
      if (block.second) {
        ::operator delete[](block.first);
      } else {
        ::operator delete(block.first);
      }
    };
    // Every third block first, then the rest: the lists the next round takes from run out of order.
    for (std::size_t i = 0; i < blocks.size(); i += 3) release(blocks[i]);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (i % 3 != 0) release(blocks[i]);
    }
  }
}

}  // namespace
