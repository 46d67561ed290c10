// The binding library against a VM of its own: classes of both kinds, the
// conversions, the errors scripts get (and that nothing happens then), stale
// engine objects, handles and calls from C++.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "squirrel/bind/Bind.h"
#include "squirrel/stdlib/include/sqstdaux.h"

namespace Thornwick {
namespace {

// Collects everything the VM prints through capture, and the tests look for error reports here
// too, so each test clears it before a run whose output it checks.
std::string printed;

// Installed as the VM's print function in SetUp. It formats into a 4096-byte buffer, so any single
// message longer than 4095 characters is cut short, and appends the result to printed.
void capture(HSQUIRRELVM, const SQChar* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  printed += buffer;
}

// A plain value class. SetUp binds add, mulF and neg as the _add, _mul and _unm metamethods, so v
// + v, v * 2 and -v in script call them.
struct Vec {
  float x = 0, y = 0, z = 0;
  void Set(float a, float b, float c) { x = a, y = b, z = c; }
  float Dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec add(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec mulF(float f) const { return {x * f, y * f, z * f}; }
  Vec neg() const { return {-x, -y, -z}; }
};

// The engine-side class. hits is the counter most tests read to prove that a call ran, or that a
// refused call did not. setId takes an unsigned char, so 300.0 from script arrives as 255.
struct Widget : bind::Tracked {
  int hits = 0;
  bool flag = true;
  float scale = 1;
  std::string label;
  Vec position{1, 2, 3};
  void hit(int n) { hits += n; }
  void setFlag(bool b) { flag = b; }
  void setScale(float f) { scale = f; }
  void setLabel(const std::string& s) { label = s; }
  void setId(unsigned char id) { hits = id; }
  int getHits() const { return hits; }
  void touch(Widget& other) { ++other.hits; }
  Vec& pos() { return position; }
  // Returns the same object, so a script that calls w.self().hit(2) changes the fixture's widget,
  // not a copy; none() reaches script as null.
  Widget* self() { return this; }
  Widget* none() { return nullptr; }
  // Throws out of a bound method; the exception test expects it to leave Function::Execute as a
  // C++ exception with the VM stack balanced.
  void fail() { throw std::runtime_error("engine failure"); }
};

// Registered as derived from Widget, so objectAs<Widget> and objectAs<Sprocket> both give the same
// address for it.
struct Sprocket : Widget {
  int extra = 7;
  int getExtra() const { return extra; }
};

// Bound with no members and related to no other class, so its instances can be passed where a
// Widget is expected and must be refused.
struct Gadget {};

// Bound as a global function on Widget, so the instance is its first argument: w.lengthOf(2) gives
// (1·1 + 2·2 + 3·3) × 2 = 28.
float lengthOf(Widget* w, float factor) { return w->position.Dot(w->position) * factor; }
// tbl.twice(4.5) truncates to 4 and returns 8.
int twice(int n) { return 2 * n; }
// Bound as a static function, so the tests call it through an instance, through the class, or with
// an unrelated this.
Vec unitX(float length) { return {length, 0, 0}; }

class BindTest : public ::testing::Test {
protected:
  // Each test gets a new VM, so slots created by scripts (kept, lent, count, t) never carry over
  // from one test to the next.
  void SetUp() override {
    printed.clear();
    v = bind::openVM(1024);
    sq_setprintfunc(v, &capture);
    sqstd_seterrorhandlers(v);
    // Bound with a script constructor, so Vec() works in script; the value tests show its
    // arguments are ignored.
    bind::Class<Vec>(v, "Vec")
        .Var("x", &Vec::x)
        .Var("y", &Vec::y)
        .Var("z", &Vec::z)
        .Func("Set", &Vec::Set)
        .Func("Dot", &Vec::Dot)
        .Func("_add", &Vec::add)
        .Func("_mul", &Vec::mulF)
        .Func("_unm", &Vec::neg)
        .StaticFunc("Unit", &unitX);
    // NoConstructor makes Widget() a script error. Widgets reach script only through SetInstance,
    // return values or arguments passed from C++.
    bind::Class<Widget, bind::NoConstructor>(v, "Widget")
        .Func("hit", &Widget::hit)
        .Func("setFlag", &Widget::setFlag)
        .Func("setScale", &Widget::setScale)
        .Func("setLabel", &Widget::setLabel)
        .Func("setId", &Widget::setId)
        .Func("getHits", &Widget::getHits)
        .Func("touch", &Widget::touch)
        .Func("pos", &Widget::pos)
        .Func("self", &Widget::self)
        .Func("none", &Widget::none)
        .Func("fail", &Widget::fail)
        .GlobalFunc("lengthOf", &lengthOf);
    bind::DerivedClass<Sprocket, Widget, bind::NoConstructor>(v, "Sprocket").Func("getExtra", &Sprocket::getExtra);
    bind::Class<Gadget>(v, "Gadget");
    // w and s refer to the fixture's own objects, and the tests read the changes scripts make to
    // them.
    bind::RootTable(v).SetInstance("w", &widget).SetInstance("s", &sprocket);
  }
  // The handles test closes v itself and opens a fresh VM, so there is always one here to close.
  void TearDown() override { bind::closeVM(v); }

