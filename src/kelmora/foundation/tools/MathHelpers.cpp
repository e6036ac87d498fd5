#include "kelmora/foundation/tools/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Random.h"

namespace kelmora::math {

namespace {
constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kTolerance = 0.000001;
}  // namespace

// ---- Scalars --------------------------------------------------------------------------------

double sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

bool equals(double a, double b) { return std::fabs(a - b) < 1e-08; }

double clamp(double value, double min, double max) { return std::max(std::min(value, max), min); }

double clamp01(double value) { return clamp(value, 0, 1); }

double san(double value) { return std::floor(value * 1000) / 1000; }

double lerp(double t, double min, double max) { return min + std::min(t, 1.0) * (max - min); }

double map(double value, double fromLow, double fromHigh, double toLow, double toHigh) {
  return (value - fromLow) * (toHigh - toLow) / (fromHigh - fromLow) + toLow;
}

bool inBounds(double value, double min, double max) { return min <= value && value <= max; }

double maxDistFromRectBounds(double x, double y, double halfX, double halfY) {
  return std::max(std::max(0.0, std::fabs(x) - halfX), std::max(0.0, std::fabs(y) - halfY));
}

double distance(double a, double b) { return std::fabs(a - b); }

double approach(double value, double target, double step) {
  double s = std::fabs(step);
  if (value < target) return clamp(value + s, value, target);
  if (value > target) return clamp(value - s, target, value);
  return target;
}

double round(double value, double decimals) {
  double m = std::pow(10.0, decimals);
  return std::floor(value * m + 0.5) / m;
}

double roundToDec(double value, double power) {
  double m = std::pow(10.0, power);
  return std::floor(value / m) * m;
}

double randomFloat(double min, double max) { return min + (max - min) * Random::next(); }

bool coinFlip() { return Random::nextInt(1, 2) == 1; }

double mod(double a, double b) { return a - std::floor(a / b) * b; }

// ---- Flags ----------------------------------------------------------------------------------

double bit(double n) { return std::pow(2.0, n - 1); }

bool hasbit(double value, double flag) { return flag <= mod(value, 2 * flag); }

double setbit(double value, double flag) { return hasbit(value, flag) ? value : value + flag; }

double clearbit(double value, double flag) { return hasbit(value, flag) ? value - flag : value; }

// ---- Geometry -------------------------------------------------------------------------------

double angle(double x1, double y1, double x2, double y2) { return std::atan2(y2 - y1, x2 - x1) * kDeg; }

double angleDiff(double a, double b) { return mod(b - a + 180, 360) - 180; }

double wrapAngle(double angle) { return mod(angle + 180, 360) - 180; }

double pointDist(double x1, double y1, double x2, double y2) { return std::sqrt(pointDistSquared(x1, y1, x2, y2)); }

double pointDist3D(double x1, double y1, double z1, double x2, double y2, double z2) {
  double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double pointDistSquared(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  return dx * dx + dy * dy;
}

double dotProduct(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

double circleRadius(double x1, double y1, double x2, double y2, double x3, double y3) {
  double a = pointDist(x1, y1, x2, y2);
  double b = pointDist(x2, y2, x3, y3);
  double c = pointDist(x3, y3, x1, y1);
  return a * b * c / (2 * std::fabs(x1 * y2 + x2 * y3 + x3 * y1 - x1 * y3 - x2 * y1 - x3 * y2));
}

double angle3(double ax, double ay, double bx, double by, double cx, double cy) {
  return (std::atan2(by - ay, bx - ax) - std::atan2(by - cy, bx - cx)) * kDeg;
}

Point rotateAroundPoint(double x, double y, double cx, double cy, double degrees) {
  double s = std::sin(degrees * kRad), c = std::cos(degrees * kRad);
  double dx = x - cx, dy = y - cy;
  return {dx * c - dy * s + cx, dx * s + dy * c + cy};
}

bool isPointInEllipse(double x, double y, double ex, double ey, double rx, double ry) {
  double dx = x - ex, dy = y - ey;
  return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1;
}

Point normal(double x, double y) {
  double len = std::sqrt(x * x + y * y);
  return {x / len, y / len};
}

double directionToDeg(double x, double y) {
  double a = std::atan2(x, y) * kDeg;
  return a < 0 ? a + 360 : a;
}

double flash(double value, double speed) {
  double v = value * speed;
  double f = std::ceil(v) - v;
  return std::fabs(0.5 - f) * 2;
}

std::optional<Point> quad(double a, double b, double c) {
  if (std::fabs(a) < kTolerance) {
    if (std::fabs(b) < kTolerance) {
      if (std::fabs(c) < kTolerance) return Point{0, 0};
      return std::nullopt;
    }
    return Point{-c / b, -c / b};
  }
  double d = b * b - 4 * a * c;
  if (d < 0) return std::nullopt;
  double r = std::sqrt(d);
  return Point{(-b - r) / (2 * a), (-b + r) / (2 * a)};
}

std::optional<Point> intercept(double sx, double sy, double px, double py, double vx, double vy, double s) {
  double tx = px - sx, ty = py - sy;
  auto roots = quad(vx * vx + vy * vy - s * s, 2 * (vx * tx + vy * ty), tx * tx + ty * ty);
  if (!roots) return std::nullopt;
  double t = std::min(roots->first, roots->second);
  if (t < 0) t = std::max(roots->first, roots->second);
  if (t > 0) return Point{px + vx * t, py + vy * t};
  return std::nullopt;
}

std::optional<Point> lineCircleIntercept(double sx, double sy, double ex, double ey, double cx, double cy,
                                         double radius) {
  double dx = ex - sx, dy = ey - sy;
  double fx = sx - cx, fy = sy - cy;
  double a = dx * dx + dy * dy;
  double b = 2 * (fx * dx + fy * dy);
  double c = fx * fx + fy * fy - radius * radius;
  double disc = b * b - 4 * a * c;
  if (disc < 0) return std::nullopt;
  double r = std::sqrt(disc);
  double t1 = (-b - r) / (2 * a);
  double t2 = (-b + r) / (2 * a);
  if ((t1 >= 0 && t1 <= 1) || (t2 >= 0 && t2 <= 1) || (t1 < 0 && t2 > 1)) return Point{t1, t2};
  return std::nullopt;
}

std::optional<Point> pointOnRect(double x, double y, double minX, double minY, double maxX, double maxY,
                                 bool check) {
  if (check && minX <= x && x <= maxX && minY <= y && y <= maxY) return std::nullopt;
  double midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
  double m = (midY - y) / (midX - x);
  if (x <= midX) {
    double yy = m * (minX - x) + y;
    if (minY < yy && yy < maxY) return Point{minX, yy};
  }
  if (x >= midX) {
    double yy = m * (maxX - x) + y;
    if (minY < yy && yy < maxY) return Point{maxX, yy};
  }
  if (y <= midY) {
    double xx = (minY - y) / m + x;
    if (minX < xx && xx < maxX) return Point{xx, minY};
  }
  if (y >= midY) {
    double xx = (maxY - y) / m + x;
    if (minX < xx && xx < maxX) return Point{xx, maxY};
  }
  return std::nullopt;
}

Value reservoirSample(std::size_t n, const Value& table, const Value& result) {
  Value out = result.isTable() ? result : Value::table();
  const Table* t = table.tablePtr();
  if (!t || n == 0) return out;
  Table* o = out.tablePtr();
  std::size_t i = 0;
  t->forEach([&](const Value&, const Value& v) {
    ++i;
    if (i <= n) {
      o->append(v);
    } else if (Random::next() < static_cast<double>(n) / static_cast<double>(i)) {
      o->set(Value(Random::nextInt(1, static_cast<std::int64_t>(n))), v);
    }
  });
  return out;
}

// ---- Easing ---------------------------------------------------------------------------------

namespace easing {

namespace {
constexpr double kPi = std::numbers::pi;

// The second half of an out-in curve is the in curve, the first half the out curve.
template <double (*Out)(double, double, double, double), double (*In)(double, double, double, double)>
double outIn(double t, double b, double c, double d) {
  if (t < d / 2) return Out(t * 2, b, c / 2, d);
  return In(t * 2 - d, b + c / 2, c / 2, d);
}

void elasticShape(double c, double& a, double& p, double& s, double defaultPeriod) {
  if (p == 0) p = defaultPeriod;
  if (a == 0 || a < std::fabs(c)) {
    a = c;
    s = p / 4;
  } else {
    s = p / (2 * kPi) * std::asin(c / a);
  }
}
}  // namespace

double linear(double t, double b, double c, double d) { return c * t / d + b; }

double inQuad(double t, double b, double c, double d) {
  t /= d;
  return c * t * t + b;
}
double outQuad(double t, double b, double c, double d) {
  t /= d;
  return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * t * t + b;
  return -c / 2 * ((t - 1) * (t - 3) - 1) + b;
}
double outInQuad(double t, double b, double c, double d) { return outIn<outQuad, inQuad>(t, b, c, d); }

double inCubic(double t, double b, double c, double d) {
  t /= d;
  return c * t * t * t + b;
}
double outCubic(double t, double b, double c, double d) {
  t = t / d - 1;
  return c * (t * t * t + 1) + b;
}
double inOutCubic(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t + 2) + b;
}
double outInCubic(double t, double b, double c, double d) { return outIn<outCubic, inCubic>(t, b, c, d); }

double inQuart(double t, double b, double c, double d) {
  t /= d;
  return c * t * t * t * t + b;
}
double outQuart(double t, double b, double c, double d) {
  t = t / d - 1;
  return -c * (t * t * t * t - 1) + b;
}
double inOutQuart(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * t * t * t * t + b;
  t -= 2;
  return -c / 2 * (t * t * t * t - 2) + b;
}
double outInQuart(double t, double b, double c, double d) { return outIn<outQuart, inQuart>(t, b, c, d); }

double inQuint(double t, double b, double c, double d) {
  t /= d;
  return c * t * t * t * t * t + b;
}
double outQuint(double t, double b, double c, double d) {
  t = t / d - 1;
  return c * (t * t * t * t * t + 1) + b;
}
double inOutQuint(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * t * t * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t * t * t + 2) + b;
}
double outInQuint(double t, double b, double c, double d) { return outIn<outQuint, inQuint>(t, b, c, d); }

double inSine(double t, double b, double c, double d) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }
double outSine(double t, double b, double c, double d) { return c * std::sin(t / d * (kPi / 2)) + b; }
double inOutSine(double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }
double outInSine(double t, double b, double c, double d) { return outIn<outSine, inSine>(t, b, c, d); }

double inExpo(double t, double b, double c, double d) {
  if (t == 0) return b;
  return c * std::pow(2, 10 * (t / d - 1)) + b;
}
double outExpo(double t, double b, double c, double d) {
  if (t == d) return b + c;
  return c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double inOutExpo(double t, double b, double c, double d) {
  if (t == 0) return b;
  if (t == d) return b + c;
  t = t / d * 2;
  if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
  return c / 2 * (-std::pow(2, -10 * (t - 1)) + 2) + b;
}
double outInExpo(double t, double b, double c, double d) { return outIn<outExpo, inExpo>(t, b, c, d); }

double inCirc(double t, double b, double c, double d) {
  t /= d;
  return -c * (std::sqrt(1 - t * t) - 1) + b;
}
double outCirc(double t, double b, double c, double d) {
  t = t / d - 1;
  return c * std::sqrt(1 - t * t) + b;
}
double inOutCirc(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
  t -= 2;
  return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
}
double outInCirc(double t, double b, double c, double d) { return outIn<outCirc, inCirc>(t, b, c, d); }

double inElastic(double t, double b, double c, double d, double a, double p) {
  if (t == 0) return b;
  t /= d;
  if (t == 1) return b + c;
  double s;
  elasticShape(c, a, p, s, d * 0.3);
  t -= 1;
  return -(a * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double outElastic(double t, double b, double c, double d, double a, double p) {
  if (t == 0) return b;
  t /= d;
  if (t == 1) return b + c;
  double s;
  elasticShape(c, a, p, s, d * 0.3);
  return a * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double inOutElastic(double t, double b, double c, double d, double a, double p) {
  if (t == 0) return b;
  t = t / d * 2;
  if (t == 2) return b + c;
  double s;
  elasticShape(c, a, p, s, d * (0.3 * 1.5));
  t -= 1;
  if (t < 0) return -0.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
  return a * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}
double outInElastic(double t, double b, double c, double d, double a, double p) {
  if (t < d / 2) return outElastic(t * 2, b, c / 2, d, a, p);
  return inElastic(t * 2 - d, b + c / 2, c / 2, d, a, p);
}

double inBack(double t, double b, double c, double d, double s) {
  t /= d;
  return c * t * t * ((s + 1) * t - s) + b;
}
double outBack(double t, double b, double c, double d, double s) {
  t = t / d - 1;
  return c * (t * t * ((s + 1) * t + s) + 1) + b;
}
double inOutBack(double t, double b, double c, double d, double s) {
  s *= 1.525;
  t = t / d * 2;
  if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
  t -= 2;
  return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}
double outInBack(double t, double b, double c, double d, double s) {
  if (t < d / 2) return outBack(t * 2, b, c / 2, d, s);
  return inBack(t * 2 - d, b + c / 2, c / 2, d, s);
}

double outBounce(double t, double b, double c, double d) {
  t /= d;
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + 0.9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + 0.984375) + b;
}
double inBounce(double t, double b, double c, double d) { return c - outBounce(d - t, 0, c, d) + b; }
double inOutBounce(double t, double b, double c, double d) {
  if (t < d / 2) return inBounce(t * 2, 0, c, d) * 0.5 + b;
  return outBounce(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}
double outInBounce(double t, double b, double c, double d) { return outIn<outBounce, inBounce>(t, b, c, d); }

namespace {
template <double (*F)(double, double, double, double, double, double)>
double withDefaults6(double t, double b, double c, double d) {
  return F(t, b, c, d, 0, 0);
}
template <double (*F)(double, double, double, double, double)>
double withDefaults5(double t, double b, double c, double d) {
  return F(t, b, c, d, kBackOvershoot);
}

struct Named {
  std::string_view name;
  Fn fn;
};
constexpr Named kEquations[] = {
    {"linear", linear},
    {"inQuad", inQuad},           {"outQuad", outQuad},           {"inOutQuad", inOutQuad},
    {"outInQuad", outInQuad},     {"inCubic", inCubic},           {"outCubic", outCubic},
    {"inOutCubic", inOutCubic},   {"outInCubic", outInCubic},     {"inQuart", inQuart},
    {"outQuart", outQuart},       {"inOutQuart", inOutQuart},     {"outInQuart", outInQuart},
    {"inQuint", inQuint},         {"outQuint", outQuint},         {"inOutQuint", inOutQuint},
    {"outInQuint", outInQuint},   {"inSine", inSine},             {"outSine", outSine},
    {"inOutSine", inOutSine},     {"outInSine", outInSine},       {"inExpo", inExpo},
    {"outExpo", outExpo},         {"inOutExpo", inOutExpo},       {"outInExpo", outInExpo},
    {"inCirc", inCirc},           {"outCirc", outCirc},           {"inOutCirc", inOutCirc},
    {"outInCirc", outInCirc},
    {"inElastic", withDefaults6<inElastic>},       {"outElastic", withDefaults6<outElastic>},
    {"inOutElastic", withDefaults6<inOutElastic>}, {"outInElastic", withDefaults6<outInElastic>},
    {"inBack", withDefaults5<inBack>},             {"outBack", withDefaults5<outBack>},
    {"inOutBack", withDefaults5<inOutBack>},       {"outInBack", withDefaults5<outInBack>},
    {"inBounce", inBounce},       {"outBounce", outBounce},       {"inOutBounce", inOutBounce},
    {"outInBounce", outInBounce},
};
}  // namespace

Fn byName(std::string_view name) {
  for (const auto& e : kEquations) {
    if (e.name == name) return e.fn;
  }
  return nullptr;
}

}  // namespace easing
}  // namespace kelmora::math
