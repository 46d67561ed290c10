/*
 * Implements what the three script vector classes cannot share through ScriptVecOps, and binds
 * each class to Squirrel. bindCommon registers the shared members and methods through the type V.
 * As a result, ScriptVec4's own Normalize and Normalized, which hide the base versions, are the
 * ones bound for it.
 */
#include "script/ScriptVec.h"

#include "squirrel/bind/Class.h"

namespace Thornwick {

ScriptVec3 ScriptVec3::Cross(const ScriptVec3& o) const {
  // Example: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1).
  return {y * o.z - o.y * z, z * o.x - x * o.z, x * o.y - y * o.x};
}

ScriptVec3 ScriptVec3::RotateWithQuat(const Quaternion& q) const {
  // The vector enters as a quaternion with w = 0, and the vector part after the sandwich is the
  // rotated vector.
  const Quaternion r = q.multiply(Quaternion(0, x, y, z)).multiply(q.inverse());
  return {r.x, r.y, r.z};
}

bool ScriptVec3::isParallelWith(const ScriptVec3& o) const {
  // For parallel vectors |v . o| equals |v| |o|. Examples: (1, 0, 0) and (-2, 0, 0) give 2 - 2 =
  // 0, so true, while (1, 0, 0) and (0, 1, 0) give -1, so false. A zero vector gives 0 and so
  // counts as parallel to anything.
  const float d = std::fabs(Dot(o)) - Length() * o.Length();
  return -0.00001f < d && d < 0.00001f;
}

// Example: (0, 0, 3, 4) has length 5 and becomes (0, 0, 0.6, 4).
ScriptVec4 ScriptVec4::Normalize() {
  const float length = Length();
  if (length == 0.0f) {
    Zero();
  } else {
    x /= length;
    y /= length;
    z /= length;
  }
  return *this;
}

ScriptVec4 ScriptVec4::Normalized() const {
  ScriptVec4 r = *this;
  r.Normalize();
  // When the length is 0, Normalize has already zeroed w.
  if (Length() != 0.0f) r.w = 0;
  return r;
}

ScriptVec4 ScriptVec4::Cross(const ScriptVec4& o) const {
  ScriptVec4 r;
  r.Set(y * o.z - o.y * z, z * o.x - x * o.z, x * o.y - y * o.x, 0);
  return r;
}

namespace {

// What the three classes share, in one order: the members, then the
// methods as the classes list them.
template <class V>
bind::Class<V>& bindCommon(bind::Class<V>& c) {
  const char* names[] = {"x", "y", "z", "w"};
  // The member count comes from kMembers, so ScriptVec2 binds only "x" and "y".
  for (int i = 0; i < static_cast<int>(std::size(V::kMembers)); ++i) c.Var(names[i], V::kMembers[i]);
  // "Magnitude" and "MagnitudeSq" are second names for the same methods, and "_unm" makes unary
  // minus call negated.
  return c.Func("Length", &V::Length)
      .Func("Magnitude", &V::Length)
      .Func("LengthSq", &V::LengthSq)
      .Func("MagnitudeSq", &V::LengthSq)
      .Func("Normalize", &V::Normalize)
      .Func("Normalized", &V::Normalized)
      .Func("Dot", &V::Dot)
      .Func("Set", &V::Set)
      .Func("Zero", &V::Zero)
      .Func("set", &V::set)
      .Func("addF", &V::addF)
      .Func("subF", &V::subF)
      .Func("mulF", &V::mulF)
      .Func("divF", &V::divF)
      .Func("addWithF", &V::addWithF)
      .Func("subWithF", &V::subWithF)
      .Func("mulWithF", &V::mulWithF)
      .Func("divWithF", &V::divWithF)
      .Func("_add", &V::add)
      .Func("_sub", &V::sub)
      .Func("_mul", &V::mul)
      .Func("_div", &V::div)
      .Func("addWith", &V::addWith)
      .Func("subWith", &V::subWith)
      .Func("mulWith", &V::mulWith)
      .Func("divWith", &V::divWith)
      .Func("_unm", &V::negated);
}

}  // namespace

void bindScriptVec2(HSQUIRRELVM vm) {
  bind::Class<ScriptVec2> c(vm, "ScriptVec2");
  bindCommon(c);
}

void bindScriptVec3(HSQUIRRELVM vm) {
  bind::Class<ScriptVec3> c(vm, "ScriptVec3");
  bindCommon(c).Func("Cross", &ScriptVec3::Cross)
      .Func("RotateWithQuat", &ScriptVec3::RotateWithQuat)
      .Func("isParallelWith", &ScriptVec3::isParallelWith);
}

void bindScriptVec4(HSQUIRRELVM vm) {
  bind::Class<ScriptVec4> c(vm, "ScriptVec4");
  bindCommon(c).Func("Cross", &ScriptVec4::Cross);
}

}  // namespace Thornwick
