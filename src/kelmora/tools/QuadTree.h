#pragma once
// A point quadtree over axis-aligned boxes: each node holds up to its capacity of objects itself
// and, once full, splits into four quarter boxes (north-west, north-east, south-west, south-east)
// that take the overflow. After a split the node fills its own array again before it hands
// objects down; there is no depth limit.
//
// Objects are placed by their cell position: by default `object->getCellPos()` (an array of two
// numbers, or a Value list of them); another accessor can be given.
//
// A tree of pointers asks for a position whenever it tests one, as the objects may move. A tree
// of values (the tree holds its own copies, shown only as const) keeps each position from the
// insertion: the position of a value must depend on the value alone.

#include <array>
#include <cmath>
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
  static constexpr bool KEEPS_POSITIONS = !std::is_pointer_v<T> && !requires(const T& o) { o.operator->(); };

  // Objects without getCellPos need `position`; without one nothing can be placed.
  explicit QuadTree(const AABB& boundary, std::size_t capacity = DEFAULT_NODE_SIZE, Position position = {})
      : _nodeCapacity(capacity), _boundary(boundary.center, boundary.halfDimension), _box(Box::of(_boundary)),
        _position(position ? std::move(position) : defaultPosition()) {}

  // "QuadTree. Bounds: {cx,cy} [hx,hy], num objects: n" (n: the node's own objects).
  std::string toString() const override {
    return "QuadTree. Bounds: " + _boundary.toString() + ", num objects: " + std::to_string(_objects.size());
  }

  // False when the object's cell position lies outside the node's box, or no node below takes it.
  bool insert(const T& object) {
    if (!_position) return false;
    const AABB::Pair p = _position(object);
    return _box.contains(p) && insertAt(object, p);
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
    visitRange(range, [&result](const T& o) { result.push_back(o); });
    return result;
  }
  std::vector<T> queryRange(const AABB& range) const {
    std::vector<T> result;
    queryRange(range, result);
    return result;
  }
  // Calls visit(object) for each object queryRange would list, in the same order, without
  // copying them out. The visit must not insert into or remove from the tree.
  template <typename Visit>
  void visitRange(const AABB& range, Visit&& visit) const {
    if (!_position) return;
    const Box box = Box::of(range);
    if (mayHold(box) && intersects(_boundary, range)) visitBox(box, range, visit);
  }

  // Takes the object out of the node that holds it; false when none does.
  bool remove(const T& object) {
    if (!_position) return false;
    return removeAt(object, _position(object));
  }

  static std::vector<T>& _tableConcat(std::vector<T>& a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

 private:
  // A box as its low and high corners, each computed as AABB computes them, so that the tests
  // below answer exactly as AABB::containsPoint and AABB::intersectsAABB do, without a call.
  struct Box {
    double loX, loY, hiX, hiY;
    static Box of(const AABB& b) {
      return {b.center[0] - b.halfDimension[0], b.center[1] - b.halfDimension[1], b.center[0] + b.halfDimension[0],
              b.center[1] + b.halfDimension[1]};
    }
    bool contains(const AABB::Pair& p) const { return loX <= p[0] && p[0] < hiX && loY <= p[1] && p[1] < hiY; }
  };
  static bool intersects(const AABB& a, const AABB& b) {
    return !(std::fabs(a.center[0] - b.center[0]) > a.halfDimension[0] + b.halfDimension[0]) &&
           !(std::fabs(a.center[1] - b.center[1]) > a.halfDimension[1] + b.halfDimension[1]);
  }

  std::array<QuadTree*, 4> children() const {
    return {_northWest.get(), _northEast.get(), _southWest.get(), _southEast.get()};
  }

  // The position is asked once per call from outside and handed down the levels; the caller has
  // found it inside this node's box. The walk goes down the first quarter that holds the point;
  // only a point that rounding leaves in no quarter of some full node takes the search, which
  // walks the same first path again (its steps change nothing twice) and then tries the others.
  bool insertAt(const T& object, const AABB::Pair& p) {
    QuadTree* node = this;
    for (;;) {
      if constexpr (KEEPS_POSITIONS) node->_held.add(p);
      if (node->_objects.size() < node->_nodeCapacity) {
        node->_objects.push_back(object);
        if constexpr (KEEPS_POSITIONS) {
          node->_positions.push_back(p);
          node->_own.add(p);
        }
        return true;
      }
      if (!node->_northWest) node->subdivide();
      QuadTree* next = node->_northWest->_box.contains(p)   ? node->_northWest.get()
                       : node->_northEast->_box.contains(p) ? node->_northEast.get()
                       : node->_southWest->_box.contains(p) ? node->_southWest.get()
                       : node->_southEast->_box.contains(p) ? node->_southEast.get()
                                                            : nullptr;
      if (!next) return searchAt(object, p);
      node = next;
    }
  }

  // insertAt as a search: each quarter that holds the point in turn, until one takes the object.
  bool searchAt(const T& object, const AABB::Pair& p) {
    if constexpr (KEEPS_POSITIONS) _held.add(p);
    if (_objects.size() < _nodeCapacity) {
      _objects.push_back(object);
      if constexpr (KEEPS_POSITIONS) {
        _positions.push_back(p);
        _own.add(p);
      }
      return true;
    }
    if (!_northWest) subdivide();
    for (QuadTree* child : children()) {
      if (child->_box.contains(p) && child->searchAt(object, p)) return true;
    }
    return false;
  }

  bool removeAt(const T& object, const AABB::Pair& p) {
    if (!_box.contains(p)) return false;
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      if (_objects[i] == object) {
        _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(i));
        if constexpr (KEEPS_POSITIONS) _positions.erase(_positions.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    if (!_northWest) return false;
    for (QuadTree* child : children()) {
      if (child->removeAt(object, p)) return true;
    }
    return false;
  }

  // The caller has found that this node's box meets the range: a small range meets one child of
  // four, and the other three are passed over without a call.
  template <typename Visit>
  void visitBox(const Box& box, const AABB& range, Visit& visit) const {
    if (_own.meets(box)) {
      if constexpr (KEEPS_POSITIONS) {
        // A visit leaves the tree as it is, so the lists are read once, not after every visit.
        const AABB::Pair* const positions = _positions.data();
        const T* const objects = _objects.data();
        const std::size_t count = _positions.size();
        for (std::size_t i = 0; i < count; ++i) {
          if (box.contains(positions[i])) visit(objects[i]);
        }
      } else {
        for (std::size_t i = 0; i < _objects.size(); ++i) {
          if (box.contains(positionAt(i))) visit(_objects[i]);
        }
      }
    }
    if (_northWest) {
      auto down = [&](const QuadTree& child) {
        if (child.mayHold(box) && intersects(child._boundary, range)) child.visitBox(box, range, visit);
      };
      down(*_northWest);
      down(*_northEast);
      down(*_southWest);
      down(*_southEast);
    }
  }

  // The corners of a set of positions. Removal leaves them as they were: wider than needed,
  // never narrower. A tree of pointers keeps none, as its objects may move.
  struct Held {
    double loX = HUGE_VAL, loY = HUGE_VAL, hiX = -HUGE_VAL, hiY = -HUGE_VAL;
    void add(const AABB::Pair& p) {
      if (p[0] < loX) loX = p[0];
      if (p[0] > hiX) hiX = p[0];
      if (p[1] < loY) loY = p[1];
      if (p[1] > hiY) hiY = p[1];
    }
    // False only when none of the positions can lie in the box (true for a tree of pointers).
    bool meets(const Box& box) const {
      if constexpr (KEEPS_POSITIONS) {
        return box.loX <= hiX && loX < box.hiX && box.loY <= hiY && loY < box.hiY;
      } else {
        return true;
      }
    }
  };
  // A visit skips a node none of whose positions, nor those below it, can lie in the box; that
  // skips every empty leaf too.
  bool mayHold(const Box& box) const { return _held.meets(box); }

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
    std::vector<AABB::Pair> keptPositions;
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      const T& o = _objects[i];
      const AABB::Pair p = positionAt(i);
      bool placed = false;
      for (QuadTree* child : children()) {
        if (child->_box.contains(p) && child->insertAt(o, p)) {
          placed = true;
          break;
        }
      }
      // Rounding at a box edge could leave a point in no quarter: it stays here.
      if (!placed) {
        kept.push_back(o);
        if constexpr (KEEPS_POSITIONS) keptPositions.push_back(p);
      }
    }
    _objects = std::move(kept);
    _positions = std::move(keptPositions);
    _own = {};
    for (const AABB::Pair& p : _positions) _own.add(p);
  }

  AABB::Pair positionAt(std::size_t i) const {
    if constexpr (KEEPS_POSITIONS) {
      return _positions[i];
    } else {
      return _position(_objects[i]);
    }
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
  Box _box;  // _boundary's corners
  Position _position;
  std::vector<T> _objects;
  std::vector<AABB::Pair> _positions;  // a tree of values: _objects' positions
  Held _held;                          // a tree of values: the positions at and below this node
  Held _own;                           // a tree of values: _positions
  std::unique_ptr<QuadTree> _northWest, _northEast, _southWest, _southEast;
};

}  // namespace kelmora
