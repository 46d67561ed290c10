// The script maths classes as scripts use them: each case is a function body
// run in a VM with the five classes bound; the result is shown as text (a
// vector "(x,y,z)", a quaternion "q(w,x,y,z)", a matrix "m(m00 … m33)" row
// by row) or as "error: " and the script error it raised.
#include <gtest/gtest.h>

#include <string>

#include "core/RawStore.h"
#include "script/ScriptQuaternion.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Vm.h"

namespace Thornwick {
namespace {

// The prelude every case runs against. show turns a result into the text the cases expect and
// falls back to the type name for anything else. run catches a script error and returns it as
// "error: " plus the message, so a throwing case still yields a string. v2, v3, v4 and q build
// values through Set or the fields, because the constructors ignore their arguments. near is true
// when the largest absolute difference over all sixteen matrix fields is below 0.000001.
const char* kShow = R"nut(
function show(v) {
  switch (typeof v) {
    case "null": return "null";
    case "integer": case "float": case "bool": case "string": return v.tostring();
  }
  if (v instanceof ScriptVec2) return "(" + v.x + "," + v.y + ")";
  if (v instanceof ScriptVec3) return "(" + v.x + "," + v.y + "," + v.z + ")";
  if (v instanceof ScriptVec4) return "(" + v.x + "," + v.y + "," + v.z + "," + v.w + ")";
  if (v instanceof Quaternion) return "q(" + v.w + "," + v.x + "," + v.y + "," + v.z + ")";
  if (v instanceof ScriptMatrix4) {
    local s = "m(";
    foreach (i, n in ["m00","m01","m02","m03","m10","m11","m12","m13","m20","m21","m22","m23","m30","m31","m32","m33"])
      s += (i ? " " : "") + v[n];
    return s + ")";
  }
  return typeof v;
}
function run(f) { try { return show(f()); } catch (e) { return "error: " + e; } }
function v2(x, y) { local v = ScriptVec2(); v.Set(x, y); return v; }
function v3(x, y, z) { local v = ScriptVec3(); v.Set(x, y, z); return v; }
function v4(x, y, z, w) { local v = ScriptVec4(); v.Set(x, y, z, w); return v; }
function q(w, x, y, z) { local r = Quaternion(); r.w = w; r.x = x; r.y = y; r.z = z; return r; }
function near(a, b) {
  local d = 0.0;
  foreach (n in ["m00","m01","m02","m03","m10","m11","m12","m13","m20","m21","m22","m23","m30","m31","m32","m33"]) {
    local e = a[n] - b[n];
    if (e < 0) e = -e;
    if (e > d) d = e;
  }
  return d < 0.000001;
}
)nut";

// Each test gets a fresh VM, so values made in one case never reach another test.
class ScriptMathTypes : public ::testing::Test {
 protected:
  // The stack size 1024 is only the VM's initial stack. The classes must be bound before the
  // prelude runs, since show names them in its instanceof checks.
  void SetUp() override {
    vm = bind::openVM(1024);
    bindScriptMathTypes(vm);
    // The prelude returns no string, so an empty result means it compiled and ran; a failure would
    // come back as "does not compile" or "call failed".
    ASSERT_EQ(evaluate(kShow, false), "");
  }
  // The VM opened in SetUp is closed after each test, whether or not the test failed.
  void TearDown() override { bind::closeVM(vm); }

