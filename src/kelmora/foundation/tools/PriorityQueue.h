#pragma once
// A lazily sorted queue: pushes only mark the order stale, and the first read that needs the order
// (pop, peek, getData) sorts once, so many pushes between two reads cost one sort.
//
// Only push marks the order stale: when the key of an element already queued changes, the order
// follows after the next push. Elements that the ordering does not tell apart keep their push
// order.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace kelmora {

template <typename T>
class PriorityQueue : public Object {
  KEL_CLASS(PriorityQueue, "kelmora.tools.PriorityQueue", Object)
 public:
  // cmp(a, b) is true when a comes before b; the default puts the smallest first.
  using Compare = std::function<bool(const T& a, const T& b)>;

  explicit PriorityQueue(Compare cmp = {}) : _cmp(cmp ? std::move(cmp) : Compare(std::less<T>())) {}

  void push(T value) {
    _data.push_back(std::move(value));
    _dirtyOrder = true;
  }

  // Removes and gives the first element; nothing when empty.
  std::optional<T> pop() {
    sort();
    if (_data.empty()) return std::nullopt;
    T first = std::move(_data.front());
    _data.erase(_data.begin());
    return first;
  }

  // Drops every element equal to the value; the others keep their order.
  void remove(const T& value) {
    std::vector<T> kept;
    kept.reserve(_data.size());
    for (auto& v : _data) {
      if (!(v == value)) kept.push_back(std::move(v));
    }
    _data = std::move(kept);
  }

  // The first element, not removed; nothing when empty.
  std::optional<T> peek() {
    sort();
    if (_data.empty()) return std::nullopt;
    return _data.front();
  }
  // A new array of the first n elements (fewer when the queue is shorter).
  std::vector<T> peek(std::size_t n) {
    sort();
    return std::vector<T>(_data.begin(), _data.begin() + static_cast<std::ptrdiff_t>(std::min(n, _data.size())));
  }

  std::size_t getSize() const { return _data.size(); }
  bool isEmpty() const { return _data.empty(); }

  // The element array itself, in order.
  std::vector<T>& getData() {
    sort();
    return _data;
  }

 private:
  void sort() {
    if (!_dirtyOrder) return;
    std::stable_sort(_data.begin(), _data.end(), _cmp);
    _dirtyOrder = false;
  }

  Compare _cmp;
  std::vector<T> _data;
  bool _dirtyOrder = false;
};

}  // namespace kelmora
