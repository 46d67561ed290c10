#pragma once
// The script vector values "ScriptVec2", "ScriptVec3" and "ScriptVec4": the
// engine's Vec2/Vec3/Vec4 with the methods scripts call on them. They add no
// data, so an engine vector converts to its script value and back as it is.
//
// What scripts rely on, kept here:
// - a method that changes the vector and also returns it (…With, …WithF,
//   "Normalize") returns a copy: the script gets a new instance;
// - lengths and normalisation work in single precision, and the test for a
//   zero length is exact;
// - division by zero follows the floating-point rules (nothing is tested);
// - "Normalize" and "Normalized" of a ScriptVec4 divide x, y and z by the
//   four-component length; "Normalize" keeps w, "Normalized" gives w = 0.
//
// Components are visited through a table of member pointers (kMembers), so
// the three classes share one implementation of everything component-wise.
#include <cmath>

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

template <class D, class B, int N>
struct ScriptVecOps : B {
  float& at(int i) { return this->*D::kMembers[i]; }
  float at(int i) const { return this->*D::kMembers[i]; }

  float LengthSq() const {
    float sum = 0;
    for (int i = 0; i < N; ++i) sum += at(i) * at(i);
    return sum;
  }
  float Length() const { return std::sqrt(LengthSq()); }
  float Dot(const D& o) const {
    float sum = 0;
    for (int i = 0; i < N; ++i) sum += at(i) * o.at(i);
    return sum;
  }
  void Zero() {
    for (int i = 0; i < N; ++i) at(i) = 0;
  }
  void set(const D& o) { self() = o; }

  D addF(float f) const { return D(self()).addWithF(f); }
  D subF(float f) const { return D(self()).subWithF(f); }
  D mulF(float f) const { return D(self()).mulWithF(f); }
  D divF(float f) const { return D(self()).divWithF(f); }
  D addWithF(float f) { return each([f](float& c, int) { c += f; }); }
  D subWithF(float f) { return each([f](float& c, int) { c -= f; }); }
  D mulWithF(float f) { return each([f](float& c, int) { c *= f; }); }
  D divWithF(float f) { return each([f](float& c, int) { c /= f; }); }

  D add(const D& o) const { return D(self()).addWith(o); }
  D sub(const D& o) const { return D(self()).subWith(o); }
  D mul(const D& o) const { return D(self()).mulWith(o); }
  D div(const D& o) const { return D(self()).divWith(o); }
  D addWith(const D& o) { return each([&o](float& c, int i) { c += o.at(i); }); }
  D subWith(const D& o) { return each([&o](float& c, int i) { c -= o.at(i); }); }
  D mulWith(const D& o) { return each([&o](float& c, int i) { c *= o.at(i); }); }
  D divWith(const D& o) { return each([&o](float& c, int i) { c /= o.at(i); }); }
  D negated() const { return D(self()).mulWithF(-1.0f); }

  // Every component over the length (all 0 for a zero length), in place.
  D Normalize() {
    const float length = Length();
    if (length == 0.0f) Zero();
    else divWithF(length);
    return self();
  }
  D Normalized() const { return D(self()).Normalize(); }

 protected:
  D& self() { return static_cast<D&>(*this); }
  const D& self() const { return static_cast<const D&>(*this); }
  template <class F>
  D each(F f) {
    for (int i = 0; i < N; ++i) f(at(i), i);
    return self();
  }
};

struct ScriptVec2 : ScriptVecOps<ScriptVec2, Vec2, 2> {
  static constexpr float Vec2::*kMembers[2] = {&Vec2::x, &Vec2::y};
  ScriptVec2() = default;
  ScriptVec2(const Vec2& v) : ScriptVecOps{v} {}
  void Set(float x, float y) { this->x = x, this->y = y; }
};

struct ScriptVec3 : ScriptVecOps<ScriptVec3, Vec3, 3> {
  static constexpr float Vec3::*kMembers[3] = {&Vec3::x, &Vec3::y, &Vec3::z};
  ScriptVec3() = default;
  ScriptVec3(const Vec3& v) : ScriptVecOps{v} {}
  ScriptVec3(float x, float y, float z) : ScriptVecOps{Vec3{x, y, z}} {}
  void Set(float x, float y, float z) { this->x = x, this->y = y, this->z = z; }
  ScriptVec3 Cross(const ScriptVec3& o) const;
  // The vector part of q (0, v) q^-1.
  ScriptVec3 RotateWithQuat(const Quaternion& q) const;
  // -0.00001 < |v . o| - |v| |o| < 0.00001, in single precision.
  bool isParallelWith(const ScriptVec3& o) const;
};

struct ScriptVec4 : ScriptVecOps<ScriptVec4, Vec4, 4> {
  static constexpr float Vec4::*kMembers[4] = {&Vec4::x, &Vec4::y, &Vec4::z, &Vec4::w};
  ScriptVec4() = default;
  ScriptVec4(const Vec4& v) : ScriptVecOps{v} {}
  void Set(float x, float y, float z, float w) { this->x = x, this->y = y, this->z = z, this->w = w; }
  ScriptVec4 Normalize();
  ScriptVec4 Normalized() const;
  // The cross product of x, y, z; w = 0.
  ScriptVec4 Cross(const ScriptVec4& o) const;
};

// The script classes, each in the VM's root table under its name.
void bindScriptVec2(HSQUIRRELVM vm);
void bindScriptVec3(HSQUIRRELVM vm);
void bindScriptVec4(HSQUIRRELVM vm);

}  // namespace Thornwick
