#pragma once
// Small shared shapes of the cameras' queries.

#include <array>

namespace kelmora {

// A pair of numbers: a bound corner {left or right, top or bottom} or zoom limits {min, max}.
using CameraPair = std::array<double, 2>;

// The listener position that positional sound asks a camera for: the camera's x and y, and a
// height that grows with the zoom ({x, y, z}, the shape the audio service reads).
using Fictional3DPos = std::array<double, 3>;

// What positional sound needs of a camera; both cameras offer it, so the sound side can hold
// either without knowing which.
class PositionalCamera {
 public:
  virtual ~PositionalCamera() = default;
  virtual Fictional3DPos getFictional3DPos() const = 0;
};

// The visible rectangle of a camera, world units, y up.
struct RenderBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

}  // namespace kelmora
