/*
 * Carries out the vector's in-place arithmetic, its lengths and its exchange with Value records.
 * The in-place operations write x, y and z directly and return the same object, while lerp and
 * angle build new vectors. serializeIn goes through set, and normalize through length and div.
 */
#include "kelmora/foundation/tools/Vector.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora {

Vector& Vector::set(std::optional<double> nx, std::optional<double> ny, std::optional<double> nz) {
  if (nx) x = *nx;
  if (ny) y = *ny;
  if (nz) z = *nz;
  return *this;
}

Vector& Vector::zero() {
  x = y = z = 0;
  return *this;
}

Vector& Vector::serializeIn(const Value& record) {
  auto component = [&](const char* key) -> std::optional<double> {
    // An absent optional tells a missing key from a stored 0: {y = 0} sets y to 0 and leaves x and
    // z alone.
    Value v = record.get(key);
    if (v.isNumber()) return v.asNumber();
    return std::nullopt;
  };
  return set(component("x"), component("y"), component("z"));
}

Value Vector::serializeOut() const { return Value::record({{"x", x}, {"y", y}, {"z", z}}); }

std::string Vector::toString() const {
  return getClass().text() + "(" + formatNumber(x) + ", " + formatNumber(y) + ", " + formatNumber(z) + ")";
}

Vector& Vector::add(const Vector& o) {
  x += o.x;
  y += o.y;
  z += o.z;
  return *this;
}

Vector& Vector::sub(const Vector& o) {
  x -= o.x;
  y -= o.y;
  z -= o.z;
  return *this;
}

Vector& Vector::unm() {
  x = -x;
  y = -y;
  z = -z;
  return *this;
}

Vector& Vector::mul(double f) {
  x *= f;
  y *= f;
  z *= f;
  return *this;
}

Vector& Vector::div(double f) {
  if (f == 0) return *this;
  x /= f;
  y /= f;
  z /= f;
  return *this;
}

double Vector::length() const { return std::sqrt(lengthSquare()); }

double Vector::distance(const Vector& o) const { return std::sqrt(distanceSquare(o)); }

Vector& Vector::normalize() {
  double len = length();
  // (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
  if (len > 0) div(len);
  return *this;
}

Vector Vector::normalize(bool clone) {
  if (clone) {
    Vector copy(*this);
    copy.normalize();
    return copy;
  }
  // This vector is changed, but the caller receives a copy of it, so calls chained onto the result
  // no longer reach this vector.
  return normalize();
}

Vector Vector::lerp(const Vector& o, double t) const {
  return {math::lerp(t, x, o.x), math::lerp(t, y, o.y), math::lerp(t, z, o.z)};
}

Vector Vector::angle(double degrees) {
  double r = degrees * std::numbers::pi / 180;
  return {std::cos(r), std::sin(r), 0};
}

bool Vector::equalsValue(const Value& other) const {
  auto v = other.as<Vector>();
  return v && *v == *this;
}

// The copy is a separate object that takes over only x, y and z.
Value Vector::cloneValue() const { return Value(std::make_shared<Vector>(*this)); }

}  // namespace kelmora
