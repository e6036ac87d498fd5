#pragma once
// dynamic_cast for the casts a load or a save makes thousands of times across the bases of game
// objects (a mixin to the Object base, an Object to its Serializable side), answered without
// walking the class tree on every call.
//
// Where one base sits relative to another depends only on the object's dynamic class and on which
// of its parts of the source type is held, so the distance (or that there is none) is found by
// dynamic_cast the first time such a pair is met and reused after. The answer is always what
// dynamic_cast gives.

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace kelmora {

namespace detail {
struct CastSeen {
  const std::type_info* type = nullptr;  // null: a free slot
  std::ptrdiff_t part = 0;               // the source part's place in the whole object
  std::ptrdiff_t offset = 0;
  bool found = false;
};

// The answers met so far for one pair of types, by dynamic class and source part: an open
// addressed table kept at most half full, so a save that goes through a few dozen classes in
// turn finds each one in a probe or two instead of walking a list of them all.
class CastsSeen {
 public:
  const CastSeen* find(const std::type_info* type, std::ptrdiff_t part) const {
    if (_slots.empty()) return nullptr;
    for (std::size_t i = slotOf(type, part);; i = (i + 1) & (_slots.size() - 1)) {
      const CastSeen& s = _slots[i];
      if (!s.type) return nullptr;
      if (s.type == type && s.part == part) return &s;
    }
  }
  void add(const CastSeen& seen) {
    if (2 * (_count + 1) > _slots.size()) grow();
    place(seen);
    ++_count;
  }

 private:
  std::size_t slotOf(const std::type_info* type, std::ptrdiff_t part) const {
    // type_info objects lie apart by more than their alignment: the low bits say little.
    const std::size_t h = (reinterpret_cast<std::size_t>(type) >> 4) * 0x9E3779B97F4A7C15ull +
                          static_cast<std::size_t>(part);
    return (h ^ (h >> 29)) & (_slots.size() - 1);
  }
  void place(const CastSeen& seen) {
    std::size_t i = slotOf(seen.type, seen.part);
    while (_slots[i].type) i = (i + 1) & (_slots.size() - 1);
    _slots[i] = seen;
  }
  void grow() {
    std::vector<CastSeen> old(_slots.empty() ? 32 : 2 * _slots.size());
    old.swap(_slots);
    for (const CastSeen& s : old) {
      if (s.type) place(s);
    }
  }
  std::vector<CastSeen> _slots;
  std::size_t _count = 0;
};
}  // namespace detail

// dynamic_cast<To*>(from) for polymorphic From and To (constness follows From).
template <typename To, typename From>
auto castOnce(From* from) -> std::conditional_t<std::is_const_v<From>, const To*, To*> {
  using Result = std::conditional_t<std::is_const_v<From>, const To*, To*>;
  using Bytes = std::conditional_t<std::is_const_v<From>, const char*, char*>;
  if (!from) return nullptr;
  // One table per pair of types and thread; the pair met last is asked first.
  thread_local detail::CastsSeen seen;
  thread_local detail::CastSeen last;
  const std::type_info* type = &typeid(*from);
  Bytes at = reinterpret_cast<Bytes>(from);
  const std::ptrdiff_t part = at - static_cast<Bytes>(dynamic_cast<std::conditional_t<std::is_const_v<From>, const void*, void*>>(from));
  auto answer = [&](const detail::CastSeen& s) -> Result {
    return s.found ? reinterpret_cast<Result>(at + s.offset) : nullptr;
  };
  if (last.type == type && last.part == part) return answer(last);
  if (const detail::CastSeen* s = seen.find(type, part)) {
    last = *s;
    return answer(last);
  }
  Result to = dynamic_cast<Result>(from);
  last = {type, part, to ? reinterpret_cast<Bytes>(to) - at : 0, to != nullptr};
  seen.add(last);
  return to;
}

}  // namespace kelmora