  // Runs `body` as a function through run(); the shown result. With
  // `wrap` false the text runs as it is and nothing is shown.
  std::string evaluate(const std::string& body, bool wrap = true) {
    // Wrapping makes the body a closure handed to run(). Its return value goes through show and
    // any throw is caught, so a case always produces text.
    const std::string text = wrap ? "return run(function() {" + body + "});" : body;
    // The stack top is saved first so that the compiled closure and its return value can be
    // dropped afterwards, whichever path is taken.
    const SQInteger top = sq_gettop(vm);
    // On success the compiled closure is left on the stack; "case" is the source name the compiler
    // uses in its messages.
    if (SQ_FAILED(sq_compilebuffer(vm, text.c_str(), static_cast<SQInteger>(text.size()), "case", SQTrue)))
      return "does not compile";
    // The root table is the one parameter of the call, the `this` of the compiled closure,
    // matching the 1 passed to sq_call.
    sq_pushroottable(vm);
    std::string result;
    // With retval true the closure's return value is pushed on the stack, where sq_getstring reads
    // it at index -1.
    if (SQ_FAILED(sq_call(vm, 1, SQTrue, SQFalse))) {
      result = "call failed";
    } else {
      const SQChar* s = nullptr;
      // Only a string is copied. Any other return value, such as the prelude's, leaves the result
      // empty.
      if (SQ_SUCCEEDED(sq_getstring(vm, -1, &s))) result = s;
    }
    // Restoring the saved top keeps the stack from growing across the many evaluate calls a single
    // test makes.
    sq_settop(vm, top);
    return result;
  }

  // Set in SetUp and closed in TearDown; evaluate needs it to be open.
  HSQUIRRELVM vm = nullptr;
};

// One script case: `body` is the function body to run and `shown` is the exact text expected back
// from evaluate.
struct Case {
  const char* body;
  const char* shown;
};

// Among other things these cases pin down that Normalize returns a copy of the normalized
// receiver. On a ScriptVec4, Normalize keeps w while Normalized returns w as 0 (3,0,0,4 gives
// 0.6,0,0,w). A zero vector normalizes to zero, and dividing by 0 gives infinities rather than an
// error.
TEST_F(ScriptMathTypes, Vectors) {
  const Case cases[] = {
      {"return ScriptVec3(1, 2, 3);", "(0,0,0)"},  // constructors ignore their arguments
      {"return ScriptVec2();", "(0,0)"},
      {"local v = ScriptVec4(); v.x = 2; v.w = 0.5; return v;", "(2,0,0,0.5)"},
      {"return v3(3, 0, 4).Length();", "5"},
      {"return v3(3, 0, 4).Magnitude();", "5"},
      {"return v2(3, 4).LengthSq();", "25"},
      {"return v4(1, 2, 2, 4).MagnitudeSq();", "25"},
      {"local v = ScriptVec3(); v.Normalize(); return v;", "(0,0,0)"},
      {"local v = v3(0, 3, 4); local r = v.Normalize(); r.x = 9; return v;", "(0,0.6,0.8)"},  // a copy
      {"local v = v2(0, 2); local n = v.Normalized(); return show(v) + show(n);", "(0,2)(0,1)"},
      {"local v = v4(3, 0, 0, 4); v.Normalize(); return v;", "(0.6,0,0,4)"},
      {"return v4(3, 0, 0, 4).Normalized();", "(0.6,0,0,0)"},
      {"return ScriptVec4().Normalized();", "(0,0,0,0)"},
      {"return v2(1, 2).Dot(v2(3, 4));", "11"},
      {"return v4(1, 2, 3, 4).Dot(v4(5, 6, 7, 8));", "70"},
      {"return v3(1, 0, 0).Cross(v3(0, 1, 0));", "(0,0,1)"},
      {"return v4(0, 1, 0, 7).Cross(v4(0, 0, 1, 7));", "(1,0,0,0)"},
      {"local v = v3(1, 2, 3); v.Zero(); return v;", "(0,0,0)"},
      {"local v = ScriptVec3(); v.set(v3(1, 2, 3)); return v;", "(1,2,3)"},
      {"return v2(1, 2).addF(1);", "(2,3)"},
      {"return v2(1, 2).subF(1);", "(0,1)"},
      {"return v3(1, 2, 3).mulF(2);", "(2,4,6)"},
      {"return v4(2, 4, 6, 8).divF(2);", "(1,2,3,4)"},
      {"local v = v2(1, 2); local r = v.addWithF(1); r.x = 9; return show(v) + show(r);", "(2,3)(9,3)"},
      {"local v = v2(4, 2); v.subWithF(1); v.mulWithF(2); v.divWithF(3); return v;", "(2,0.666667)"},
      {"return v3(1, 2, 3) + v3(1, 1, 1);", "(2,3,4)"},
      {"return v3(1, 2, 3) - v3(1, 1, 1);", "(0,1,2)"},
      {"return v3(1, 2, 3) * v3(2, 2, 2);", "(2,4,6)"},
      {"return v3(1, 2, 3) / v3(2, 2, 2);", "(0.5,1,1.5)"},
      {"return -v4(1, -2, 3, 0);", "(-1,2,-3,-0)"},
      {"local v = v2(1, 2); v.addWith(v2(1, 1)); v.subWith(v2(0, 2)); v.mulWith(v2(3, 3)); return v;", "(6,3)"},
      {"local v = v2(6, 3); return v.divWith(v2(2, 3));", "(3,1)"},
      {"return v2(1, -1).divF(0);", "(inf,-inf)"},  // floating-point rules, not an error
      {"local q = Quaternion(); q.ScriptRotate(3.14159265, v3(0, 0, 1)); local r = v3(1, 0, 0).RotateWithQuat(q);"
       " return (r.x < -0.99999) && (r.y * r.y < 0.0000000001);",
       "true"},
      {"return v3(1, 2, 3).isParallelWith(v3(2, 4, 6));", "true"},
      {"return v3(1, 2, 3).isParallelWith(v3(-1, -2, -3));", "true"},
      {"return v3(1, 0, 0).isParallelWith(v3(0, 1, 0));", "false"},
  };
  // The body is streamed into the failure message so a failing case can be identified in the
  // loop's output.
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.body), c.shown) << c.body;
}

