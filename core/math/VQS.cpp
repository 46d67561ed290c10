/*
 * Normalises, converts and blends mesh-animation quaternions, and interpolates VQS keys by pairing
 * a linear translation with `quatNlerp` and a geometric scale.
 */
#include "core/math/VQS.h"

#include <cmath>

#include "core/math/Quaternion.h"

namespace Thornwick {

void quatNormalize(AnimQuat& q) {
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len == 0.0f) return;
  q.x /= len;
  q.y /= len;
  q.z /= len;
  q.w /= len;
}

Matrix4 quatToMatrix4(const AnimQuat& q) { return quaternionToMatrix4(Quaternion(q.w, q.x, q.y, q.z)); }

void quatNlerp(AnimQuat& out, const AnimQuat& A, const AnimQuat& B, float t) {
  const float u = t;
  float v = 1.0f - t;
  // q and -q are the same rotation; flipping v makes the blend take the shorter way.
  if (A.x * B.x + A.y * B.y + A.z * B.z + A.w * B.w < 0.0f) v = -v;
  out = {u * A.x + v * B.x, u * A.y + v * B.y, u * A.z + v * B.z, u * A.w + v * B.w};
  quatNormalize(out);
}

VQS makeVQS(const Vec3& translation, const AnimQuat& rotation) { return {translation, rotation, 1.0f}; }

void interpolateVQS(const VQS& A, const VQS& B, VQS& out, float t) {
  out.translation = t * A.translation + (1.0f - t) * B.translation;
  quatNlerp(out.rotation, A.rotation, B.rotation, t);
  // Example: A.scale 4, B.scale 1 and t = 0.5 give 1 x 4^0.5 = 2.
  out.scale = B.scale * std::pow(A.scale / B.scale, t);
}

}  // namespace Thornwick
