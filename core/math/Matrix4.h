#pragma once
// 4x4 float matrices, stored row by row: the element of row r and column c
// lives at index 4r + c. The storage fixes no convention for vectors: the
// quaternion-to-matrix functions build rotations for row vectors (v' = v M,
// the skeletal animation's way), `rotationFromAxisAngle` and `lookAt` build
// matrices for column vectors (v' = M v, translation in elements 3, 7, 11,
// the camera's and the drawables' way). For one unit axis and angle the two
// rotations are each other's transpose. Shaders receive matrices transposed.
#include "core/math/Vector.h"

namespace Thornwick {

struct Matrix4 {
  float m[16] = {};

  float& operator()(int row, int column) { return m[4 * row + column]; }
  float operator()(int row, int column) const { return m[4 * row + column]; }
  static Matrix4 identity();
  friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// out = A x B, the ordinary product in row-major storage. `out` may be A or B.
void matrix4Multiply(Matrix4& out, const Matrix4& A, const Matrix4& B);

// out = the inverse of M (adjugate over determinant). When the determinant
// is exactly 0, out is a copy of M. `out` may be M.
void matrix4Inverse(const Matrix4& M, Matrix4& out);

// The rotation by `angle` radians about `axis`, for column vectors. The axis
// is divided by its length unchecked: a zero axis is the caller's to avoid.
Matrix4 rotationFromAxisAngle(const Vec3& axis, float angle);

// The view matrix of a camera at `eye` looking at `target` (right-handed,
// looking along minus z of its own frame), for column vectors. An axis whose
// length comes out 0 (eye on target, up along the view) is all zero.
Matrix4 lookAt(const Vec3& eye, const Vec3& up, const Vec3& target);

}  // namespace Thornwick
