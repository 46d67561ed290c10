/*
 * Binds the engine's Quaternion as the script class "Quaternion". Where the script name or return
 * type differs from the engine method, a thin free-function wrapper is bound instead, and
 * "angleAxis" gets a raw native closure. Each wrapper receives the instance as its first
 * parameter. bindScriptMathTypes then registers the vector, matrix and quaternion classes in a
 * single call.
 */
#include "script/ScriptQuaternion.h"

#include <cmath>

#include "core/math/Quaternion.h"
#include "script/ScriptMatrix4.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {

namespace {

// Returns the square root of what norm returns.
float length(Quaternion* q) { return std::sqrt(q->norm()); }
ScriptVec3 toVec3(Quaternion* q) { return q->scriptVec3(); }
ScriptMatrix4 toMatrix4(Quaternion* q) { return q->scriptMatrix4(); }
void scriptRotate(Quaternion* q, float angle, const ScriptVec3& axis) { q->ScriptRotate(angle, axis); }
// Assigns the sum into the instance, then returns the result as a copy.
Quaternion addWith(Quaternion* q, const Quaternion& o) { return *q = q->add(o); }
Quaternion subWith(Quaternion* q, const Quaternion& o) { return *q = q->subtract(o); }
void set(Quaternion* q, const Quaternion& o) { *q = o; }

// The first stored member of a maths instance, or null for anything else.
float* firstMember(HSQUIRRELVM v, SQInteger idx) {
  // The classes are tried in this order, and the first one the value at idx is an instance of
  // wins.
  if (auto* p = bind::instanceAs<ScriptVec2>(v, idx)) return &p->x;
  if (auto* p = bind::instanceAs<ScriptVec3>(v, idx)) return &p->x;
  if (auto* p = bind::instanceAs<ScriptVec4>(v, idx)) return &p->x;
  if (auto* p = bind::instanceAs<ScriptMatrix4>(v, idx)) return &p->m00;
  if (auto* p = bind::instanceAs<Quaternion>(v, idx)) return &p->w;
  return nullptr;
}

// (this, holder, axis); exact arity is the closure's parameter check.
SQInteger angleAxis(HSQUIRRELVM v) {
  // Stack slot 1 holds the instance the method is called on, slot 2 the holder and slot 3 the
  // axis.
  Quaternion* q = bind::instanceAs<Quaternion>(v, 1);
  float* holder = firstMember(v, 2);
  // The axis is only checked to be a maths instance; its value is never read.
  if (!q || !holder || !firstMember(v, 3)) return bind::notAnInstance(v);
  *holder = q->angleAxis();
  // Returning 0 tells Squirrel the call pushed no result, so the script receives null.
  return 0;
}

}  // namespace

void bindScriptQuaternion(HSQUIRRELVM vm) {
  bind::Class<Quaternion> c(vm, "Quaternion");
  c.Var("x", &Quaternion::x).Var("y", &Quaternion::y).Var("z", &Quaternion::z).Var("w", &Quaternion::w);
  c.GlobalFunc("length", &length)
      .Func("norm", &Quaternion::norm)
      .Func("dot", &Quaternion::dot)
      .Func("conjugate", &Quaternion::conjugate)
      .Func("inverse", &Quaternion::inverse)
      .Func("normalize", &Quaternion::normalize)
      .Func("zeroQuatern", &Quaternion::zeroQuatern)
      .Func("identity", &Quaternion::identity)
      .GlobalFunc("scriptVec3", &toVec3)
      .GlobalFunc("scriptMatrix4", &toMatrix4)
      .GlobalFunc("ScriptRotate", &scriptRotate)
      .Func("Rotate", &Quaternion::Rotate)
      .Func("_add", &Quaternion::add)
      .Func("_sub", &Quaternion::subtract)
      .Func("_mul", &Quaternion::multiply)
      .Func("_div", &Quaternion::divide)
      .Func("mulF", &Quaternion::scale)
      .GlobalFunc("addWith", &addWith)
      .GlobalFunc("subWith", &subWith)
      .GlobalFunc("set", &set);
  // "angleAxis" takes any of the five classes, which no typed binding
  // expresses: a native closure of its own on the class object.
  c.push(vm);
  // The class object pushed by c.push sits below this name and the closure, which is why newslot
  // uses -3.
  sq_pushstring(vm, "angleAxis", -1);
  sq_newclosure(vm, &angleAxis, 0);
  // The count of 3 includes the implicit this, so scripts pass exactly two arguments; the null
  // type mask leaves type checks to firstMember.
  sq_setparamscheck(vm, 3, nullptr);
  sq_setnativeclosurename(vm, -1, "angleAxis");
  sq_newslot(vm, -3, SQFalse);
  // newslot already popped the name and closure; this pops the class, leaving the stack as it was.
  sq_pop(vm, 1);
}

void bindScriptMathTypes(HSQUIRRELVM vm) {
  bindScriptVec2(vm);
  bindScriptVec3(vm);
  bindScriptVec4(vm);
  bindScriptMatrix4(vm);
  bindScriptQuaternion(vm);
}

}  // namespace Thornwick