// Fields are named mRC, row then column, and show prints them row by row. floatTrans(1,2,3) sets
// m03, m13 and m23, so MulVec ignores the translation while MulPnt adds it. For mulV with w = 2
// each coordinate gains w times the translation: 1+2·1, 1+2·2, 1+2·3 give (3,5,7,2). RotationZ
// ignores its receiver, as the scale and .call cases show, and RotationAxis gives the same matrix
// for an axis of length 5 as for a unit axis.
TEST_F(ScriptMathTypes, Matrices) {
  const Case cases[] = {
      {"return ScriptMatrix4(1, 2);", "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"},
      {"local m = ScriptMatrix4(); m.m01 = 2; m.m23 = 3; return m.Transposed();", "m(1 0 0 0 2 1 0 0 0 0 1 0 0 0 3 1)"},
      {"local m = ScriptMatrix4(); m.m01 = 2; local r = m.SetTranspose(); r.m00 = 9; return m;",
       "m(1 0 0 0 2 1 0 0 0 0 1 0 0 0 0 1)"},
      {"local m = ScriptMatrix4(); m.SetZero(); return m;", "m(0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)"},
      {"local m = ScriptMatrix4(); m.SetZero(); return m.SetIdentity();", "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"},
      {"return ScriptMatrix4.GetIdentity();", "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"},
      {"return ScriptMatrix4.floatScale(2, 4, 8).Inverse();", "m(0.5 0 0 0 0 0.25 0 0 0 0 0.125 0 0 0 0 1)"},
      {"local m = ScriptMatrix4(); m.m11 = 0; m.m12 = 5; return m.Inverse();",  // a zero row (row 1 but m12)
       "m(1 0 0 0 0 0 5 0 0 0 1 0 0 0 0 1)"},
      {"local m = ScriptMatrix4(); m.m10 = 0; m.m11 = 0; m.m12 = 0; m.m13 = 0; m.m00 = 2; return m.Inverse();",
       "m(2 0 0 0 0 0 0 0 0 0 1 0 0 0 0 1)"},
      {"return ScriptMatrix4.floatTrans(1, 2, 3).GetTranslation();", "(1,2,3)"},
      {"return ScriptMatrix4.floatTrans(1, 2, 3).MulVec(v3(1, 1, 1));", "(1,1,1)"},
      {"return ScriptMatrix4.floatTrans(1, 2, 3).MulPnt(v3(1, 1, 1));", "(2,3,4)"},
      {"return ScriptMatrix4.vecTrans(v3(1, 2, 3)).mulV(v4(1, 1, 1, 2));", "(3,5,7,2)"},
      {"return ScriptMatrix4.RotationX(0);", "m(1 0 0 0 0 1 -0 0 0 0 1 0 0 0 0 1)"},
      {"local m = ScriptMatrix4.RotationY(3.14159265 / 2); return m.MulVec(v3(0, 0, 1)).x > 0.99999;", "true"},
      {"return near(ScriptMatrix4.RotationZ(0.3) * ScriptMatrix4.RotationZ(0.4), ScriptMatrix4.RotationZ(0.7));",
       "true"},
      {"return near(ScriptMatrix4.floatScale(2, 2, 2).RotationZ(1), ScriptMatrix4.RotationZ(1));", "true"},
      {"return near(ScriptMatrix4.RotationZ.call(v3(1, 0, 0), 1), ScriptMatrix4.RotationZ(1));", "true"},
      {"return near(ScriptMatrix4.RotationAxis(v3(0, 0, 5), 0.5, ScriptVec3()), ScriptMatrix4.RotationZ(0.5));",
       "true"},
      {"return ScriptMatrix4.RotationAxis(ScriptVec3(), 0, ScriptVec3());", "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"},
      {"return ScriptMatrix4.AlignVector(v3(1, 2, 3), v3(4, 5, 6), v3(7, 8, 9));",
       "m(1 4 7 0 2 5 8 0 3 6 9 0 0 0 0 1)"},
      {"return ScriptMatrix4.AlignVectorTranspose(v3(1, 2, 3), v3(4, 5, 6), v3(7, 8, 9));",
       "m(1 2 3 0 4 5 6 0 7 8 9 0 0 0 0 1)"},
      {"return ScriptMatrix4.uniformScale(2);", "m(2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1)"},
      {"return ScriptMatrix4.vecScale(v3(1, 2, 3));", "m(1 0 0 0 0 2 0 0 0 0 3 0 0 0 0 1)"},
      {"return ScriptMatrix4() + ScriptMatrix4();", "m(2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 2)"},
      {"return ScriptMatrix4() - ScriptMatrix4();", "m(0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)"},
      {"return ScriptMatrix4.floatTrans(1, 0, 0) * ScriptMatrix4.uniformScale(2);",
       "m(2 0 0 1 0 2 0 0 0 0 2 0 0 0 0 1)"},
      {"local m = ScriptMatrix4(); m.addWith(ScriptMatrix4()); m.subWith(ScriptMatrix4.uniformScale(1)); return m;",
       "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"},
      {"local m = ScriptMatrix4.floatTrans(1, 0, 0); m.mulWith(ScriptMatrix4.floatTrans(0, 2, 0)); return m;",
       "m(1 0 0 1 0 1 0 2 0 0 1 0 0 0 0 1)"},
      {"local m = ScriptMatrix4(); m.set(ScriptMatrix4.uniformScale(3)); return m.m11;", "3"},
  };
  // Same loop as for vectors: the body names the failing case.
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.body), c.shown) << c.body;
}

