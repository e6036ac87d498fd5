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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelmora/foundation/tools/AABB.h"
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
    if (_holdList) flushHeld();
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

  // visitRange for a tree of values that is filled once and then asked many times: the same
  // objects in the same order, found through the positions sorted by x (made at the first call
  // after a change) instead of a walk down the levels. Each object met is tested as the walk
  // would test it on its way (the boxes of the nodes above it), so the answers agree exactly.
  // As with visitRange, the visit must not insert into or remove from the tree.
  template <typename Visit>
  void visitRangeSorted(const AABB& range, Visit&& visit) const
    requires KEEPS_POSITIONS
  {
    if (!_position) return;
    if (!_sorted) _sorted = std::make_unique<Sorted>(makeSorted());
    const Box box = Box::of(range);
    const std::vector<SortedEntry>& entries = _sorted->entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), box.loX,
                               [](const SortedEntry& e, double x) { return e.x < x; });
    // Borrowed for this call: a visit may ask the tree again.
    struct Borrowed {
      std::vector<const SortedEntry*>& home;
      std::vector<const SortedEntry*> list;
      explicit Borrowed(std::vector<const SortedEntry*>& h) : home(h), list(std::move(h)) { list.clear(); }
      ~Borrowed() { home = std::move(list); }
    } borrowed(_sorted->met);
    std::vector<const SortedEntry*>& met = borrowed.list;
    for (; it != entries.end() && it->x < box.hiX; ++it) {
      if (!(box.loY <= it->y && it->y < box.hiY)) continue;
      bool reached = true;
      for (std::size_t k = it->pathBegin; k < it->pathEnd && reached; ++k) {
        const QuadTree& node = *_sorted->paths[k];
        reached = node.mayHold(box) && intersects(node._boundary, range);
      }
      if (reached && _sorted->paths[it->pathEnd - 1]->_own.meets(box)) met.push_back(&*it);
    }
    // In the walk's order: a node's own objects, then its quarters'.
    std::sort(met.begin(), met.end(), [](const SortedEntry* a, const SortedEntry* b) { return a->rank < b->rank; });
    for (const SortedEntry* e : met) visit(*e->object);
  }

  // Takes the object out of the node that holds it; false when none does. While removals are
  // held it only notes the object and answers true.
  bool remove(const T& object) {
    if (!_position) return false;
    if constexpr (!KEEPS_POSITIONS) {
      if (_holdList) {
        _holdList->push_back(std::to_address(object));
        return true;
      }
    }
    return removeAt(object, _position(object));
  }

  // Removals held back while a whole set of objects goes at once: remove() notes the object and
  // leaves it where it is, and the next insert, flushHeld() or releaseHeld() drops every noted
  // object in one walk over the nodes. That leaves each node as the removals one by one would
  // have: its other objects in their order, its quarters kept. A query sees the noted objects
  // until then, so flushHeld() goes before one. Only a tree of pointers holds removals.
  // `expected`: how many removals the caller means to note, reserved up front.
  void holdRemovals(std::size_t expected = 0)
    requires(!KEEPS_POSITIONS)
  {
    if (!_holdList) _holdList = std::make_unique<std::vector<const void*>>();
    _holdList->reserve(expected);
  }
  void releaseHeld() {
    flushHeld();
    _holdList.reset();
  }
  bool holdsRemovals() const { return _holdList != nullptr; }
  // Every object out of every node at once (held removals too), the nodes kept as removals one
  // by one would leave them.
  void clearObjects() {
    if (_holdList) _holdList->clear();
    clearNodes();
  }
  // Every object out and the quarters dropped: the tree as it was made, so that what is inserted
  // next lands where it would in a new tree. A hold stays as it was. The dropped nodes are kept
  // empty (with their lists' room) for the splits of the next filling: a colony torn down and
  // loaded again makes its nodes and their lists once, not at every load.
  void reset() {
    if (_holdList) _holdList->clear();
    dropSorted();
    _objects.clear();
    _positions.clear();
    _held = {};
    _own = {};
    // The objects go in the order dropping the quarters would free them in.
    if (_northWest) {
      spareChild(_northWest);
      spareChild(_northEast);
      spareChild(_southWest);
      spareChild(_southEast);
    }
  }
  // How many emptied nodes wait for the next splits.
  std::size_t spareNodes() const { return _spares.size(); }
  void flushHeld() {
    if constexpr (!KEEPS_POSITIONS) {
      if (!_holdList || _holdList->empty()) return;
      std::vector<const void*>& noted = *_holdList;
      std::sort(noted.begin(), noted.end());
      // Each object with the times it was noted: an object entered twice loses as many entries,
      // the first ones in the walk's order, as that many removals one by one would take.
      std::vector<Noted> gone;
      for (const void* p : noted) {
        if (gone.empty() || gone.back().object != p) {
          gone.push_back({p, 1});
        } else {
          ++gone.back().times;
        }
      }
      noted.clear();
      dropNoted(gone);
    }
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
      node->dropSorted();
      if constexpr (KEEPS_POSITIONS) node->_held.add(p);
      if (node->_objects.size() < node->_nodeCapacity) {
        // A node holds at most its capacity: one allocation for all of them.
        if (node->_objects.empty()) node->_objects.reserve(node->_nodeCapacity);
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
    dropSorted();
    if constexpr (KEEPS_POSITIONS) _held.add(p);
    if (_objects.size() < _nodeCapacity) {
      if (_objects.empty()) _objects.reserve(_nodeCapacity);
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

  bool removeAt(const T& object, const AABB::Pair& p) { return _box.contains(p) && removeInside(object, p); }

  void clearNodes() {
    dropSorted();
    _objects.clear();
    _positions.clear();
    if (_northWest) {
      for (QuadTree* child : children()) child->clearNodes();
    }
  }

  struct Noted {
    const void* object;
    std::size_t times;
  };
  // This node and those below it, in the walk's order, lose the objects in `gone` (sorted by
  // object), each as many times as it is noted; the others keep their order.
  void dropNoted(std::vector<Noted>& gone) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      const void* p = std::to_address(_objects[i]);
      auto it = std::lower_bound(gone.begin(), gone.end(), p, [](const Noted& n, const void* q) { return n.object < q; });
      if (it != gone.end() && it->object == p && it->times > 0) {
        --it->times;
        continue;
      }
      if (kept != i) _objects[kept] = std::move(_objects[i]);
      ++kept;
    }
    _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(kept), _objects.end());
    if (_northWest) {
      for (QuadTree* child : children()) child->dropNoted(gone);
    }
  }

  // removeAt once the node's box holds the point: a quarter that does not is passed over
  // without a call.
  bool removeInside(const T& object, const AABB::Pair& p) {
    dropSorted();
    const std::size_t count = _objects.size();
    const T* const objects = _objects.data();
    for (std::size_t i = 0; i < count; ++i) {
      if (objects[i] == object) {
        _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(i));
        if constexpr (KEEPS_POSITIONS) _positions.erase(_positions.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    if (!_northWest) return false;
    for (QuadTree* child : children()) {
      if (child->_box.contains(p) && child->removeInside(object, p)) return true;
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

  // Empties `child` and everything below it into the root's spares (`this` is its parent, or
  // the root), freeing their objects in the order destroying the child would: its quarters last
  // to first, each before the node's own objects.
  void spareChild(std::unique_ptr<QuadTree>& child) {
    QuadTree& node = *child;
    if (node._northWest) {
      node.spareChild(node._southEast);
      node.spareChild(node._southWest);
      node.spareChild(node._northEast);
      node.spareChild(node._northWest);
    }
    node._objects.clear();
    node._positions.clear();
    node._held = {};
    node._own = {};
    node._sorted.reset();
    std::vector<std::unique_ptr<QuadTree>>& spares = rootSpares();
    node._root = nullptr;
    spares.push_back(std::move(child));
  }
  std::vector<std::unique_ptr<QuadTree>>& rootSpares() { return _root ? _root->_spares : _spares; }

  void subdivide() {
    double x = _boundary.center[0], y = _boundary.center[1];
    double w = _boundary.halfDimension[0] / 2, h = _boundary.halfDimension[1] / 2;
    QuadTree* root = _root ? _root : this;
    auto make = [&](double cx, double cy) {
      std::unique_ptr<QuadTree> node;
      if (!root->_spares.empty()) {
        // An emptied node of this tree: the same capacity and position accessor, a new box.
        node = std::move(root->_spares.back());
        root->_spares.pop_back();
        node->_boundary.update({cx, cy}, {w, h});
        node->_box = Box::of(node->_boundary);
      } else {
        node = std::make_unique<QuadTree>(AABB({cx, cy}, {w, h}), _nodeCapacity, _position);
      }
      node->_root = root;
      return node;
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

  // visitRangeSorted's index: every object with its position, its place in the walk's order and
  // the nodes from this one down to the one holding it (a range of `paths`), sorted by x.
  struct SortedEntry {
    double x, y;
    std::size_t rank;
    const T* object;
    std::size_t pathBegin, pathEnd;
  };
  struct Sorted {
    std::vector<SortedEntry> entries;
    std::vector<const QuadTree*> paths;
    std::vector<const SortedEntry*> met;  // a call's finds, kept for the next call's room
  };
  Sorted makeSorted() const {
    Sorted sorted;
    std::vector<const QuadTree*> path;
    std::size_t rank = 0;
    auto walk = [&](auto& self, const QuadTree& node) -> void {
      path.push_back(&node);
      if (!node._objects.empty()) {
        const std::size_t begin = sorted.paths.size();
        sorted.paths.insert(sorted.paths.end(), path.begin(), path.end());
        for (std::size_t i = 0; i < node._objects.size(); ++i) {
          const AABB::Pair& p = node._positions[i];
          sorted.entries.push_back({p[0], p[1], rank++, &node._objects[i], begin, sorted.paths.size()});
        }
      }
      if (node._northWest) {
        self(self, *node._northWest);
        self(self, *node._northEast);
        self(self, *node._southWest);
        self(self, *node._southEast);
      }
      path.pop_back();
    };
    walk(walk, *this);
    // A position the tree took lies in its box, so it is a number; the order is total.
    std::stable_sort(sorted.entries.begin(), sorted.entries.end(),
                     [](const SortedEntry& a, const SortedEntry& b) { return a.x < b.x; });
    return sorted;
  }
  mutable std::unique_ptr<Sorted> _sorted;  // on the node asked; dropped by every change at or below it
  // Only a tree of values makes one.
  void dropSorted() {
    if constexpr (KEEPS_POSITIONS) {
      if (_sorted) _sorted.reset();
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
  std::unique_ptr<std::vector<const void*>> _holdList;  // the root's, while removals are held
  QuadTree* _root = nullptr;                            // a quarter's tree; null at the root
  std::vector<std::unique_ptr<QuadTree>> _spares;       // the root's emptied nodes
};

}  // namespace kelmora
