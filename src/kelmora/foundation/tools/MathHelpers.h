#pragma once
// Numeric helpers called as `math::clamp`, `math::round`, `math::angle` ... beside the standard
// functions, plus the Penner easing equations as `math::easing::outQuad(t, b, c, d)`.
//
// Pure functions on doubles. Angles are in degrees unless a helper says otherwise. Random draws
// come from the shared source (platform/core/Random.h), which no helper here seeds.
//
// Flag sets are non-negative whole numbers handled by arithmetic on doubles, never on 32-bit
// words, so they stay exact up to 2^32 - 1 with the top bits set (tile ids carry flip flags in
// bits 32 and 31).

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/Value.h"

namespace kelmora::math {

using Point = std::pair<double, double>;

// ---- Scalars --------------------------------------------------------------------------------

// 1 above 0, -1 below, else 0.
double sign(double x);
// abs(a - b) < 1e-08.
bool equals(double a, double b);
// min(value, max), then max(that, min): with min > max the result is min.
double clamp(double value, double min, double max);
double clamp01(double value);
// Floored to three decimals (towards minus infinity).
double san(double value);
// min + t (max - min), with t above 1 counting as 1; a t below 0 extrapolates.
double lerp(double t, double min, double max);
// The value carried from one range to another, not limited to the target range.
double map(double value, double fromLow, double fromHigh, double toLow, double toHigh);
// min <= value <= max.
bool inBounds(double value, double min, double max);
// How far (x, y) lies outside the origin-centred rectangle of the half sizes; 0 inside.
double maxDistFromRectBounds(double x, double y, double halfX, double halfY);
double distance(double a, double b);
// value moved towards target by abs(step), never past it.
double approach(double value, double target, double step);
// floor(value 10^d + 0.5) / 10^d: halves go up (-2.5 gives -2); negative d rounds to tens ...
double round(double value, double decimals = 0);
// floor(value / 10^p) 10^p.
double roundToDec(double value, double power = 0);
// min + (max - min) x a random real in [0, 1).
double randomFloat(double min, double max);
bool coinFlip();
// Lua's modulo: a - floor(a / b) b (the result takes the sign of b).
double mod(double a, double b);

// ---- Flags ----------------------------------------------------------------------------------

// 2^(n - 1): the flag of the 1-based bit number n.
double bit(double n);
bool hasbit(double value, double flag);
double setbit(double value, double flag);
double clearbit(double value, double flag);

// ---- Geometry -------------------------------------------------------------------------------

// Direction from point 1 to point 2 in degrees, -180..180, 0 along +x and 90 along +y.
double angle(double x1, double y1, double x2, double y2);
// The signed turn from a to b in [-180, 180); exactly 180 gives -180.
double angleDiff(double a, double b);
// Into [-180, 180); 180 gives -180.
double wrapAngle(double angle);
double pointDist(double x1, double y1, double x2, double y2);
double pointDist3D(double x1, double y1, double z1, double x2, double y2, double z2);
double pointDistSquared(double x1, double y1, double x2, double y2);
double dotProduct(double ax, double ay, double bx, double by);
// Radius of the circle through three points (collinear points divide by zero).
double circleRadius(double x1, double y1, double x2, double y2, double x3, double y3);
// atan2(by - ay, bx - ax) - atan2(by - cy, bx - cx) in degrees, not wrapped.
double angle3(double ax, double ay, double bx, double by, double cx, double cy);
// (x, y) turned counter-clockwise about (cx, cy).
Point rotateAroundPoint(double x, double y, double cx, double cy, double degrees);
// The rim counts as inside.
bool isPointInEllipse(double x, double y, double ex, double ey, double rx, double ry);
// The unit vector; the zero vector gives not-a-number components.
Point normal(double x, double y);
// atan2(x, y) in degrees in [0, 360): the angle from +y towards +x.
double directionToDeg(double x, double y);
// A triangle wave in 0..1.
double flash(double value, double speed);
// The two roots of a t^2 + b t + c = 0 (smaller-sign root first), 0, 0 when every t solves it,
// nothing when none does. Tolerance 0.000001.
std::optional<Point> quad(double a, double b, double c);
// Where a shot of speed s from (sx, sy) meets a target at (px, py) moving with (vx, vy); nothing
// when it never does or the meeting time is not after now.
std::optional<Point> intercept(double sx, double sy, double px, double py, double vx, double vy, double s);
// The segment parameters t1, t2 where the segment from s to e crosses the circle, when it meets
// the circle at all (a segment wholly inside gives t1 < 0 and t2 > 1); nothing otherwise.
std::optional<Point> lineCircleIntercept(double sx, double sy, double ex, double ey, double cx, double cy,
                                         double radius);
// Where the line through (x, y) and the rectangle's centre crosses the border on the point's
// side; nothing when it passes exactly through a corner, or (with check) when the point is inside.
std::optional<Point> pointOnRect(double x, double y, double minX, double minY, double maxX, double maxY,
                                 bool check = false);
// Up to n values drawn uniformly (reservoir sampling) from every entry of the table, appended to
// `result` (which the caller empties) or to a new array.
Value reservoirSample(std::size_t n, const Value& table, const Value& result = {});

// ---- Easing ---------------------------------------------------------------------------------

// The Penner equations: (elapsed time, begin value, total change, duration) -> eased value.
namespace easing {

using Fn = double (*)(double t, double b, double c, double d);

double linear(double t, double b, double c, double d);
double inQuad(double t, double b, double c, double d);
double outQuad(double t, double b, double c, double d);
double inOutQuad(double t, double b, double c, double d);
double outInQuad(double t, double b, double c, double d);
double inCubic(double t, double b, double c, double d);
double outCubic(double t, double b, double c, double d);
double inOutCubic(double t, double b, double c, double d);
double outInCubic(double t, double b, double c, double d);
double inQuart(double t, double b, double c, double d);
double outQuart(double t, double b, double c, double d);
double inOutQuart(double t, double b, double c, double d);
double outInQuart(double t, double b, double c, double d);
double inQuint(double t, double b, double c, double d);
double outQuint(double t, double b, double c, double d);
double inOutQuint(double t, double b, double c, double d);
double outInQuint(double t, double b, double c, double d);
double inSine(double t, double b, double c, double d);
double outSine(double t, double b, double c, double d);
double inOutSine(double t, double b, double c, double d);
double outInSine(double t, double b, double c, double d);
double inExpo(double t, double b, double c, double d);
double outExpo(double t, double b, double c, double d);
double inOutExpo(double t, double b, double c, double d);
double outInExpo(double t, double b, double c, double d);
double inCirc(double t, double b, double c, double d);
double outCirc(double t, double b, double c, double d);
double inOutCirc(double t, double b, double c, double d);
double outInCirc(double t, double b, double c, double d);
// Amplitude a (0: the change) and period p (0: the default share of the duration).
double inElastic(double t, double b, double c, double d, double a = 0, double p = 0);
double outElastic(double t, double b, double c, double d, double a = 0, double p = 0);
double inOutElastic(double t, double b, double c, double d, double a = 0, double p = 0);
double outInElastic(double t, double b, double c, double d, double a = 0, double p = 0);
// Overshoot s.
constexpr double kBackOvershoot = 1.70158;
double inBack(double t, double b, double c, double d, double s = kBackOvershoot);
double outBack(double t, double b, double c, double d, double s = kBackOvershoot);
double inOutBack(double t, double b, double c, double d, double s = kBackOvershoot);
double outInBack(double t, double b, double c, double d, double s = kBackOvershoot);
double inBounce(double t, double b, double c, double d);
double outBounce(double t, double b, double c, double d);
double inOutBounce(double t, double b, double c, double d);
double outInBounce(double t, double b, double c, double d);

// The equation of that name ("linear", "outQuad", ...) with its default extra parameters, or null.
Fn byName(std::string_view name);

}  // namespace easing
}  // namespace kelmora::math