// A default Quaternion is all zeros and its constructor ignores its arguments. normalize turns a
// zero quaternion into the identity. norm is the squared length: 1+4+9+16 = 30. dot returns a
// Quaternion, dividing by 0 gives the zero quaternion, and addWith changes the receiver but
// returns a separate copy.
TEST_F(ScriptMathTypes, Quaternions) {
  const Case cases[] = {
      {"return Quaternion(1, 2, 3, 4);", "q(0,0,0,0)"},
      {"return Quaternion().length();", "0"},
      {"local r = Quaternion(); r.identity(); return r.length();", "1"},
      {"local r = Quaternion(); r.normalize(); return r;", "q(1,0,0,0)"},
      {"local r = q(0, 3, 0, 4); r.normalize(); return r;", "q(0,0.6,0,0.8)"},
      {"return q(1, 2, 3, 4).norm();", "30"},
      {"local a = Quaternion(); a.identity(); return a.dot(a);", "q(1,0,0,0)"},  // a Quaternion, not a number
      {"return q(1, 2, 3, 4).conjugate();", "q(1,-2,-3,-4)"},
      {"return q(2, 0, 0, 0).inverse();", "q(0.5,-0,-0,-0)"},
      {"local r = q(1, 2, 3, 4); r.zeroQuatern(); return r;", "q(0,0,0,0)"},
      {"return q(1, 2, 3, 4).scriptVec3();", "(2,3,4)"},
      {"local r = Quaternion(); r.identity(); return r.scriptMatrix4();", "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"},
      {"local r = Quaternion(); r.ScriptRotate(0, v3(1, 0, 0)); return r;", "q(1,0,0,0)"},
      {"local r = Quaternion(); r.Rotate(3.14159265, 0, 1, 0); return r.y;", "1"},
      {"return q(1, 2, 3, 4) + q(1, 1, 1, 1);", "q(2,3,4,5)"},
      {"return q(1, 2, 3, 4) - q(1, 1, 1, 1);", "q(0,1,2,3)"},
      {"return q(0, 1, 0, 0) * q(0, 0, 1, 0);", "q(0,0,0,1)"},  // i j = k
      {"return q(2, 4, 6, 8) / 2;", "q(1,2,3,4)"},
      {"return q(2, 4, 6, 8) / 0;", "q(0,0,0,0)"},
      {"return q(1, 2, 3, 4).mulF(2);", "q(2,4,6,8)"},
      {"local r = q(1, 2, 3, 4); local c = r.addWith(q(1, 1, 1, 1)); c.w = 9; return r;", "q(2,3,4,5)"},
      {"local r = q(1, 2, 3, 4); r.subWith(q(1, 1, 1, 1)); return r;", "q(0,1,2,3)"},
      {"local r = Quaternion(); r.set(q(1, 2, 3, 4)); return r;", "q(1,2,3,4)"},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.body), c.shown) << c.body;
}

