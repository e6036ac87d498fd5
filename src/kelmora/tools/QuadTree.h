#pragma once
// A point quadtree over axis-aligned boxes: each node holds up to its capacity of objects itself
// and, once full, splits into four quarter boxes (north-west, north-east, south-west, south-east)
// that take the overflow. After a split the node fills its own array again before it hands
// objects down; there is no depth limit.
//
// Objects are placed by their cell position: by default `object->getCellPos()` (an array of two
// numbers, or a Value list of them); another accessor can be given.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelmora/tools/AABB.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class QuadTreeBase : public Object {
  KEL_CLASS(QuadTreeBase, "kelmora.tools.QuadTree", Object)
 public:
  static constexpr std::size_t DEFAULT_NODE_SIZE = 5;
};

template <typename T>
class QuadTree : public QuadTreeBase {
 public:
  using Position = std::function<AABB::Pair(const T& object)>;

  // Objects without getCellPos need `position`; without one nothing can be placed.
  explicit QuadTree(const AABB& boundary, std::size_t capacity = DEFAULT_NODE_SIZE, Position position = {})
      : _nodeCapacity(capacity), _boundary(boundary.center, boundary.halfDimension),
        _position(position ? std::move(position) : defaultPosition()) {}

  // "QuadTree. Bounds: {cx,cy} [hx,hy], num objects: n" (n: the node's own objects).
  std::string toString() const override {
    return "QuadTree. Bounds: " + _boundary.toString() + ", num objects: " + std::to_string(_objects.size());
  }

  // False when the object's cell position lies outside the node's box, or no node below takes it.
  bool insert(const T& object) {
    if (!contains(_boundary, object)) return false;
    if (_objects.size() < _nodeCapacity) {
      _objects.push_back(object);
      return true;
    }
    if (!_northWest) subdivide();
    for (QuadTree* child : children()) {
      if (child->insert(object)) return true;
    }
    return false;
  }

  const AABB& getBoundary() const { return _boundary; }
  const std::vector<T>& getObjects() const { return _objects; }
  // The children in the order north-west, north-east, south-west, south-east; null before a split.
  const QuadTree* getChild(int index) const {
    const std::unique_ptr<QuadTree>* all[] = {&_northWest, &_northEast, &_southWest, &_southEast};
    return index >= 0 && index < 4 ? all[index]->get() : nullptr;
  }

  // Appends every object whose cell position the range contains, this node's first, then its
  // children's in order; returns the result.
  std::vector<T>& queryRange(const AABB& range, std::vector<T>& result) const {
    if (!_boundary.intersectsAABB(range)) return result;
    for (const auto& o : _objects) {
      if (contains(range, o)) result.push_back(o);
    }
    if (_northWest) {
      for (const QuadTree* child : children()) child->queryRange(range, result);
    }
    return result;
  }
  std::vector<T> queryRange(const AABB& range) const {
    std::vector<T> result;
    queryRange(range, result);
    return result;
  }

  // Takes the object out of the node that holds it; false when none does.
  bool remove(const T& object) {
    if (!contains(_boundary, object)) return false;
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      if (_objects[i] == object) {
        _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    if (!_northWest) return false;
    for (QuadTree* child : children()) {
      if (child->remove(object)) return true;
    }
    return false;
  }

  static std::vector<T>& _tableConcat(std::vector<T>& a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

 private:
  std::array<QuadTree*, 4> children() const {
    return {_northWest.get(), _northEast.get(), _southWest.get(), _southEast.get()};
  }

  bool contains(const AABB& box, const T& object) const {
    if (!_position) return false;
    AABB::Pair p = _position(object);
    return box.containsPoint(p[0], p[1]);
  }

  void subdivide() {
    double x = _boundary.center[0], y = _boundary.center[1];
    double w = _boundary.halfDimension[0] / 2, h = _boundary.halfDimension[1] / 2;
    auto make = [&](double cx, double cy) {
      return std::make_unique<QuadTree>(AABB({cx, cy}, {w, h}), _nodeCapacity, _position);
    };
    _northWest = make(x - w, y + h);
    _northEast = make(x + w, y + h);
    _southWest = make(x - w, y - h);
    _southEast = make(x + w, y - h);
    std::vector<T> kept;
    for (const auto& o : _objects) {
      bool placed = false;
      for (QuadTree* child : children()) {
        if (child->insert(o)) {
          placed = true;
          break;
        }
      }
      // Rounding at a box edge could leave a point in no quarter: it stays here.
      if (!placed) kept.push_back(o);
    }
    _objects = std::move(kept);
  }

  static Position defaultPosition() {
    if constexpr (requires(const T& o) { o->getCellPos(); }) {
      return [](const T& o) { return toPair(o->getCellPos()); };
    } else if constexpr (requires(const T& o) { o.getCellPos(); }) {
      return [](const T& o) { return toPair(o.getCellPos()); };
    } else {
      return {};
    }
  }
  template <typename P>
  static AABB::Pair toPair(const P& p) {
    if constexpr (std::is_same_v<std::decay_t<P>, Value>) {
      return {p.get(1).asNumber(), p.get(2).asNumber()};
    } else {
      return {static_cast<double>(p[0]), static_cast<double>(p[1])};
    }
  }

  std::size_t _nodeCapacity;
  AABB _boundary;
  Position _position;
  std::vector<T> _objects;
  std::unique_ptr<QuadTree> _northWest, _northEast, _southWest, _southEast;
};

}  // namespace kelmora
