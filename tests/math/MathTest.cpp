/*
 * Tests the engine's 4x4 matrix, quaternion, animation-quaternion, VQS and constant routines
 * against hand-worked results, against each other, and through products that must give the
 * identity. Matrices are written row by row through fromRows, so each expected value reads as it
 * would on paper, and the helpers compare element by element within a tolerance. Random matrices
 * come from the engine's own generator with a fixed seed, so every run sees the same ones. Several
 * cases pin conventions callers rely on: rotationFromAxisAngle builds matrices for column vectors,
 * while quaternionToMatrix4 builds them for row vectors and gives the transpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/Random.h"
#include "core/math/Constants.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/VQS.h"

using namespace Thornwick;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Absolute tolerance for each component of results near unit scale; the random inverse check
// loosens it to 1e-4 because rounding builds up over sixteen products.
constexpr float kTol = 1e-5f;

// Copies the values into m in order; the multiply test shows m is row-major, so the list reads as
// rows. At most 16 values may be given, and any not given keep what Matrix4's default constructor
// set.
Matrix4 fromRows(std::initializer_list<float> values) {
  Matrix4 M;
  int i = 0;
  for (float v : values) M.m[i++] = v;
  return M;
}

// Swaps rows and columns so that a column-vector rotation can be compared with the row-vector
// matrix built from a quaternion.
Matrix4 transposed(const Matrix4& M) {
  Matrix4 T;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) T(r, c) = M(c, r);
  return T;
}

void expectNear(const Matrix4& actual, const Matrix4& expected, float tol = kTol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tol) << "element " << i;
}

// Compares component by component with no sign handling, so q and -q count as different here.
void expectNear(const AnimQuat& q, AnimQuat e) {
  EXPECT_NEAR(q.x, e.x, kTol);
  EXPECT_NEAR(q.y, e.y, kTol);
  EXPECT_NEAR(q.z, e.z, kTol);
  EXPECT_NEAR(q.w, e.w, kTol);
}

// Maps nextRandom's range onto [-2, 2]: 0 gives -2, kRandMax gives 2, and half of kRandMax gives
// 0.
float randomFloat() { return static_cast<float>(nextRandom()) / kRandMax * 4.0f - 2.0f; }

}  // namespace

// Each element is row times column; for example (0,0) = 1*17 + 2*21 + 3*25 + 4*29 = 250 and (1,0)
// = 5*17 + 6*21 + 7*25 + 8*29 = 618.
TEST(Matrix4, MultiplyIsTheOrdinaryProductInRowMajorStorage) {
  const Matrix4 A = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Matrix4 B = fromRows({17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
  const Matrix4 AB = fromRows(
      {250, 260, 270, 280, 618, 644, 670, 696, 986, 1028, 1070, 1112, 1354, 1412, 1470, 1528});
  Matrix4 out;
  matrix4Multiply(out, A, B);
  EXPECT_EQ(out, AB);
  Matrix4 inPlace = A;  // the result may be written over an operand
  matrix4Multiply(inPlace, inPlace, B);
  EXPECT_EQ(inPlace, AB);
}

TEST(Matrix4, InverseOfKnownIdentitySingularAndRandomMatrices) {
  // Scale (2, 4, 8) then translate (1, 2, 3), for column vectors.
  const Matrix4 M = fromRows({2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1});
  Matrix4 inv;
  matrix4Inverse(M, inv);
  // The inverse scales by 1/2, 1/4 and 1/8 and translates by -t/s: -1/2, -2/4 and -3/8. All of
  // these are powers of two, so exact equality holds.
  EXPECT_EQ(inv, fromRows({0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 0.125f, -0.375f, 0, 0, 0, 1}));

  matrix4Inverse(Matrix4::identity(), inv);
  EXPECT_EQ(inv, Matrix4::identity());

  // Row 1 is twice row 0, so the determinant is 0, and the test expects matrix4Inverse to leave a
  // copy of the input in inv.
  const Matrix4 singular = fromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 0, 1});
  matrix4Inverse(singular, inv);
  EXPECT_EQ(inv, singular);

  // The fixed seed makes the twenty matrices the same on every run, so any failure repeats.
  seedRandom(7);
  for (int n = 0; n < 20; ++n) {
    Matrix4 R;
    for (float& v : R.m) v = randomFloat();
    for (int d = 0; d < 4; ++d) R(d, d) += 5.0f;  // diagonally dominant: invertible
    matrix4Inverse(R, inv);
    Matrix4 product;
    matrix4Multiply(product, R, inv);
    expectNear(product, Matrix4::identity(), 1e-4f);
  }
}

TEST(Matrix4, AxisAngleIsForColumnVectorsAndTransposeOfTheQuaternionMatrix) {
  // A quarter turn about z takes the column vector x to y: column 0 = (0, 1, 0).
  const Matrix4 R = rotationFromAxisAngle({0, 0, 2}, kPi / 2);  // the axis is normalised
  // This is the transpose of the quaternion's matrix checked further down, where the same quarter
  // turn sends row 0 to (0, 1, 0).
  expectNear(R, fromRows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

  // Every axis here has unit length (0.36 + 0.64 = 1 and 0.2304 + 0.36 + 0.4096 = 1), so the check
  // does not depend on how Rotate treats longer axes.
  const Vec3 axes[] = {{1, 0, 0}, {0, 0.6f, 0.8f}, {0.48f, 0.6f, 0.64f}};
  for (const Vec3& axis : axes) {
    for (float angle : {0.3f, -1.2f, 2.5f}) {
      Quaternion q;
      q.Rotate(angle, axis.x, axis.y, axis.z);
      expectNear(quaternionToMatrix4(q), transposed(rotationFromAxisAngle(axis, angle)));
    }
  }
}

// The arguments are eye, up and target. Each row holds a camera axis, and its last column is minus
// that axis dotted with the eye: from (0, 0, 5) the z row gets -5, and from (3, 0, 0) it gets -3.
TEST(Matrix4, LookAtRowsAndDegenerateAxes) {
  expectNear(lookAt({0, 0, 5}, {0, 1, 0}, {0, 0, 0}),
             fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1}));
  // From (3, 0, 0) towards the origin: z = +x, x = up cross z = -z, y = +y.
  expectNear(lookAt({3, 0, 0}, {0, 1, 0}, {0, 0, 0}),
             fromRows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -3, 0, 0, 0, 1}));
  // Eye on the target: every axis is zero.
  EXPECT_EQ(lookAt({1, 2, 3}, {0, 1, 0}, {1, 2, 3}), fromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  // Up along the view: x and y are zero, z stays.
  EXPECT_EQ(lookAt({0, 5, 0}, {0, 1, 0}, {0, 0, 0}), fromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -5, 0, 0, 0, 1}));
}

TEST(Quaternion, HamiltonProductAndRowVectorMatrices) {
  // The constructor order is (w, x, y, z), so these are the unit i, j and k.
  const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
  EXPECT_EQ(i.multiply(j), k);
  EXPECT_EQ(j.multiply(i), k.scale(-1));
  // The w part is 1*5 - 2*6 - 3*7 - 4*8 = -60, and the x part is 1*6 + 2*5 + 3*8 - 4*7 = 12.
  EXPECT_EQ(Quaternion(1, 2, 3, 4).multiply(Quaternion(5, 6, 7, 8)), Quaternion(-60, 12, 30, 24));

  // A quarter turn about z takes the row vector x to y: row 0 = (0, 1, 0).
  Quaternion q;
  q.Rotate(kPi / 2, 0, 0, 1);
  expectNear(quaternionToMatrix4(q), fromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // scriptMatrix4 must give exactly the matrix that quaternionToMatrix4 gives.
  EXPECT_EQ(q.scriptMatrix4(), quaternionToMatrix4(q));

  // For row vectors, q1 q2 applies q2 first: matrix(q1 q2) = matrix(q2) matrix(q1).
  Quaternion q1, q2;
  q1.Rotate(0.7f, 0, 0.6f, 0.8f);
  q2.Rotate(-1.9f, 1, 0, 0);
  Matrix4 product;
  matrix4Multiply(product, quaternionToMatrix4(q2), quaternionToMatrix4(q1));
  expectNear(quaternionToMatrix4(q1.multiply(q2)), product);

  // Not normalised first: (0, 2, 0, 0) gives 1 - 2 * 4 where a unit x gives -1.
  EXPECT_EQ(quaternionToMatrix4(Quaternion(0, 2, 0, 0)).m[5], -7.0f);
}

// Expected values are the plain component sums and products for a = (1,2,3,4) and b =
// (0.5,-1,2,0).
TEST(Quaternion, ArithmeticAndZeroCases) {
  const Quaternion a(1, 2, 3, 4), b(0.5f, -1, 2, 0);
  EXPECT_EQ(a.add(b), Quaternion(1.5f, 1, 5, 4));
  EXPECT_EQ(a.subtract(b), Quaternion(0.5f, 3, 1, 4));
  // dot puts the scalar product into w: 0.5 - 2 + 6 + 0 = 4.5.
  EXPECT_EQ(a.dot(b), Quaternion(4.5f, 0, 0, 0));
  EXPECT_EQ(a.conjugate(), Quaternion(1, -2, -3, -4));
  // norm is the squared length, 1 + 4 + 9 + 16 = 30, with no square root.
  EXPECT_EQ(a.norm(), 30.0f);
  EXPECT_EQ(a.divide(2), Quaternion(0.5f, 1, 1.5f, 2));
  // Dividing by zero gives the zero quaternion, and inverting the zero quaternion gives zero as
  // well; (2,0,0,0) inverts to conjugate over norm, 2/4 = 0.5.
  EXPECT_EQ(a.divide(0), Quaternion());
  EXPECT_EQ(Quaternion(2, 0, 0, 0).inverse(), Quaternion(0.5f, 0, 0, 0));
  EXPECT_EQ(Quaternion().inverse(), Quaternion());
  EXPECT_EQ(a.scriptVec3(), (Vec3{2, 3, 4}));

  Quaternion n(0, 0, 0, 0);
  // A zero quaternion normalises to the identity. AnimQuat does otherwise below, where zero stays
  // zero.
  n.normalize();
  EXPECT_EQ(n, Quaternion(1, 0, 0, 0));
  // The length is 5, so 3 and 4 become 0.6 and 0.8.
  Quaternion m(0, 3, 0, 4);
  m.normalize();
  EXPECT_EQ(m, Quaternion(0, 0.6f, 0, 0.8f));
  m.zeroQuatern();
  EXPECT_EQ(m, Quaternion());
  m.identity();
  EXPECT_EQ(m, Quaternion(1, 0, 0, 0));

  Quaternion r;  // the axis is used as given
  // For a half turn w = cos(pi/2) = 0, and y = 2 * sin(pi/2) = 2 because the length-2 axis is kept
  // as given.
  r.ScriptRotate(kPi, {0, 2, 0});
  EXPECT_NEAR(r.w, 0, kTol);
  EXPECT_NEAR(r.y, 2, kTol);
}

TEST(Quaternion, AngleAxis) {
  AngleAxis none = quaternionToAngleAxis(Quaternion(1, 0, 0, 0));
  EXPECT_EQ(none.angle, 0.0f);
  // With an angle of 0 there is no axis to recover, and the test expects the x axis.
  EXPECT_EQ(none.axis, (Vec3{1, 0, 0}));
  Quaternion q;
  q.Rotate(1.0f, 0, 0, 1);
  AngleAxis aa = quaternionToAngleAxis(q);
  EXPECT_NEAR(aa.angle, 1.0f, kTol);
  EXPECT_NEAR(aa.axis.z, 1.0f, kTol);
  // angleAxis gives only the angle, the same one quaternionToAngleAxis finds.
  EXPECT_NEAR(q.angleAxis(), 1.0f, kTol);
}

// AnimQuat is laid out (x, y, z, w), so {0,0,0.6,0.8} is the same rotation as
// Quaternion(0.8,0,0,0.6).
TEST(AnimQuat, NormaliseMatrixAndNlerpTakingTheShortWay) {
  AnimQuat zero;
  quatNormalize(zero);
  EXPECT_EQ(zero, AnimQuat{});
  AnimQuat q{0, 0, 3, 4};
  quatNormalize(q);
  EXPECT_EQ(q, (AnimQuat{0, 0, 0.6f, 0.8f}));
  // The same rotation in the other layout gives the same matrix.
  EXPECT_EQ(quatToMatrix4(q), quaternionToMatrix4(Quaternion(0.8f, 0, 0, 0.6f)));

  struct Case {
    AnimQuat A, B;
    float t;
    AnimQuat expected;
  };
  const float h = std::sqrt(0.5f);
  // t is A's weight, since t = 0 gives B. When the dot is negative, B is negated first. In the
  // last case B becomes (0,0,0,1), the mix is (0,0,0.35355,0.85355) with length 0.92388, and
  // normalising gives 0.38268 and 0.92388.
  const Case cases[] = {
      {{0, 0, 0, 1}, {0, 0, 0, -1}, 0.5f, {0, 0, 0, 1}},  // opposite signs: B's weight negated
      {{1, 0, 0, 0}, {0, 0, 0, 1}, 0.5f, {h, 0, 0, h}},   // dot exactly 0: no negation
      {{1, 0, 0, 0}, {0, 1, 0, 0}, 0.0f, {0, 1, 0, 0}},   // t = 0 gives B
      {{1, 0, 0, 0}, {0, 1, 0, 0}, 1.0f, {1, 0, 0, 0}},   // t = 1 gives A
      {{0, 0, h, h}, {0, 0, 0, -1}, 0.5f, {0, 0, 0.3826834f, 0.9238795f}},  // the short way round
  };
  for (const Case& c : cases) {
    AnimQuat out;
    quatNlerp(out, c.A, c.B, c.t);
    expectNear(out, c.expected);
  }
}

TEST(VQS, MakeAndInterpolate) {
  // makeVQS takes translation and rotation and sets scale to 1.
  const VQS made = makeVQS({1, 2, 3}, {0, 0, 0, 1});
  EXPECT_EQ(made.scale, 1.0f);
  EXPECT_EQ(made.translation, (Vec3{1, 2, 3}));

  VQS A = makeVQS({10, 0, -2}, {0, 0, 0, 1});
  VQS B = makeVQS({0, 4, 2}, {0, 0, 0, -1});
  A.scale = 4;
  VQS out;
  // Translation mixes linearly: (10,0,-2) and (0,4,2) at 0.5 give (5,2,0). Scale mixes
  // geometrically, 4^0.5 * 1^0.5 = 2, and the rotations w = 1 and w = -1 meet by the short way at
  // the identity.
  interpolateVQS(A, B, out, 0.5f);
  EXPECT_EQ(out.translation, (Vec3{5, 2, 0}));
  EXPECT_FLOAT_EQ(out.scale, 2.0f);  // geometric, not 2.5
  expectNear(out.rotation, {0, 0, 0, 1});
  interpolateVQS(A, B, out, 0.0f);
  EXPECT_EQ(out.translation, B.translation);
  EXPECT_FLOAT_EQ(out.scale, 1.0f);

  // With both scales at 1, every power of 1 is exactly 1, so no t may drift.
  A.scale = 1;
  for (float t : {0.0f, 0.25f, 0.9f, 1.0f}) {
    interpolateVQS(A, B, out, t);
    EXPECT_EQ(out.scale, 1.0f);
  }
}

TEST(MathConstants, MatchTheFloatComputations) {
  // Each expected value is the float result of its computation, compared exactly.
  EXPECT_EQ(kTwoPi, 6.2831855f);
  EXPECT_EQ(kDegreesToRadians, 0.017453294f);
  EXPECT_EQ(kRadiansToDegrees, 57.295776f);
  // In a 6x6 row-major array, diagonal element r sits at 6r + r = 7r, so the ones fall at 0, 7,
  // 14, 21, 28 and 35.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(kIdentity6x6[i], i % 7 == 0 ? 1.0f : 0.0f);
}