// angleAxis writes into the first stored member of any maths class.
TEST_F(ScriptMathTypes, AngleAxisFillsEveryHolderClass) {
  // r holds a rotation of 1.5 about z. Each case is appended to this text, so r and axis are
  // locals every case can use.
  const std::string setup = "local r = Quaternion(); r.Rotate(1.5, 0, 0, 1); local axis = v3(0, 0, 1);";
  // The angle 1.5 lands in the holder's first field: x for a vector, w for a quaternion, m00 for a
  // matrix. Every other field keeps its value, so for a matrix m00 + m01 = 1.5 + 0.
  const Case cases[] = {
      {"local h = v2(7, 7); r.angleAxis(h, axis); return h;", "(1.5,7)"},
      {"local h = v3(7, 7, 7); r.angleAxis(h, axis); return h;", "(1.5,7,7)"},
      {"local h = v4(7, 7, 7, 7); r.angleAxis(h, v4(0, 0, 0, 0)); return h;", "(1.5,7,7,7)"},
      {"local h = q(7, 7, 7, 7); r.angleAxis(h, axis); return h;", "q(1.5,7,7,7)"},
      {"local h = ScriptMatrix4(); r.angleAxis(h, h); return h.m00 + h.m01;", "1.5"},
      {"r.angleAxis(axis, axis); return axis;", "(1.5,0,1)"},
      {"r.angleAxis(v3(0, 0, 0), axis); return axis;", "(0,0,1)"},  // the axis is left as it is
  };
  // Prefixing the setup makes each case one closure, so r is rebuilt for every case.
  for (const Case& c : cases) EXPECT_EQ(evaluate(setup + c.body), c.shown) << c.body;
}

