#pragma once
// A small three-component vector. It is a value with identity: it can live on the stack, in a
// member, or shared inside a Value (tables compare it by content, `_::deepcopy` copies it).
// Operators build new vectors; the named in-place operations (add, sub, unm, mul, div, set, zero,
// normalize) change this vector and return it, so calls chain. Modules keep scratch vectors and
// reuse them through set, zero and the in-place operations.
//
// Dividing by 0 leaves the components as they were.

#include <optional>
#include <string>
#include <tuple>

#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class Vector : public Object, public ValueLike {
  KEL_CLASS(Vector, "Vector", Object)
 public:
  double x = 0;
  double y = 0;
  double z = 0;

  Vector() = default;
  explicit Vector(double x) : x(x) {}
  Vector(double x, double y, double z = 0) : x(x), y(y), z(z) {}
  Vector(const Vector& o) : Object(), ValueLike(), x(o.x), y(o.y), z(o.z) {}
  Vector& operator=(const Vector& o) {
    x = o.x;
    y = o.y;
    z = o.z;
    return *this;
  }

  std::tuple<double, double, double> unpack() const { return {x, y, z}; }
  Vector clone() const { return *this; }
  // Each given component replaces the current one; a missing one stays.
  Vector& set(std::optional<double> nx, std::optional<double> ny = {}, std::optional<double> nz = {});
  Vector& zero();
  // set() from a record's `x`, `y`, `z`; missing or non-number keys leave components unchanged.
  Vector& serializeIn(const Value& record);
  // A new record with `x`, `y`, `z`.
  Value serializeOut() const;
  // "class Vector(1, 2.5, 0)".
  std::string toString() const override;

  Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector operator-() const { return {-x, -y, -z}; }
  Vector operator*(double f) const { return {x * f, y * f, z * f}; }
  // By 0: an unchanged copy.
  Vector operator/(double f) const { return f == 0 ? *this : Vector(x / f, y / f, z / f); }
  bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vector& o) const { return !(*this == o); }

  Vector& add(const Vector& o);
  Vector& sub(const Vector& o);
  Vector& unm();
  Vector& mul(double f);
  Vector& div(double f);

  double length() const;
  double lengthSquare() const { return x * x + y * y + z * z; }
  double distance(const Vector& o) const;
  double distanceSquare(const Vector& o) const { return (*this - o).lengthSquare(); }
  // In place, when the length is above 0 (a zero vector stays zero).
  Vector& normalize();
  // With clone true a normalised copy, leaving this vector unchanged; else normalize() in place.
  Vector normalize(bool clone);
  // Component-wise math::lerp(t, this, other): t above 1 counts as 1, below 0 extrapolates.
  Vector lerp(const Vector& o, double t) const;
  double dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
  Vector cross(const Vector& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  // The unit vector (cos, sin, 0) of the angle in degrees.
  static Vector angle(double degrees);

  bool equalsValue(const Value& other) const override;
  Value cloneValue() const override;
};

// Only vector times number is defined.
Vector operator*(double f, const Vector& v) = delete;

}  // namespace kelmora
