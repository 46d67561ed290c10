#pragma once
// "ScriptMatrix4": a 4x4 float matrix as scripts see it, the 16 members
// "m00" to "m33" (row, then column) in that storage order. It multiplies
// column vectors on its right; a translation lives in m03, m13, m23. A new
// matrix is the identity.
//
// The builders ("RotationX", "floatTrans", …) are static: bound so that they
// ignore the instance or class they are called on. Each builds m30 = m31 =
// m32 = 0, m33 = 1 and zeros wherever it gives no value. The in-place forms
// ("SetTranspose", "SetZero", "SetIdentity", …With) return a copy.
#include "core/math/Matrix4.h"
#include "script/ScriptVec.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

struct ScriptMatrix4 {
  float m00 = 1, m01 = 0, m02 = 0, m03 = 0;
  float m10 = 0, m11 = 1, m12 = 0, m13 = 0;
  float m20 = 0, m21 = 0, m22 = 1, m23 = 0;
  float m30 = 0, m31 = 0, m32 = 0, m33 = 1;

  ScriptMatrix4() = default;
  ScriptMatrix4(const Matrix4& m);
  Matrix4 toMatrix4() const;

  ScriptMatrix4 SetTranspose();
  ScriptMatrix4 SetZero();
  ScriptMatrix4 SetIdentity();
  ScriptMatrix4 Transposed() const;
  // The adjugate over the determinant; an unchanged copy when the
  // determinant is exactly 0.
  ScriptMatrix4 Inverse() const;
  ScriptVec3 GetTranslation() const;
  ScriptVec3 MulVec(const ScriptVec3& p) const;  // the 3x3 block times p
  ScriptVec3 MulPnt(const ScriptVec3& p) const;  // the same plus the translation
  ScriptVec4 mulV(const ScriptVec4& p) const;
  ScriptMatrix4 add(const ScriptMatrix4& o) const;
  ScriptMatrix4 sub(const ScriptMatrix4& o) const;
  ScriptMatrix4 mul(const ScriptMatrix4& o) const;  // this x o
  ScriptMatrix4 addWith(const ScriptMatrix4& o);
  ScriptMatrix4 subWith(const ScriptMatrix4& o);
  ScriptMatrix4 mulWith(const ScriptMatrix4& o);
  void set(const ScriptMatrix4& o) { *this = o; }

  static ScriptMatrix4 GetIdentity();
  static ScriptMatrix4 RotationX(float angle);
  static ScriptMatrix4 RotationY(float angle);
  static ScriptMatrix4 RotationZ(float angle);
  // Rodrigues' rotation about the axis made unit with "Normalized" (a zero
  // axis leaves cos(angle) on the diagonal). The third vector is required by
  // the script signature and not used.
  static ScriptMatrix4 RotationAxis(const ScriptVec3& axis, float angle, const ScriptVec3& unused);
  static ScriptMatrix4 AlignVector(const ScriptVec3& a, const ScriptVec3& b, const ScriptVec3& c);  // columns
  static ScriptMatrix4 AlignVectorTranspose(const ScriptVec3& a, const ScriptVec3& b, const ScriptVec3& c);  // rows
  static ScriptMatrix4 uniformScale(float s);
  static ScriptMatrix4 floatScale(float sx, float sy, float sz);
  static ScriptMatrix4 vecScale(const ScriptVec3& s);
  static ScriptMatrix4 floatTrans(float tx, float ty, float tz);
  static ScriptMatrix4 vecTrans(const ScriptVec3& t);
};

void bindScriptMatrix4(HSQUIRRELVM vm);

}  // namespace Thornwick
