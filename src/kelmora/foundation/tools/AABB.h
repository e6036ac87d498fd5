#pragma once
// An axis-aligned box by centre and half sizes, in cell units. The map engine uses the
// platform's own box; this one serves code that tests cells and circles against a box.

#include <array>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class AABB : public Object {
  KEL_CLASS(AABB, "kelmora.tools.AABB", Object)
 public:
  using Pair = std::array<double, 2>;

  Pair center{0, 0};
  Pair halfDimension{0, 0};

  AABB() = default;
  AABB(Pair c, Pair half) : center(c), halfDimension(half) {}

  void update(Pair c, Pair half) {
    center = c;
    halfDimension = half;
  }
  // "{cx,cy} [hx,hy]".
  std::string toString() const override;

  // centre - half <= position < centre + half on both axes: the low edge is inside, the high
  // edge outside.
  bool containsPoint(double x, double y) const;
  // The same for an object's cell position (an array of two numbers, as getCellPos gives).
  bool containsObject(const Value& cellPos) const;
  template <typename T>
  auto containsObject(const T& object) const -> decltype(object.getCellPos(), bool()) {
    return containsObject(Value(object.getCellPos()));
  }
  // Boxes that only touch intersect.
  bool intersectsAABB(const AABB& other) const;
  // Boxes that only touch do not.
  bool intersectsAABBNoEdges(const AABB& other) const;
  // The nearest point of the box to the centre lies strictly within the radius.
  bool intersectsCircleNoEdges(double cx, double cy, double radius) const;
};

}  // namespace kelmora
