#pragma once
// Turning the basis vectors of a model or of the camera. A rotation applies
// the rows of rotationFromAxisAngle to each vector (column vectors) and
// normalises nothing afterwards, so small errors add up as the scripts turn
// things: that is how the models and the camera have always moved.
#include "core/math/Matrix4.h"

namespace Thornwick {

// Component i of the result is row i of M (its first three elements) dotted
// with v.
inline Vec3 applyRows(const Matrix4& M, const Vec3& v) {
  return {M(0, 0) * v.x + M(0, 1) * v.y + M(0, 2) * v.z, M(1, 0) * v.x + M(1, 1) * v.y + M(1, 2) * v.z,
          M(2, 0) * v.x + M(2, 1) * v.y + M(2, 2) * v.z};
}

// a = M a and b = M b for M the rotation by `angle` about `axis`. A zero axis
// (a model faced straight up by setDirection has zero up and right vectors)
// turns nothing: the axis would be divided by its zero length and every
// vector would become NaN, which then spreads to the draw, the bones and the
// bodies that move along the model's axes.
inline void turnAbout(const Vec3& axis, float angle, Vec3& a, Vec3& b) {
  if (length(axis) == 0.0f) return;
  const Matrix4 M = rotationFromAxisAngle(axis, angle);
  a = applyRows(M, a);
  b = applyRows(M, b);
}

// The same, from given starting vectors: a = M a0, b = M b0.
inline void turnFrom(const Vec3& axis, float angle, const Vec3& a0, const Vec3& b0, Vec3& a, Vec3& b) {
  if (length(axis) == 0.0f) return;
  const Matrix4 M = rotationFromAxisAngle(axis, angle);
  a = applyRows(M, a0);
  b = applyRows(M, b0);
}

// v / |v|, or v unchanged when its length is 0.
inline Vec3 normalisedOrZero(const Vec3& v) {
  const float len = length(v);
  return len == 0.0f ? v : Vec3{v.x / len, v.y / len, v.z / len};
}

}  // namespace Thornwick
