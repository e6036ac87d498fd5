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
  const std::type_info* type;
  std::ptrdiff_t part;  // the source part's place in the whole object
  std::ptrdiff_t offset;
  bool found;
};
}  // namespace detail

// dynamic_cast<To*>(from) for polymorphic From and To (constness follows From).
template <typename To, typename From>
auto castOnce(From* from) -> std::conditional_t<std::is_const_v<From>, const To*, To*> {
  using Result = std::conditional_t<std::is_const_v<From>, const To*, To*>;
  using Bytes = std::conditional_t<std::is_const_v<From>, const char*, char*>;
  if (!from) return nullptr;
  // One list per pair of types and thread.
  thread_local std::vector<detail::CastSeen> seen;
  thread_local std::size_t last = 0;
  const std::type_info* type = &typeid(*from);
  Bytes at = reinterpret_cast<Bytes>(from);
  const std::ptrdiff_t part = at - static_cast<Bytes>(dynamic_cast<std::conditional_t<std::is_const_v<From>, const void*, void*>>(from));
  auto answer = [&](const detail::CastSeen& s) -> Result {
    return s.found ? reinterpret_cast<Result>(at + s.offset) : nullptr;
  };
  if (last < seen.size() && seen[last].type == type && seen[last].part == part) return answer(seen[last]);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].type == type && seen[i].part == part) {
      last = i;
      return answer(seen[i]);
    }
  }
  Result to = dynamic_cast<Result>(from);
  seen.push_back({type, part, to ? reinterpret_cast<Bytes>(to) - at : 0, to != nullptr});
  last = seen.size() - 1;
  return to;
}

}  // namespace kelmora
