#pragma once
// Casts across the bases of a map object (from a mixin such as MapPlaceable to the Object base or
// to another mixin), answered without a full dynamic_cast on every call.
//
// A placed object is reached through one base and asked for another wherever the map and the
// game order, list or save it, so a colony load makes thousands of such casts, each of which
// walks the class tree. Where one base sits in an object relative to another depends on the
// object's dynamic class alone, so the distance (or that there is no such base) is found by
// dynamic_cast the first time a class is met and reused for every later object of that class.
// The answer is always what dynamic_cast gives.

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace kelmora {

namespace detail {
struct CastSeen {
  const std::type_info* type;
  std::ptrdiff_t offset;
  bool found;
};
}  // namespace detail

// dynamic_cast<To*>(from) for polymorphic From and To (constness follows From).
template <typename To, typename From>
auto mapCast(From* from) -> std::conditional_t<std::is_const_v<From>, const To*, To*> {
  using Result = std::conditional_t<std::is_const_v<From>, const To*, To*>;
  using Bytes = std::conditional_t<std::is_const_v<From>, const char*, char*>;
  if (!from) return nullptr;
  // One list per pair of bases; the game thread is the only one placing objects.
  static std::vector<detail::CastSeen> seen;
  static std::size_t last = 0;
  const std::type_info* type = &typeid(*from);
  auto answer = [&](const detail::CastSeen& s) -> Result {
    return s.found ? reinterpret_cast<Result>(reinterpret_cast<Bytes>(from) + s.offset) : nullptr;
  };
  if (last < seen.size() && seen[last].type == type) return answer(seen[last]);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].type == type) {
      last = i;
      return answer(seen[i]);
    }
  }
  Result to = dynamic_cast<Result>(from);
  const std::ptrdiff_t offset = to ? reinterpret_cast<Bytes>(to) - reinterpret_cast<Bytes>(from) : 0;
  seen.push_back({type, offset, to != nullptr});
  last = seen.size() - 1;
  return to;
}

}  // namespace kelmora
