#pragma once
// Easing curves for timed actions: each maps elapsed fraction t in [0, 1] to progress, with
// f(0) = 0 and f(1) = 1. A custom curve may be given as a function.

#include <functional>

namespace kelmora::platform::gfx {

enum class Ease {
  Linear,
  EaseIn,        // slow start (cubic)
  EaseOut,       // slow end (cubic)
  SoftEaseIn,    // quadratic
  SoftEaseOut,
  SharpEaseIn,   // quartic
  SharpEaseOut,
  SmoothStep,    // slow start and end (3t² − 2t³)
  SoftSmooth,    // quadratic in, quadratic out
  SharpSmooth,   // quartic in, quartic out
  Flat,          // 0 until the end, then 1
  BackOut,       // overshoots a little, then settles
  ElasticOut,
  BounceOut,
};

using EaseFunction = std::function<double(double)>;

double applyEase(Ease ease, double t);

// A curve: either one of the named ones or a custom function.
struct Curve {
  Ease ease = Ease::Linear;
  EaseFunction custom;
  Curve() = default;
  Curve(Ease e) : ease(e) {}
  Curve(EaseFunction f) : custom(std::move(f)) {}
  double operator()(double t) const { return custom ? custom(t) : applyEase(ease, t); }
};

}  // namespace kelmora::platform::gfx
