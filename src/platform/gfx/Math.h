#pragma once
// Small value types of the 2D scene graph: points, rectangles, colours and affine matrices.
// World space is y-up; angles are in degrees.

#include <cmath>
#include <optional>
#include <string_view>

namespace kelmora::platform::gfx {

struct Vec2 {
  double x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

// An axis-aligned rectangle by its extremes.
struct Rect {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double width() const { return xMax - xMin; }
  double height() const { return yMax - yMin; }
  bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
  bool empty() const { return xMax <= xMin || yMax <= yMin; }
  Rect intersect(const Rect& o) const;
  // The rectangle with min and max ordered on each axis.
  Rect normalized() const;
  bool operator==(const Rect&) const = default;
};

// Four components from 0 to 1 (straight, not premultiplied).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  bool operator==(const Color&) const = default;
  // "RRGGBB", "RRGGBBAA", "RGB" or "RGBA", with or without a leading '#'; nothing when malformed.
  static std::optional<Color> fromHex(std::string_view hex);
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotation(double degrees);

  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
  Vec2 apply(Vec2 p) const { return apply(p.x, p.y); }
  double determinant() const { return a * d - b * c; }
  // The inverse; the identity when the matrix is singular.
  Affine inverse() const;
  // Rotation (degrees) and scale read back from the matrix.
  double rotationDegrees() const;
  Vec2 scale() const;
};

constexpr double kPi = 3.14159265358979323846;
inline double toRadians(double deg) { return deg * kPi / 180.0; }

}  // namespace kelmora::platform::gfx