// A failed call must reach the script as an ordinary error carrying the binding's message, not end
// the process.
TEST_F(ScriptMathTypes, WrongArgumentsAreScriptErrors) {
  // The message text the binding raises on an arity mismatch, shared by every case with a wrong
  // argument count.
  const std::string arity = "error: wrong number of parameters";
  const std::string instance = "error: the object is not a class instance";
  // shown is a std::string here, unlike Case, so the expected messages can come from the two
  // strings built above.
  const struct {
    const char* body;
    std::string shown;
  } cases[] = {
      {"return v3(1, 2, 3).Dot();", arity},
      {"return v3(1, 2, 3).Length(1);", arity},
      {"local v = ScriptVec2(); v.Set(1); return v;", arity},
      {"return v4(1, 2, 3, 4).Set(1, 2, 3);", arity},
      {"return ScriptMatrix4.RotationAxis(v3(0, 0, 1), 0.5);", arity},  // the unused third is required
      {"return ScriptMatrix4.RotationZ();", arity},
      {"return Quaternion().angleAxis(v3(0, 0, 0));", arity},
      {"return Quaternion().Rotate(1, 0, 0);", arity},
      {"return v3(1, 2, 3).Dot(v2(1, 2));", instance},
      {"return v3(1, 2, 3).Dot(1);", instance},
      {"return v3(1, 2, 3).Dot(null);", instance},
      // An operator hook that fails leaves the operator's own error, as the language reports it.
      {"return v3(1, 2, 3) + 1;", "error: arith op + on between 'instance' and 'integer'"},
      {"return ScriptMatrix4().MulVec(v4(1, 2, 3, 4));", instance},
      {"return Quaternion().angleAxis(1, v3(0, 0, 1));", instance},
      {"return Quaternion().angleAxis(v3(0, 0, 0), {});", instance},
      {"return Quaternion().ScriptRotate(1, q(1, 0, 0, 0));", instance},
      {"local v = ScriptVec3(); v.set(ScriptVec4()); return v;", instance},
      {"return ScriptVec3().Dot.call(ScriptVec2(), ScriptVec3());", instance},
      {"return v3(1, 2, 3).mulF(\"x\");", "error: parameter 1 has an invalid type 'string' ; expected: 'float'"},
  };
  // Each case already runs in its own closure through run(), so one error cannot stop the cases
  // after it.
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.body), c.shown) << c.body;
  // and nothing changed: a failed call has no other effect
  EXPECT_EQ(evaluate("local v = v3(1, 2, 3); try { v.addWith(v2(1, 1)); } catch (e) {} return v;"), "(1,2,3)");
}

// Argument stores hand their vectors out as the script values.
TEST(ScriptVectorsInStores, AStoreGivesTheScriptVectorsBack) {
  // The test works without a VM: it checks the C++ side of the vector types as a RawStore returns
  // them.
  RawStore store;
  ScriptVec3 v(1, 2, 3);
  // The values are read back under the same names, "at" and "uv", to check the round trip.
  store.setV3("at", v);
  store.setV2("uv", ScriptVec2(Vec2{4, 5}));
  const ScriptVec3 back = store.getV3("at");
  // Dot with the original: 1·1 + 2·2 + 3·3 = 14, which holds only if all three components came
  // back.
  EXPECT_EQ(back.Dot(v), 14.0f);
  // The length of (4,5) is the square root of 16 + 25 = 41.
  EXPECT_EQ(store.getV2("uv").Length(), std::sqrt(41.0f));
}

}  // namespace
}  // namespace Thornwick
