/*
 * Builds a debug line in two phases, construction and then configuration, so lines should come
 * from create rather than the constructor. Afterwards worldPos may be called repeatedly to lay the
 * same prop over another segment.
 */
#include "kelmora/map/tools/DebugLine.h"

#include <cmath>

#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora {

Value DebugLine::CONFIG() {
  return Value::record(
      {{"layers", Value::list({Value::record({{"texture", "debug.png"},
                                              {"offset", Value::list({0, 0})},
                                              {"size", Value::list({1, 4})}})})}});
}

DebugLine::DebugLine(platform::gfx::LayerPtr layer, platform::gfx::Color color, double width)
    : GameObject(std::move(layer)), _color(color), _width(width) {}

std::shared_ptr<DebugLine> DebugLine::create(platform::gfx::LayerPtr layer, platform::gfx::Color color, double width) {
  auto line = std::make_shared<DebugLine>(std::move(layer), color, width);
  // Built after construction: the children's tags hold a weak handle to the finished object.
  line->loadConfig("debug_line", CONFIG());
  line->setPriority(PRIORITY);
  line->prop->setColor(1, 1, 1, 0);
  return line;
}

void DebugLine::worldPos(double x1, double y1, double x2, double y2) {
  if (!prop) return;
  // From (0, 0) to (30, 40) the prop sits at (15, 20) with a scale of 50 along the segment.
  prop->setLoc((x1 + x2) / 2, (y1 + y2) / 2);
  prop->setRot(math::angle(x1, y1, x2, y2));
  prop->setScl(std::hypot(x2 - x1, y2 - y1), _width);
  // Replaces the transparent colour set by create, which makes the line appear.
  prop->setColor(_color);
}

}  // namespace kelmora
