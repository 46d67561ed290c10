#pragma once
// The quaternion layout of mesh animation keys (x, y, z, w: the scalar part
// last, as the mesh files store it) and the VQS record that skeletal
// animation interpolates: translation, rotation, uniform scale.
//
// Blends run from B at t = 0 to A at t = 1 and take the shorter arc.
#include "core/math/Matrix4.h"
#include "core/math/Vector.h"

namespace Thornwick {

struct AnimQuat {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const AnimQuat&, const AnimQuat&) = default;
};

// In place; a quaternion of length exactly 0 stays as it is.
void quatNormalize(AnimQuat& q);

// The rotation matrix for row vectors, the same formula as for `Quaternion`.
Matrix4 quatToMatrix4(const AnimQuat& q);

// out = normalise(t A + (1 - t) B), with B's weight negated when A and B
// point into opposite half-spaces (dot product strictly below 0).
void quatNlerp(AnimQuat& out, const AnimQuat& A, const AnimQuat& B, float t);

struct VQS {
  Vec3 translation;
  AnimQuat rotation;
  float scale = 1.0f;
};

VQS makeVQS(const Vec3& translation, const AnimQuat& rotation);

// Translation blended linearly, rotation by `quatNlerp`, scale geometrically:
// B.scale * (A.scale / B.scale)^t.
void interpolateVQS(const VQS& A, const VQS& B, VQS& out, float t);

}  // namespace Thornwick
