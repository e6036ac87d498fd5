/*
 * Computes the progress of the named easing curves from an elapsed fraction, with the piecewise
 * bounce kept in a helper.
 */
#include "platform/gfx/Easing.h"

#include <algorithm>
#include <cmath>

namespace kelmora::platform::gfx {

namespace {
double bounceOut(double t) {
  // Four parabolas that meet at 1: the first gets there at t = 1 / 2.75, since 7.5625 / 2.75² = 1,
  // and the later ones dip to 0.75, 0.9375 and 0.984375 before returning to 1.
  const double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5 / d; return n * t * t + 0.75; }
  if (t < 2.5 / d) { t -= 2.25 / d; return n * t * t + 0.9375; }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}
}  // namespace

double applyEase(Ease ease, double t) {
  t = std::clamp(t, 0.0, 1.0);
  double u = 1 - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::EaseIn: return t * t * t;
    case Ease::EaseOut: return 1 - u * u * u;
    case Ease::SoftEaseIn: return t * t;
    case Ease::SoftEaseOut: return 1 - u * u;
    case Ease::SharpEaseIn: return t * t * t * t;
    case Ease::SharpEaseOut: return 1 - u * u * u * u;
    case Ease::SmoothStep: return t * t * (3 - 2 * t);
    case Ease::SoftSmooth: return t < 0.5 ? 2 * t * t : 1 - 2 * u * u;
    case Ease::SharpSmooth: return t < 0.5 ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
    case Ease::Flat: return t < 1 ? 0 : 1;
    case Ease::BackOut: {
      const double s = 1.70158;
      double p = t - 1;
      return p * p * ((s + 1) * p + s) + 1;
    }
    case Ease::ElasticOut:
      // At t = 1 the formula below gives about 1.0005, so both ends are returned exactly.
      if (t == 0 || t == 1) return t;
      return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * 3.14159265358979323846 / 3)) + 1;
    case Ease::BounceOut: return bounceOut(t);
  }
  // Reached only by a value that is none of the named curves, which then runs linearly.
  return t;
}

}  // namespace kelmora::platform::gfx