  // Returns whether the script ran without error. It also requires the stack top to match
  // afterwards, so failing calls must leave the stack balanced too.
  bool run(const std::string& text) {
    const SQInteger top = sq_gettop(v);
    bind::Object closure = bind::compileText(v, text, "test", true);
    EXPECT_FALSE(closure.IsNull()) << text << printed;
    bool ok = bind::runClosure(v, closure);
    EXPECT_EQ(top, sq_gettop(v));
    return ok;
  }

  HSQUIRRELVM v = nullptr;
  Widget widget;
  Sprocket sprocket;
};

// Every case must fail, print its exact bracketed message, and leave widget.hits at 0, which shows
// arguments are checked before any method body runs.
TEST_F(BindTest, BadCallsAreReportedAndChangeNothing) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"w.hit()", "wrong number of parameters"},
      {"w.hit(1, 2)", "wrong number of parameters"},
      {"w.getHits(1)", "wrong number of parameters"},
      {"w.hit(\"3\")", "parameter 1 has an invalid type 'string' ; expected: 'integer'"},
      {"w.hit(null)", "parameter 1 has an invalid type 'null' ; expected: 'integer'"},
      {"w.setScale([])", "parameter 1 has an invalid type 'array' ; expected: 'float'"},
      {"w.touch(Gadget())", "the object is not a class instance"},
      {"w.touch(null)", "the object is not a class instance"},
      {"w.touch(5)", "the object is not a class instance"},
      {"w.touch(Vec())", "the object is not a class instance"},
      {"Widget.hit.call(Gadget(), 1)", "the object is not a class instance"},
      {"Widget.hit.call({}, 1)", "the object is not a class instance"},
      {"Widget()", "the class 'Widget' has no script constructor"},
      {"Vec().nothing", "the index 'nothing' does not exist"},
      {"Vec().nothing = 1", "the index 'nothing' does not exist"},
      // Whatever a property's setter refuses reads as a missing slot, as any failing _set does.
      {"Vec().x = \"far\"", "the index 'x' does not exist"},
      {"2.0 * Vec()", "arith op * on between 'float' and 'instance'"},
      // A script subclass that never ran the bound constructor holds nothing.
      {"class Hollow extends Vec { constructor() {} } Hollow().Dot(Vec())", "the object is not a class instance"},
  };
  for (const Case& c : cases) {
    printed.clear();
    EXPECT_FALSE(run(c.script)) << c.script;
    // The expected prefix is the error handler's text exactly as printed.
    EXPECT_NE(printed.find(std::string("AN ERROR HAS OCCURED [") + c.error + "]"), std::string::npos)
        << c.script << "\n" << printed;
    EXPECT_EQ(0, widget.hits) << c.script;
  }
}

