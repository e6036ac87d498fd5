/*
 * Implements the rectangle, colour and matrix arithmetic the rest of the scene graph builds on.
 * These are pure functions: each returns a new value and leaves its operands alone. Bad input
 * gives a defined result: disjoint rectangles meet in an empty one, and malformed colour text
 * gives no colour.
 */
#include "platform/gfx/Math.h"

#include <algorithm>
#include <cctype>

namespace kelmora::platform::gfx {

Rect Rect::intersect(const Rect& o) const {
  Rect r{std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
  // Disjoint spans collapse to zero size rather than a negative one: 0..10 against 20..30 gives
  // 20..10, stored as 20..20.
  if (r.xMax < r.xMin) r.xMax = r.xMin;
  if (r.yMax < r.yMin) r.yMax = r.yMin;
  return r;
}

Rect Rect::normalized() const {
  return {std::min(xMin, xMax), std::min(yMin, yMax), std::max(xMin, xMax), std::max(yMin, yMax)};
}

static int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

std::optional<Color> Color::fromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  float c[4] = {1, 1, 1, 1};
  if (hex.size() == 3 || hex.size() == 4) {
    for (std::size_t i = 0; i < hex.size(); ++i) {
      int v = hexDigit(hex[i]);
      if (v < 0) return std::nullopt;
      // Multiplying by 17 repeats the digit: 8 becomes 136, the same as "88".
      c[i] = static_cast<float>(v * 17) / 255.0f;
    }
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
  } else {
    return std::nullopt;
  }
  return Color{c[0], c[1], c[2], c[3]};
}

Affine Affine::rotation(double degrees) {
  double r = toRadians(degrees);
  double cs = std::cos(r), sn = std::sin(r);
  // Exact quarter turns keep pixel-exact layouts.
  if (std::fabs(cs) < 1e-12) cs = 0;
  if (std::fabs(sn) < 1e-12) sn = 0;
  return {cs, sn, -sn, cs, 0, 0};
}

Affine Affine::inverse() const {
  double det = determinant();
  if (det == 0) return {};
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The new translation is the old one taken back through the inverted linear part, then negated.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

double Affine::rotationDegrees() const { return std::atan2(b, a) * 180.0 / kPi; }

Vec2 Affine::scale() const {
  double sx = std::sqrt(a * a + b * b);
  // The sign of the determinant goes to y, so a mirror in x reads back as scale (1, -1) with a
  // rotation of 180 degrees.
  double sy = determinant() / (sx == 0 ? 1 : sx);
  return {sx, sy};
}

}  // namespace kelmora::platform::gfx
