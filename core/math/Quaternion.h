#pragma once
// The engine's quaternion for object, body and camera orientation: stored
// w, x, y, z (the scalar part first), multiplied by the Hamilton product.
// Operations return new values except the few that say "in place". Nothing
// normalises implicitly: `Rotate` uses its axis as given and the matrix is
// built from the components as they stand.
#include "core/math/Matrix4.h"
#include "core/math/Vector.h"

namespace Thornwick {

class Quaternion {
 public:
  float w = 0, x = 0, y = 0, z = 0;

  Quaternion() = default;  // all zero, not the identity
  Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}

  // In place: w = cos(angle/2), (x, y, z) = axis * sin(angle/2).
  void Rotate(float angle, float ax, float ay, float az);
  void ScriptRotate(float angle, const Vec3& axis);
  void zeroQuatern();
  void identity();
  // In place; the zero quaternion becomes the identity.
  void normalize();

  Quaternion add(const Quaternion& b) const;
  Quaternion subtract(const Quaternion& b) const;
  Quaternion multiply(const Quaternion& b) const;  // this * b
  Quaternion scale(float f) const;
  Quaternion divide(float f) const;  // zero when f is exactly 0
  Quaternion dot(const Quaternion& b) const;  // the dot product in w, x = y = z = 0
  Quaternion conjugate() const;
  float norm() const;  // the squared length
  Quaternion inverse() const;  // an unchanged copy when the norm is exactly 0
  Vec3 scriptVec3() const;
  Matrix4 scriptMatrix4() const;
  float angleAxis() const;

  friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

struct AngleAxis {
  float angle = 0;
  Vec3 axis{1, 0, 0};
};

// The rotation's angle and unit axis; angle 0 about (1, 0, 0) when the vector
// part is (nearly) zero.
AngleAxis quaternionToAngleAxis(const Quaternion& q);

// The rotation matrix for row vectors (v' = v M), from q as it stands.
Matrix4 quaternionToMatrix4(const Quaternion& q);

}  // namespace Thornwick
