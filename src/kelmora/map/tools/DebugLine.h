#pragma once
// A coloured line drawn on a map layer between two points, for showing targets and paths while
// debugging. It is a game object of one thin image (1 × 4 units, "debug.png") that worldPos
// stretches over the segment: placed at the midpoint, turned to the segment's direction, scaled
// by its length along and by the width factor across. Until the first worldPos the line is fully
// transparent. Its owner destroys it through GameObject::destroy.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "platform/gfx/Math.h"

namespace kelmora {

class DebugLine : public GameObject {
  KEL_CLASS(DebugLine, "kelmora.tools.DebugLine", GameObject)
 public:
  // The one image layer every line is built from.
  static Value CONFIG();
  static constexpr double PRIORITY = 100000000;

  explicit DebugLine(platform::gfx::LayerPtr layer, platform::gfx::Color color = {1, 1, 1, 1}, double width = 1);
  static std::shared_ptr<DebugLine> create(platform::gfx::LayerPtr layer, platform::gfx::Color color = {1, 1, 1, 1}, double width = 1);

  void worldPos(double x1, double y1, double x2, double y2);

  const platform::gfx::Color& color() const { return _color; }
  double width() const { return _width; }

 private:
  platform::gfx::Color _color;
  double _width;
};

}  // namespace kelmora
