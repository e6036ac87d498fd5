// The program's global operator new: mimalloc's, which also asks for the block the next
// allocation of the same size will take.
//
// mimalloc keeps each size's free blocks on a list threaded through the blocks themselves, so
// taking a block reads the address of the next one out of it. Blocks freed long ago are cold, and
// when a load rebuilds a colony in the memory its teardown freed, every allocation waits for that
// read: the misses of a size come one after the other, a tenth of the load's time. The first word
// of the block just handed out still holds the link, so its target is asked for here and is in
// cache by the next allocation of the size. Where the word holds anything else (a block carved
// from fresh memory, an encoded list), the hint is one wasted prefetch; a prefetch never faults.
#include <mimalloc.h>

#include <cstddef>
#include <new>

namespace {

[[gnu::always_inline]] inline void* withNextBlockAsked(void* block) {
  // For writing: the block is written as soon as it is handed out.
  __builtin_prefetch(*static_cast<void* const*>(block), 1);
  return block;
}

}  // namespace

// Weak, so that a program with an operator new of its own (one that counts allocations) keeps it;
// the array form goes through the plain one, as the standard library's does.
[[gnu::weak]] void* operator new(std::size_t size) { return withNextBlockAsked(mi_new(size)); }
[[gnu::weak]] void* operator new[](std::size_t size) { return ::operator new(size); }