TEST_F(BindTest, ArgumentsConvertAsDocumented) {
  EXPECT_TRUE(run("w.hit(2.9); w.hit(-1.5)"));
  EXPECT_EQ(1, widget.hits);  // 2 + (-1): floats are truncated
  EXPECT_TRUE(run("w.setScale(3)"));
  EXPECT_EQ(3.0f, widget.scale);
  EXPECT_TRUE(run("w.setId(300.0)"));
  EXPECT_EQ(255, widget.hits);  // clamped to the parameter's range, not wrapped
  // All four of these convert to false; the next check shows that a string, even an empty one,
  // converts to true.
  for (const char* falsy : {"false", "null", "0", "0.0"}) {
    widget.flag = true;
    EXPECT_TRUE(run(std::string("w.setFlag(") + falsy + ")"));
    EXPECT_FALSE(widget.flag) << falsy;
  }
  EXPECT_TRUE(run("w.setFlag(\"\")"));
  EXPECT_TRUE(widget.flag);  // every string is true
  EXPECT_TRUE(run("w.setLabel(12)"));
  EXPECT_EQ("12", widget.label);
  EXPECT_TRUE(run("print(w.lengthOf(2))"));
  EXPECT_EQ("28", printed);
}

TEST_F(BindTest, ValueClassesAreOwnedByTheVmAndCopied) {
  EXPECT_TRUE(run("local v = Vec(1, 2, 3); print(v.x + \",\" + v.y + \",\" + v.z)"));
  EXPECT_EQ("0,0,0", printed);  // constructor arguments are ignored
  printed.clear();
  // With v = (1,2,3): u = (2,4,6), m.z = 6, n.y = -2 and v.Dot(u) = 2 + 8 + 18 = 28.
  EXPECT_TRUE(run("local v = Vec(); v.Set(1, 2, 3); local u = v + v; local m = v * 2; local n = -v;"
                  "print(u.x + \" \" + m.z + \" \" + n.y + \" \" + v.Dot(u) + \" \" + (v.getclass() == Vec))"));
  EXPECT_EQ("2 6 -2 28 true", printed);
  printed.clear();
  // A static method takes any `this`, the class itself or no instance at all.
  EXPECT_TRUE(run("print(Vec().Unit(2).x + \" \" + Vec.Unit(3).x + \" \" + Vec.Unit.call(7, 4).x)"));
  EXPECT_EQ("2 3 4", printed);
  printed.clear();
  // A reference result is a copy: changing it leaves the engine's value alone.
  EXPECT_TRUE(run("local p = w.pos(); p.x = 10; print(p.x + \" \" + w.pos().x)"));
  EXPECT_EQ("10 1", printed);
  EXPECT_EQ(1.0f, widget.position.x);
  printed.clear();
  // A script subclass that keeps the bound constructor is a Vec.
  EXPECT_TRUE(run("class Named extends Vec { name = \"n\" } local n = Named(); n.Set(1, 2, 3);"
                  "print(n.name + n.Dot(n) + Vec().Dot(n))"));
  // Concatenation runs left to right: "n" + 14 (n·n) + 0 (an empty Vec dotted with n) gives
  // "n140".
  EXPECT_EQ("n140", printed);
}

