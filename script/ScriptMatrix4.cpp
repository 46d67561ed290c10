/*
 * Implements the script matrix in two ways: transposing, inverting, multiplying and element-wise
 * sums convert to the engine's Matrix4, while the builders and vector products fill members
 * directly. Conversion copies the 16 raw floats in both directions, so it depends on both types
 * sharing one row-by-row layout, which the size check below guards. Builders start from blank()
 * (or, for translations, from the identity) and then write only the entries they set.
 * bindScriptMatrix4 exposes the members, the methods and the _add, _sub and _mul metamethods to a
 * given VM.
 */
#include "script/ScriptMatrix4.h"

#include <cmath>
#include <cstring>

#include "squirrel/bind/Class.h"

namespace Thornwick {

namespace {

// The 16 members are laid out as Matrix4 stores its elements, row by row.
static_assert(sizeof(ScriptMatrix4) == sizeof(Matrix4));

// A builder's base: all zero but m33 = 1.
ScriptMatrix4 blank() {
  // Default construction gives the identity and SetZero then clears it, so m33 has to be put back
  // afterwards.
  ScriptMatrix4 r;
  r.SetZero();
  r.m33 = 1;
  return r;
}

// sign is 1 for add and -1 for sub; e.g. a.m03 = 5 and b.m03 = 2 give 7 or 3.
ScriptMatrix4 elementWise(const ScriptMatrix4& a, const ScriptMatrix4& b, float sign) {
  Matrix4 x = a.toMatrix4();
  const Matrix4 y = b.toMatrix4();
  for (int i = 0; i < 16; ++i) x.m[i] += sign * y.m[i];
  return x;
}

}  // namespace

// Copies 16 floats starting at m00, which works only because the members are contiguous and in the
// same order as Matrix4's m.
ScriptMatrix4::ScriptMatrix4(const Matrix4& m) { std::memcpy(&m00, m.m, sizeof(m.m)); }

Matrix4 ScriptMatrix4::toMatrix4() const {
  Matrix4 m;
  std::memcpy(m.m, &m00, sizeof(m.m));
  return m;
}

ScriptMatrix4 ScriptMatrix4::SetTranspose() { return *this = Transposed(); }

ScriptMatrix4 ScriptMatrix4::SetZero() {
  Matrix4 zero;
  return *this = zero;
}

ScriptMatrix4 ScriptMatrix4::SetIdentity() { return *this = ScriptMatrix4(); }

// Each result element (c, r) takes source element (r, c); e.g. the translation in m03 ends up in
// m30.
ScriptMatrix4 ScriptMatrix4::Transposed() const {
  const Matrix4 m = toMatrix4();
  Matrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(c, r) = m(r, c);
  return t;
}

ScriptMatrix4 ScriptMatrix4::Inverse() const {
  Matrix4 out;
  matrix4Inverse(toMatrix4(), out);
  return out;
}

ScriptVec3 ScriptMatrix4::GetTranslation() const { return {m03, m13, m23}; }

ScriptVec3 ScriptMatrix4::MulVec(const ScriptVec3& p) const {
  return {m00 * p.x + m01 * p.y + m02 * p.z, m10 * p.x + m11 * p.y + m12 * p.z, m20 * p.x + m21 * p.y + m22 * p.z};
}

// Example: floatTrans(2, 0, 0).MulPnt((1, 1, 1)) adds MulVec's (1, 1, 1) to (2, 0, 0), giving (3,
// 1, 1).
ScriptVec3 ScriptMatrix4::MulPnt(const ScriptVec3& p) const { return MulVec(p).addWith(GetTranslation()); }

// Unlike MulPnt, this uses the bottom row and p.w, so a w of 0 drops the translation and a w of 1
// keeps it.
ScriptVec4 ScriptMatrix4::mulV(const ScriptVec4& p) const {
  ScriptVec4 r;
  r.Set(m00 * p.x + m01 * p.y + m02 * p.z + m03 * p.w, m10 * p.x + m11 * p.y + m12 * p.z + m13 * p.w,
        m20 * p.x + m21 * p.y + m22 * p.z + m23 * p.w, m30 * p.x + m31 * p.y + m32 * p.z + m33 * p.w);
  return r;
}

ScriptMatrix4 ScriptMatrix4::add(const ScriptMatrix4& o) const { return elementWise(*this, o, 1.0f); }
ScriptMatrix4 ScriptMatrix4::sub(const ScriptMatrix4& o) const { return elementWise(*this, o, -1.0f); }

ScriptMatrix4 ScriptMatrix4::mul(const ScriptMatrix4& o) const {
  Matrix4 out;
  matrix4Multiply(out, toMatrix4(), o.toMatrix4());
  return out;
}

ScriptMatrix4 ScriptMatrix4::addWith(const ScriptMatrix4& o) { return *this = add(o); }
ScriptMatrix4 ScriptMatrix4::subWith(const ScriptMatrix4& o) { return *this = sub(o); }
ScriptMatrix4 ScriptMatrix4::mulWith(const ScriptMatrix4& o) { return *this = mul(o); }

ScriptMatrix4 ScriptMatrix4::GetIdentity() { return ScriptMatrix4(); }

ScriptMatrix4 ScriptMatrix4::RotationX(float angle) {
  ScriptMatrix4 r = blank();
  const float c = std::cos(angle), s = std::sin(angle);
  r.m00 = 1;
  r.m11 = c, r.m12 = -s;
  r.m21 = s, r.m22 = c;
  return r;
}

ScriptMatrix4 ScriptMatrix4::RotationY(float angle) {
  ScriptMatrix4 r = blank();
  const float c = std::cos(angle), s = std::sin(angle);
  r.m00 = c, r.m02 = s;
  r.m11 = 1;
  r.m20 = -s, r.m22 = c;
  return r;
}

// Example: an angle of pi/2 gives c near 0 and s = 1, so MulVec((1, 0, 0)) returns (m00, m10,
// m20), about (0, 1, 0).
ScriptMatrix4 ScriptMatrix4::RotationZ(float angle) {
  ScriptMatrix4 r = blank();
  const float c = std::cos(angle), s = std::sin(angle);
  r.m00 = c, r.m01 = -s;
  r.m10 = s, r.m11 = c;
  r.m22 = 1;
  return r;
}

// Example: axis (0, 0, 2) becomes u = (0, 0, 1), giving m00 = c, m01 = -s, m10 = s and m22 = c + t
// = 1, the same matrix RotationZ builds.
ScriptMatrix4 ScriptMatrix4::RotationAxis(const ScriptVec3& axis, float angle, const ScriptVec3&) {
  const ScriptVec3 u = axis.Normalized();
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const float x = u.x, y = u.y, z = u.z;
  ScriptMatrix4 r = blank();
  r.m00 = c + t * x * x, r.m01 = t * x * y - s * z, r.m02 = t * x * z + s * y;
  r.m10 = t * x * y + s * z, r.m11 = c + t * y * y, r.m12 = t * y * z - s * x;
  r.m20 = t * x * z - s * y, r.m21 = t * y * z + s * x, r.m22 = c + t * z * z;
  return r;
}

// Transposing the row form puts a, b and c into the first three columns.
ScriptMatrix4 ScriptMatrix4::AlignVector(const ScriptVec3& a, const ScriptVec3& b, const ScriptVec3& c) {
  return AlignVectorTranspose(a, b, c).Transposed();  // m33 stays 1 on the diagonal
}

ScriptMatrix4 ScriptMatrix4::AlignVectorTranspose(const ScriptVec3& a, const ScriptVec3& b, const ScriptVec3& c) {
  ScriptMatrix4 r = blank();
  r.m00 = a.x, r.m01 = a.y, r.m02 = a.z;
  r.m10 = b.x, r.m11 = b.y, r.m12 = b.z;
  r.m20 = c.x, r.m21 = c.y, r.m22 = c.z;
  return r;
}

ScriptMatrix4 ScriptMatrix4::uniformScale(float s) { return floatScale(s, s, s); }

ScriptMatrix4 ScriptMatrix4::floatScale(float sx, float sy, float sz) {
  ScriptMatrix4 r = blank();
  r.m00 = sx, r.m11 = sy, r.m22 = sz;
  return r;
}

ScriptMatrix4 ScriptMatrix4::vecScale(const ScriptVec3& s) { return floatScale(s.x, s.y, s.z); }

// Starts from the identity rather than blank(), so the 3x3 block stays unit and only the last
// column carries the offset.
ScriptMatrix4 ScriptMatrix4::floatTrans(float tx, float ty, float tz) {
  ScriptMatrix4 r;
  r.m03 = tx, r.m13 = ty, r.m23 = tz;
  return r;
}

ScriptMatrix4 ScriptMatrix4::vecTrans(const ScriptVec3& t) { return floatTrans(t.x, t.y, t.z); }

void bindScriptMatrix4(HSQUIRRELVM vm) {
  using M = ScriptMatrix4;
  bind::Class<M> c(vm, "ScriptMatrix4");
  c.Var("m00", &M::m00).Var("m01", &M::m01).Var("m02", &M::m02).Var("m03", &M::m03);
  c.Var("m10", &M::m10).Var("m11", &M::m11).Var("m12", &M::m12).Var("m13", &M::m13);
  c.Var("m20", &M::m20).Var("m21", &M::m21).Var("m22", &M::m22).Var("m23", &M::m23);
  c.Var("m30", &M::m30).Var("m31", &M::m31).Var("m32", &M::m32).Var("m33", &M::m33);
  // "_add", "_sub" and "_mul" are Squirrel metamethod names, so a + b, a - b and a * b on two
  // matrices call add, sub and mul. The …With forms assign into the instance and return a copy.
  c.Func("SetTranspose", &M::SetTranspose)
      .Func("SetZero", &M::SetZero)
      .Func("SetIdentity", &M::SetIdentity)
      .StaticFunc("GetIdentity", &M::GetIdentity)
      .Func("Transposed", &M::Transposed)
      .Func("Inverse", &M::Inverse)
      .Func("GetTranslation", &M::GetTranslation)
      .Func("MulVec", &M::MulVec)
      .Func("MulPnt", &M::MulPnt)
      .Func("mulV", &M::mulV)
      .StaticFunc("RotationX", &M::RotationX)
      .StaticFunc("RotationY", &M::RotationY)
      .StaticFunc("RotationZ", &M::RotationZ)
      .StaticFunc("RotationAxis", &M::RotationAxis)
      .StaticFunc("AlignVector", &M::AlignVector)
      .StaticFunc("AlignVectorTranspose", &M::AlignVectorTranspose)
      .StaticFunc("uniformScale", &M::uniformScale)
      .StaticFunc("floatScale", &M::floatScale)
      .StaticFunc("vecScale", &M::vecScale)
      .StaticFunc("floatTrans", &M::floatTrans)
      .StaticFunc("vecTrans", &M::vecTrans)
      .Func("_add", &M::add)
      .Func("_sub", &M::sub)
      .Func("_mul", &M::mul)
      .Func("addWith", &M::addWith)
      .Func("subWith", &M::subWith)
      .Func("mulWith", &M::mulWith)
      .Func("set", &M::set);
}

}  // namespace Thornwick
