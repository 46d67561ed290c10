/*
 * Implements the quaternion operations, plus the conversions to angle-axis and to a row-vector
 * rotation matrix. The methods named "script" are thin wrappers over the free conversions.
 */
#include "core/math/Quaternion.h"

#include <cmath>

namespace Thornwick {

void Quaternion::Rotate(float angle, float ax, float ay, float az) {
  // Half angles: pi about (0, 1, 0) gives w = cos(pi/2), nearly 0, and y = 1.
  const float s = std::sin(angle / 2);
  w = std::cos(angle / 2);
  x = ax * s;
  y = ay * s;
  z = az * s;
}

void Quaternion::ScriptRotate(float angle, const Vec3& axis) { Rotate(angle, axis.x, axis.y, axis.z); }

void Quaternion::zeroQuatern() { w = x = y = z = 0; }

void Quaternion::identity() {
  w = 1;
  x = y = z = 0;
}

void Quaternion::normalize() {
  // `norm` is squared, hence the root.
  const float len = std::sqrt(norm());
  if (len == 0.0f) {
    identity();
    return;
  }
  w /= len;
  x /= len;
  y /= len;
  z /= len;
}

Quaternion Quaternion::add(const Quaternion& b) const { return {w + b.w, x + b.x, y + b.y, z + b.z}; }

Quaternion Quaternion::subtract(const Quaternion& b) const { return {w - b.w, x - b.x, y - b.y, z - b.z}; }

Quaternion Quaternion::multiply(const Quaternion& b) const {
  const Quaternion& a = *this;
  // Check: i times j is (0, 1, 0, 0) times (0, 0, 1, 0), which gives (0, 0, 0, 1), that is k.
  return {a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z),
          a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y,
          a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
          a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x};
}

Quaternion Quaternion::scale(float f) const { return {w * f, x * f, y * f, z * f}; }

Quaternion Quaternion::divide(float f) const {
  if (f == 0.0f) return {};
  return {w / f, x / f, y / f, z / f};
}

Quaternion Quaternion::dot(const Quaternion& b) const { return {w * b.w + x * b.x + y * b.y + z * b.z, 0, 0, 0}; }

Quaternion Quaternion::conjugate() const { return {w, -x, -y, -z}; }

float Quaternion::norm() const { return w * w + x * x + y * y + z * z; }

Quaternion Quaternion::inverse() const {
  const float n = norm();
  if (n == 0.0f) return *this;
  // Conjugate over squared length; for a unit quaternion this equals the conjugate.
  return conjugate().divide(n);
}

Vec3 Quaternion::scriptVec3() const { return {x, y, z}; }

Matrix4 Quaternion::scriptMatrix4() const { return quaternionToMatrix4(*this); }

float Quaternion::angleAxis() const { return quaternionToAngleAxis(*this).angle; }

AngleAxis quaternionToAngleAxis(const Quaternion& q) {
  const float s = q.x * q.x + q.y * q.y + q.z * q.z;
  // The negated comparison also sends a NaN sum to the default.
  if (!(s > 1e-10)) return {};
  const float len = std::sqrt(s);
  // Example: w = z = 0.7071 gives s = 0.5, axis (0, 0, 1) and angle 2 acos(0.7071) = pi/2.
  return {2.0f * std::acos(q.w), {q.x / len, q.y / len, q.z / len}};
}

Matrix4 quaternionToMatrix4(const Quaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  Matrix4 R;
  R(0, 0) = 1 - 2 * (y * y + z * z);
  // Same quaternion as above: R(0, 1) = 1 and R(1, 0) = -1, so the row vector (1, 0, 0) becomes
  // (0, 1, 0).
  R(0, 1) = 2 * (x * y + z * w);
  R(0, 2) = 2 * (x * z - y * w);
  R(1, 0) = 2 * (x * y - z * w);
  R(1, 1) = 1 - 2 * (x * x + z * z);
  R(1, 2) = 2 * (y * z + x * w);
  R(2, 0) = 2 * (x * z + y * w);
  R(2, 1) = 2 * (y * z - x * w);
  R(2, 2) = 1 - 2 * (x * x + y * y);
  R(3, 3) = 1;
  return R;
}

}  // namespace Thornwick
