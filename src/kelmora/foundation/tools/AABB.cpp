/*
 * Tests points, boxes and circles against a box held as centre and half sizes, working out its
 * edges on each call.
 */
#include "kelmora/foundation/tools/AABB.h"

#include <cmath>

#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora {

std::string AABB::toString() const {
  return "{" + formatNumber(center[0]) + "," + formatNumber(center[1]) + "} [" + formatNumber(halfDimension[0]) +
         "," + formatNumber(halfDimension[1]) + "]";
}

bool AABB::containsPoint(double x, double y) const {
  // Because the high edge is excluded, a point on the border shared by two adjoining boxes belongs
  // to just one of them.
  return center[0] - halfDimension[0] <= x && x < center[0] + halfDimension[0] &&
         center[1] - halfDimension[1] <= y && y < center[1] + halfDimension[1];
}

bool AABB::containsObject(const Value& cellPos) const {
  Value x = cellPos.get(1), y = cellPos.get(2);
  // A position lacking either number counts as outside.
  if (!x.isNumber() || !y.isNumber()) return false;
  return containsPoint(x.asNumber(), y.asNumber());
}

bool AABB::intersectsAABB(const AABB& o) const {
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(center[i] - o.center[i]) > halfDimension[i] + o.halfDimension[i]) return false;
  }
  return true;
}

bool AABB::intersectsAABBNoEdges(const AABB& o) const {
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(center[i] - o.center[i]) >= halfDimension[i] + o.halfDimension[i]) return false;
  }
  return true;
}

bool AABB::intersectsCircleNoEdges(double cx, double cy, double radius) const {
  // Clamping the circle's centre to the box gives the box's nearest point. For a box at 0,0 with
  // halves 1,1 and a circle at 3,0, that is 1,0: radius 2 fails (4 < 4), 2.5 passes.
  double nx = math::clamp(cx, center[0] - halfDimension[0], center[0] + halfDimension[0]);
  double ny = math::clamp(cy, center[1] - halfDimension[1], center[1] + halfDimension[1]);
  return math::pointDistSquared(nx, ny, cx, cy) < radius * radius;
}

}  // namespace kelmora
