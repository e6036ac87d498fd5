#pragma once
// Sets and counts keyed by an object's address, for the lists of thousands of map objects that a
// colony load fills and a teardown empties: one flat array probed in line, so an entry costs no
// allocation of its own and a look-up reads one or two neighbouring slots. An erase pulls the
// entries behind it back into place, so no marks of erased entries pile up. The null address is
// a key like any other (it is kept beside the array, whose empty slots it marks).
//
// Unlike the standard unordered containers, adding an entry may move the others: iterators and
// references last until the next insertion or erase.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelmora {

template <typename Key, typename Mapped>
class AddressMap {
  static_assert(std::is_pointer_v<Key>, "keyed by address");

 public:
  using value_type = std::pair<Key, Mapped>;
  using iterator = value_type*;

  std::size_t size() const { return _size + (_hasNull ? 1 : 0); }
  bool empty() const { return size() == 0; }

  iterator end() { return nullptr; }
  iterator find(Key key) {
    if (!key) return _hasNull ? &_null : end();
    if (_size == 0) return end();
    value_type& slot = _slots[locate(key)];
    return slot.first ? &slot : end();
  }
  std::size_t count(Key key) const { return const_cast<AddressMap*>(this)->find(key) ? 1 : 0; }

  // The entry of the key, made with a value-initialised Mapped when absent.
  Mapped& operator[](Key key) { return emplace(key).first->second; }
  // The entry of the key and whether it was made now.
  std::pair<iterator, bool> emplace(Key key) {
    if (!key) {
      const bool made = !std::exchange(_hasNull, true);
      if (made) _null.second = Mapped{};
      return {&_null, made};
    }
    if (2 * (_size + 1) > _slots.size()) rehash(2 * (_size + 1));
    value_type& slot = _slots[locate(key)];
    if (slot.first) return {&slot, false};
    slot = {key, Mapped{}};
    ++_size;
    return {&slot, true};
  }

  void erase(iterator at) {
    if (!at) return;
    if (at == &_null) {
      _hasNull = false;
      return;
    }
    // Linear probing: each later entry of the run moves back into the hole unless its own place
    // lies between the hole and where it stands.
    const std::size_t mask = _slots.size() - 1;
    std::size_t hole = static_cast<std::size_t>(at - _slots.data());
    for (std::size_t j = (hole + 1) & mask; _slots[j].first; j = (j + 1) & mask) {
      const std::size_t home = placeOf(_slots[j].first);
      if (((j - home) & mask) >= ((j - hole) & mask)) {
        _slots[hole] = std::move(_slots[j]);
        hole = j;
      }
    }
    _slots[hole] = value_type{};
    --_size;
  }
  std::size_t erase(Key key) {
    iterator at = find(key);
    if (!at) return 0;
    erase(at);
    return 1;
  }

  // Empties the table; its room stays for the next fill.
  void clear() {
    if (_size > 0) {
      for (value_type& slot : _slots) slot = value_type{};
    }
    _size = 0;
    _hasNull = false;
  }
  // Room for n entries without moving them.
  void reserve(std::size_t n) {
    if (2 * n > _slots.size()) rehash(2 * n);
  }

 private:
  std::size_t placeOf(Key key) const {
    // Fibonacci hashing: the product's top bits pick the place, as an address's low bits repeat
    // for objects allocated at a fixed stride.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - _bits));
  }
  // The slot holding the key, or the empty slot where it would go. The table is never full.
  std::size_t locate(Key key) const {
    const std::size_t mask = _slots.size() - 1;
    std::size_t i = placeOf(key);
    while (_slots[i].first && _slots[i].first != key) i = (i + 1) & mask;
    return i;
  }
  void rehash(std::size_t atLeast) {
    int bits = 4;
    while ((std::size_t{1} << bits) < atLeast) ++bits;
    std::vector<value_type> old(std::size_t{1} << bits);
    old.swap(_slots);
    _bits = bits;
    for (value_type& entry : old) {
      if (entry.first) _slots[locate(entry.first)] = std::move(entry);
    }
  }

  std::vector<value_type> _slots;
  int _bits = 0;
  std::size_t _size = 0;  // entries in the array
  value_type _null{};
  bool _hasNull = false;
};

// The set of addresses, on the same table.
template <typename Key>
class AddressSet {
 public:
  std::size_t size() const { return _map.size(); }
  bool empty() const { return _map.empty(); }
  std::size_t count(Key key) const { return _map.count(key); }
  // Whether the key was added now.
  bool insert(Key key) { return _map.emplace(key).second; }
  std::size_t erase(Key key) { return _map.erase(key); }
  void clear() { _map.clear(); }
  void reserve(std::size_t n) { _map.reserve(n); }

 private:
  struct Nothing {};
  AddressMap<Key, Nothing> _map;
};

}  // namespace kelmora