TEST_F(BindTest, EngineObjectsAreSharedNotCopied) {
  // hit(2) and then touch's increment act on the same widget, so hits ends at 3.
  EXPECT_TRUE(run("w.self().hit(2); w.touch(w.self()); print(w.none() == null)"));
  EXPECT_EQ(3, widget.hits);
  EXPECT_EQ("true", printed);
  // A derived class passes where its base is expected, and keeps its own methods.
  EXPECT_TRUE(run("w.touch(s); s.hit(1); print(s.getExtra())"));
  EXPECT_EQ(2, sprocket.hits);
  // printed was not cleared, so "true" from the earlier run comes first. Sprocket's hits are 1
  // from touch plus 1 from hit, which is 2.
  EXPECT_EQ("true7", printed);
  const bind::Object s = bind::RootTable(v).GetSlot("s");
  EXPECT_EQ(&sprocket, bind::objectAs<Widget>(s));
  EXPECT_EQ(&sprocket, bind::objectAs<Sprocket>(s));
  EXPECT_EQ(nullptr, bind::objectAs<Gadget>(s));
  // w holds a plain Widget, so asking for it as a Sprocket gives null.
  EXPECT_EQ(nullptr, bind::objectAs<Sprocket>(bind::RootTable(v).GetSlot("w")));
  printed.clear();
  EXPECT_FALSE(run("Sprocket.getExtra.call(w)"));
  EXPECT_NE(printed.find("[the object is not a class instance]"), std::string::npos);
}

// After the delete, a script that still holds the instance must be refused. The refused calls must
// not reach widget, or reused, which may sit at the freed address.
TEST_F(BindTest, AStaleInstanceIsAnErrorNotADanglingPointer) {
  auto* doomed = new Widget;
  bind::RootTable(v).SetInstance("d", doomed);
  EXPECT_TRUE(run("d.hit(1); kept <- d;"));
  EXPECT_EQ(1, doomed->hits);
  delete doomed;
  // A new object may take the same memory and the same slot: still stale.
  Widget reused;
  for (const char* script : {"kept.hit(1)", "w.touch(kept)", "kept.lengthOf(1.0)"}) {
    printed.clear();
    EXPECT_FALSE(run(script)) << script;
    EXPECT_NE(printed.find("[the object is not a class instance]"), std::string::npos) << script;
  }
  EXPECT_EQ(0, widget.hits);
  EXPECT_EQ(0, reused.hits);
}

// A Lease exposes a stack object only for its own scope. The script keeps it in lent, and after
// the scope ends the call is refused with hits still at 1.
TEST_F(BindTest, ALeaseEndsWithItsScope) {
  ASSERT_TRUE(run("function keep(o) { o.hit(1); ::lent <- o }"));
  Widget local;
  {
    bind::Lease<Widget> lease(&local);
    EXPECT_TRUE(bind::Function(bind::RootTable(v), "keep").Execute(lease));
  }
  EXPECT_EQ(1, local.hits);
  EXPECT_FALSE(run("lent.hit(1)"));
  EXPECT_NE(printed.find("[the object is not a class instance]"), std::string::npos);
  EXPECT_EQ(1, local.hits);
}

// add gives 5 + 1 + 2 = 8. A string or a failed call evaluates to 0 as an int, and the failure is
// also printed. A missing function and a slot read on an empty Object are both null.
TEST_F(BindTest, FunctionsCalledFromCpp) {
  ASSERT_TRUE(run("t <- { n = 5 }\n"
                  "function t::add(a, b) { return n + a + b }"
                  "function t::half() { return n / 2.0 }"
                  "function t::word() { return \"seven\" }"
                  "function t::bad() { return nothing.here }"
                  "function t::poke(o) { o.hit(n) }"));
  const bind::Object t = bind::RootTable(v).GetSlot("t");
  const SQInteger top = sq_gettop(v);
  EXPECT_EQ(8, bind::Function(t, "add").Evaluate<int>(1, 2));
  EXPECT_EQ(2, bind::Function(t, "half").Evaluate<int>());  // 2.5 truncated
  EXPECT_EQ(0, bind::Function(t, "word").Evaluate<int>());
  EXPECT_EQ("seven", bind::Function(t, "word").Evaluate<std::string>());
  EXPECT_EQ(0, bind::Function(t, "bad").Evaluate<int>());
  EXPECT_NE(printed.find("[the index 'nothing' does not exist]"), std::string::npos);
  EXPECT_FALSE(bind::Function(t, "bad").Execute());
  EXPECT_TRUE(bind::Function(t, "poke").Execute(&widget));
  EXPECT_EQ(5, widget.hits);
  EXPECT_TRUE(bind::Function(t, "missing").IsNull());
  EXPECT_TRUE(bind::Object().GetSlot("x").IsNull());
  EXPECT_EQ(top, sq_gettop(v));
}

