/*
 * Implements 4x4 matrix operations on row-major storage, all through `operator()(row, column)`:
 * identity, product, cofactor inverse, axis-angle rotation and a look-at view matrix. Each builder
 * starts from a zeroed `Matrix4` and sets only the elements it needs.
 */
#include "core/math/Matrix4.h"

#include <cmath>

namespace Thornwick {

Matrix4 Matrix4::identity() {
  // A default matrix is all zero, so only the four diagonal elements need setting.
  Matrix4 I;
  I.m[0] = I.m[5] = I.m[10] = I.m[15] = 1.0f;
  return I;
}

void matrix4Multiply(Matrix4& out, const Matrix4& A, const Matrix4& B) {
  Matrix4 product;  // built aside so that out may alias an operand
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      // `product(r, c)` is row r of A dotted with column c of B.
      for (int k = 0; k < 4; ++k) sum += A(r, k) * B(k, c);
      product(r, c) = sum;
    }
  out = product;
}

void matrix4Inverse(const Matrix4& M, Matrix4& out) {
  const float* m = M.m;
  // The cofactors are computed from the untouched input before anything is written, which is what
  // lets `out` alias `M`.
  float inv[16];
  // inv[4r + c] is the cofactor of M(c, r), in the classic closed form.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

  // Expanded along row 0 against the cofactors just computed.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Only an exact 0 falls back; a determinant such as 1e-30 is still inverted and scaled.
  if (det == 0.0f) {
    out = M;
    return;
  }
  // One division, then multiplications. For example, diag(2, 2, 2, 1) has det 8 and inv[0] = 2 x 2
  // x 1 = 4, which gives 0.5 on the diagonal.
  const float scale = 1.0f / det;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * scale;
}

Matrix4 rotationFromAxisAngle(const Vec3& axis, float angle) {
  const float len = length(axis);
  const float l = axis.x / len, m = axis.y / len, n = axis.z / len;
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  Matrix4 R;
  // Worked example: axis (0, 0, 1) at pi/2 gives c = 0, s = 1, t = 1, so R(0, 1) = -1 and R(1, 0)
  // = 1, and the column vector (1, 0, 0) maps to (0, 1, 0).
  R(0, 0) = c + t * l * l;
  R(0, 1) = t * l * m - n * s;
  R(0, 2) = t * l * n + m * s;
  R(1, 0) = t * l * m + n * s;
  R(1, 1) = c + t * m * m;
  R(1, 2) = t * m * n - l * s;
  R(2, 0) = t * l * n - m * s;
  R(2, 1) = t * m * n + l * s;
  R(2, 2) = c + t * n * n;
  // The fourth row and column stay zero apart from this 1, so the matrix carries no translation.
  R(3, 3) = 1.0f;
  return R;
}

namespace {
Vec3 normalisedOrZero(const Vec3& v) {
  const float len = length(v);
  return len == 0.0f ? Vec3{} : Vec3{v.x / len, v.y / len, v.z / len};
}
}  // namespace

Matrix4 lookAt(const Vec3& eye, const Vec3& up, const Vec3& target) {
  // z points from the target back to the eye, so the camera looks along minus z.
  const Vec3 z = normalisedOrZero(eye - target);
  const Vec3 x = normalisedOrZero(cross(up, z));
  // y is taken from z and x rather than from `up`, which makes the frame orthogonal even when `up`
  // is tilted.
  const Vec3 y = normalisedOrZero(cross(z, x));
  Matrix4 V;
  const Vec3* axes[3] = {&x, &y, &z};
  for (int r = 0; r < 3; ++r) {
    V(r, 0) = axes[r]->x;
    V(r, 1) = axes[r]->y;
    V(r, 2) = axes[r]->z;
    // Example: eye (0, 0, 5), target at the origin, up (0, 1, 0) gives x = (1, 0, 0), y = (0, 1,
    // 0), z = (0, 0, 1) and V(2, 3) = -5, so the eye maps to the origin.
    V(r, 3) = -dot(*axes[r], eye);
  }
  V(3, 3) = 1.0f;
  return V;
}

}  // namespace Thornwick