// The script's print after o.fail() must never run, and both the stack and the VM must still be
// usable afterwards.
TEST_F(BindTest, AnEngineExceptionLeavesTheCallWithTheStackBalanced) {
  ASSERT_TRUE(run("function go(o) { o.fail(); print(\"not reached\") }"));
  const SQInteger top = sq_gettop(v);
  bind::Function go(bind::RootTable(v), "go");
  EXPECT_THROW(go.Execute(&widget), std::runtime_error);
  EXPECT_EQ(top, sq_gettop(v));
  EXPECT_EQ(std::string::npos, printed.find("not reached"));
  EXPECT_TRUE(run("w.hit(1)"));  // the VM goes on
  EXPECT_EQ(1, widget.hits);
}

// The Function handle keeps the closure alive after the script clears and drops the table that
// held it. Handles released after closeVM must not touch the closed VM, and Run on a script from
// it returns false.
TEST_F(BindTest, HandlesKeepTheirValuesAndOutliveTheVm) {
  ASSERT_TRUE(run("on <- { function jump(o) { o.hit(4) } }"));
  bind::Object on = bind::RootTable(v).GetSlot("on");
  auto jump = std::make_shared<bind::Function>(on, "jump");
  ASSERT_TRUE(run("on.clear(); on = null;"));
  EXPECT_TRUE(jump->Execute(&widget));
  EXPECT_EQ(4, widget.hits);
  // Released after the VM closed: nothing is touched (the sanitizer watches).
  bind::Script script(v);
  script.CompileString("w.hit(1)");
  bind::closeVM(v);
  jump.reset();
  on.Release();
  EXPECT_FALSE(script.Run());
  v = bind::openVM(64);  // for TearDown
}

TEST_F(BindTest, TablesAndScripts) {
  bind::Table table(v);
  table.Func("twice", &twice).SetValue("name", "tbl").SetValue("ratio", 0.5f);
  bind::RootTable(v).Bind("tbl", table);
  // twice(4.5) gives 8, then string concatenation gives "8tbl0.5".
  EXPECT_TRUE(run("print(tbl.twice(4.5) + tbl.name + tbl.ratio)"));
  EXPECT_EQ("8tbl0.5", printed);
  printed.clear();
  EXPECT_FALSE(run("tbl.twice()"));
  EXPECT_NE(printed.find("[wrong number of parameters]"), std::string::npos);

  bind::Script counter(v);
  // The first Run creates count as 1 and the second raises it to 2, so a compiled Script can be
  // run more than once.
  counter.CompileString("count <- (\"count\" in getroottable()) ? count + 1 : 1");
  EXPECT_TRUE(counter.Run());
  EXPECT_TRUE(counter.Run());
  printed.clear();
  EXPECT_TRUE(run("print(count)"));
  EXPECT_EQ("2", printed);

  bind::Script broken(v);
  printed.clear();
  // A compile error throws bind::Exception and reports at the very start of printed, and the
  // Script stays null, so Run returns false.
  try {
    broken.CompileString("local = 1", "broken");
    FAIL() << "compiled";
  } catch (const bind::Exception& e) {
    EXPECT_FALSE(e.Message().empty());
  }
  EXPECT_EQ(0u, printed.find("broken line = (1)"));
  EXPECT_TRUE(broken.IsNull());
  EXPECT_FALSE(broken.Run());
}

}  // namespace
}  // namespace Thornwick
