// The C API as a host uses it: calls, errors, handles, release hooks, closing.
#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>
#include "squirrel/include/squirrel.h"

namespace {

// Appended to by every VM's print. The VM constructor clears it, so each test sees only its own
// output.
std::string printed;
void capturePrint(HSQUIRRELVM, const SQChar *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  printed += buf;
}

struct VM {
  HSQUIRRELVM v = sq_open(1024);
  VM() {
    printed.clear();
    sq_setprintfunc(v, capturePrint);
  }
  ~VM() {
    if (v) sq_close(v);
  }
  // Compiles and runs with the root table as `this`.
  SQRESULT run(const char *src, bool raise = true) {
    // raise reaches both the compile error handler and the runtime error handler. A failed compile
    // pushes nothing, so there is nothing to pop.
    if (SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "test", raise))) return SQ_ERROR;
    sq_pushroottable(v);
    SQRESULT r = sq_call(v, 1, SQFalse, raise);
    // sq_call removes its parameters but leaves the closure, which is popped here.
    sq_pop(v, 1);
    return r;
  }
  std::string lastError() {
    sq_getlasterror(v);
    const SQChar *s = "";
    // The string is copied before the pop, because its pointer belongs to the value on the stack.
    sq_getstring(v, -1, &s);
    std::string r = s;
    sq_pop(v, 1);
    return r;
  }
};

int hookCalls = 0;
// Receives the user pointer set in makeHooked and frees it, so each instance that dies shows up as
// one count.
SQInteger countingHook(SQUserPointer p, SQInteger) {
  hookCalls++;
  delete static_cast<int *>(p);
  return 0;
}

// Needs a root-table class named Hooked defined by the script first. Returning 1 hands back the
// top of the stack, which is the new instance sitting above the root table and the class.
SQInteger makeHooked(HSQUIRRELVM v) {
  sq_pushroottable(v);
  sq_pushstring(v, "Hooked", -1);
  sq_get(v, -2);
  sq_createinstance(v, -1);
  sq_setinstanceup(v, -1, new int(7));
  sq_setreleasehook(v, -1, countingHook);
  return 1;
}

// When nparams is 0 no count is enforced.
void registerFn(HSQUIRRELVM v, const char *name, SQFUNCTION f, SQInteger nparams = 0) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclosure(v, f, 0);
  if (nparams) sq_setparamscheck(v, nparams, nullptr);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

TEST(SquirrelApi, ReleaseHooksRunWhenTheLastReferenceGoesAndAtClose) {
  hookCalls = 0;
  {
    VM vm;
    registerFn(vm.v, "makeHooked", makeHooked);
    // Setting the only reference to null frees the instance at once, so the count goes to 1.
    ASSERT_EQ(SQ_OK, vm.run("class Hooked {}\nlocal a = makeHooked()\na = null\n"));
    EXPECT_EQ(1, hookCalls);
    ASSERT_EQ(SQ_ERROR, vm.run("::kept <- makeHooked()\nlocal c = makeHooked()\nc.self <- 1\n", false));
    EXPECT_EQ(2, hookCalls) << "an instance refuses new slots; the local dies as the error unwinds";
    // A cycle through a table only dies by collection.
    ASSERT_EQ(SQ_OK, vm.run("local t = { h = makeHooked() }\nt.me <- t\n"));
    EXPECT_EQ(2, hookCalls);
    // sq_collectgarbage returns how many objects it freed. The table that points to itself is
    // among them, and so is the instance it holds.
    EXPECT_GT(sq_collectgarbage(vm.v), 0);
    EXPECT_EQ(3, hookCalls);
  }
  EXPECT_EQ(4, hookCalls) << "closing runs the hook of the instance still in the root table";
}

TEST(SquirrelApi, HandleReleasedAfterCloseIsHarmless) {
  HSQUIRRELVM v = sq_open(64);
  HSQOBJECT o;
  sq_resetobject(&o);
  sq_newtable(v);
  sq_getstackobj(v, -1, &o);
  sq_addref(v, &o);
  sq_pop(v, 1);
  sq_close(v);
  // The reference taken by sq_addref outlives the VM, and releasing it now only nulls the handle.
  sq_release(v, &o);
  EXPECT_TRUE(sq_isnull(o));
}

TEST(SquirrelApi, HandlesKeepValuesAlive) {
  VM vm;
  ASSERT_EQ(SQ_OK, vm.run("::on <- { create = function() { ::print(\"created\") } }"));
  HSQOBJECT fn;
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "on", -1);
  ASSERT_EQ(SQ_OK, sq_get(vm.v, -2));
  sq_pushstring(vm.v, "create", -1);
  ASSERT_EQ(SQ_OK, sq_get(vm.v, -2));
  sq_getstackobj(vm.v, -1, &fn);
  sq_addref(vm.v, &fn);
  // Once the lookup values are cleared, the handle is the closure's only owner apart from the
  // table that the script empties next.
  sq_settop(vm.v, 0);
  ASSERT_EQ(SQ_OK, vm.run("on.clear();"));
  sq_pushobject(vm.v, fn);
  sq_pushroottable(vm.v);
  ASSERT_EQ(SQ_OK, sq_call(vm.v, 1, SQFalse, SQTrue));
  sq_pop(vm.v, 1);
  EXPECT_EQ("created", printed);
  // True here because the single sq_addref reference was the last one.
  EXPECT_TRUE(sq_release(vm.v, &fn));
  EXPECT_EQ(0, sq_gettop(vm.v));
}

SQInteger throwsCpp(HSQUIRRELVM) { throw std::runtime_error("engine failure"); }

TEST(SquirrelApi, CppExceptionLeavesSqCallAndTheStackIsRestored) {
  VM vm;
  registerFn(vm.v, "explode", throwsCpp);
  ASSERT_EQ(SQ_OK, vm.run("function f() { local t = {}; try { explode() } catch (e) { ::print(\"no\") } }"));
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "f", -1);
  sq_get(vm.v, -2);
  sq_pushroottable(vm.v);
  // Stack before the call: root, f, root as `this`. The C++ exception skips the script's try
  // entirely.
  EXPECT_THROW(sq_call(vm.v, 1, SQFalse, SQTrue), std::runtime_error);
  EXPECT_EQ(3, sq_gettop(vm.v)) << "root, f and its `this` are still there";
  sq_settop(vm.v, 0);
  EXPECT_EQ("", printed) << "a script catch does not see a C++ exception";
  ASSERT_EQ(SQ_OK, vm.run("::print(\"still usable\")"));
  EXPECT_EQ("still usable", printed);
}

// A metamethod that grows the stack, and so moves it, and then fails, called
// on values that lay in the old stack: print's default text and sq_cmp's
// report read them again afterwards.
TEST(SquirrelApi, OperandsOfAFailingMetamethodOutliveTheStackMoving) {
  VM vm;
  ASSERT_EQ(SQ_OK, vm.run("function deep(n) { if (n == 0) throw \"deep\"; return 1 + deep(n - 1) }\n"
                          "class C { function _tostring() { deep(3000) } function _cmp(o) { deep(3000) } }\n"
                          "::a <- C(); ::b <- C(); print(::a)"));
  // A failing _tostring makes print fall back to the default instance text.
  EXPECT_EQ(0u, printed.find("(instance : 0x")) << printed;
  sq_pushroottable(vm.v);
  for (const char *name : {"a", "b"}) {
    sq_pushstring(vm.v, name, -1);
    sq_get(vm.v, 1);
  }
  // sq_cmp compares the two values at the top. Because _cmp throws, the error names both operand
  // types, read from values that lay in the old stack.
  sq_cmp(vm.v);
  EXPECT_EQ("comparsion between 'instance' and 'instance'", vm.lastError());
  sq_settop(vm.v, 0);
}

// sq_rawset on a class that has instances: a method given a value that is
// no function, or a field given one that is, keeps its kind, so existing
// instances still have every field the class describes.
TEST(SquirrelApi, RawsetOnAClassWithInstancesKeepsItsLayout) {
  VM vm;
  ASSERT_EQ(SQ_OK, vm.run("class C { function m() { return 1 } x = 1 } ::c <- C()"));
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "C", -1);
  ASSERT_EQ(SQ_OK, sq_get(vm.v, -2));
  sq_pushstring(vm.v, "m", -1);
  sq_pushinteger(vm.v, 5);
  // m is still a method after this, now holding 5.
  EXPECT_EQ(SQ_OK, sq_rawset(vm.v, -3));
  sq_pushstring(vm.v, "x", -1);
  sq_newclosure(vm.v, makeHooked, 0);
  // x is still a field, whose default for new instances is now a native closure.
  EXPECT_EQ(SQ_OK, sq_rawset(vm.v, -3));
  sq_pushstring(vm.v, "added", -1);
  sq_pushinteger(vm.v, 1);
  // A brand-new key is refused once C has an instance.
  EXPECT_EQ(SQ_ERROR, sq_rawset(vm.v, -3));
  EXPECT_EQ("trying to modify a class that has already been instantiated", vm.lastError());
  sq_settop(vm.v, 0);
  // ::c.m reads 5 from the class, ::c.x keeps the 1 it was built with, and a fresh C() gets the
  // closure, so the output is "5 1 function".
  ASSERT_EQ(SQ_OK, vm.run("print(::c.m + \" \" + ::c.x + \" \" + typeof C().x)"));
  EXPECT_EQ("5 1 function", printed);
  // m is still a method, so an instance cannot assign to it.
  EXPECT_EQ(SQ_ERROR, vm.run("::c.m = 7", false));
}

// Asked from a native function called by the script: levels outside the
// call stack, the extremes of the integer included, are refused.
std::vector<std::string> levelAnswers;
SQInteger askLevels(HSQUIRRELVM v) {
  // Level 0 is askLevels itself and level 1 the script that called it, which has the local `here`.
  // Level 2 is past the stack. The -1 becomes a huge value through the unsigned cast.
  const SQInteger levels[] = {-1, -2147483647 - 1, 2, 2147483647, 1};
  for (SQInteger level : levels) {
    SQStackInfos si;
    SQFunctionInfo fi;
    bool local = sq_getlocal(v, (SQUnsignedInteger)level, 0) != nullptr;
    // sq_getlocal pushes the local's value when it finds one, so it is popped to keep the stack
    // balanced.
    if (local) sq_poptop(v);
    levelAnswers.push_back(std::to_string(SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) +
                           std::to_string(SQ_SUCCEEDED(sq_getfunctioninfo(v, level, &fi))) + std::to_string(local));
  }
  return 0;
}

TEST(SquirrelApi, LevelsOutsideTheCallStackAreRefused) {
  VM vm;
  levelAnswers.clear();
  registerFn(vm.v, "askLevels", askLevels);
  ASSERT_EQ(SQ_OK, vm.run("local here = 1; askLevels()"));
  EXPECT_EQ((std::vector<std::string>{"000", "000", "000", "000", "111"}), levelAnswers);
}

std::vector<std::string> seenStack;
SQInteger recordingHandler(HSQUIRRELVM v) {
  SQStackInfos si;
  // The walk starts at level 1 and goes up until sq_stackinfos refuses a level. The error value is
  // the handler's second parameter.
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++)
    seenStack.push_back(std::string(si.funcname) + ":" + std::to_string(si.line));
  const SQChar *msg;
  if (SQ_SUCCEEDED(sq_getstring(v, 2, &msg))) seenStack.push_back(msg);
  return 0;
}

TEST(SquirrelApi, RuntimeErrorHandlerSeesTheFailingFramesBeforeUnwinding) {
  VM vm;
  seenStack.clear();
  sq_newclosure(vm.v, recordingHandler, 0);
  sq_seterrorhandler(vm.v);
  // The handler runs before unwinding, so it sees inner, outer and main, the compiled top level,
  // followed by the message.
  EXPECT_EQ(SQ_ERROR, vm.run("function inner() {\n  local x = 1\n  return x.nothing\n}\nfunction outer() { inner(); }\nouter()\n"));
  ASSERT_EQ(4u, seenStack.size());
  EXPECT_EQ("inner:3", seenStack[0]);
  EXPECT_EQ("outer:5", seenStack[1]);
  EXPECT_EQ("main:6", seenStack[2]);
  EXPECT_EQ("the index 'nothing' does not exist", seenStack[3]);
  EXPECT_EQ("the index 'nothing' does not exist", vm.lastError());
  seenStack.clear();
  EXPECT_EQ(SQ_OK, vm.run("try { inner() } catch (e) {}"));
  EXPECT_TRUE(seenStack.empty()) << "a caught error does not reach the handler";
}

std::string compileMessage;
void compileHandler(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column) {
  // Builds a source:line:column:description string, so each case is checked with a single
  // comparison.
  compileMessage = std::string(source) + ":" + std::to_string(line) + ":" + std::to_string(column) + ":" + desc;
}

TEST(SquirrelApi, CompileErrorsGoToTheHandlerAndPushNothing) {
  VM vm;
  sq_setcompilererrorhandler(vm.v, compileHandler);
  const char *src = "local a = 1\nlocal = 2\n";
  EXPECT_EQ(SQ_ERROR, sq_compilebuffer(vm.v, src, (SQInteger)strlen(src), "bad.nut", SQTrue));
  EXPECT_EQ(0, sq_gettop(vm.v));
  EXPECT_EQ("bad.nut:2:8:expected 'IDENTIFIER'", compileMessage);
  compileMessage.clear();
  // Without raise the handler is not called, though compiling still fails.
  EXPECT_EQ(SQ_ERROR, sq_compilebuffer(vm.v, src, (SQInteger)strlen(src), "bad.nut", SQFalse));
  EXPECT_EQ("", compileMessage);
}

// Where compile errors are reported, as 2.2.4 reports them: at the character
// after the offending token (a line end included), columns on the first line
// counting from 0, and a line end inside a block comment or a verbatim
// string moving to the next line without restarting the column.
TEST(SquirrelApi, CompileErrorPositions) {
  struct Case {
    const char *src, *expected;
  };
  // Worked trace: in "local x = = 1" the second '=' is at index 10, so the character after it is
  // at 11 and the report is "1:11". On a later line, columns count from 1, so the same text after
  // a newline gives "2:12".
  const Case cases[] = {
      {"local x = = 1", "1:11:expression expected"},
      {"\nlocal x = = 1", "2:12:expression expected"},
      {"class A { 5 }", "1:11:expected 'IDENTIFIER'"},
      {"\nclass A { 5 }", "2:12:expected 'IDENTIFIER'"},
      {"local a = 1e6", "1:11:invalid numeric format"},
      {"\nlocal a = 1e6", "2:12:invalid numeric format"},
      {"# comment", "1:1:expression expected"},
      {"break", "1:5:'break' has to be in a loop block"},
      {"local s = \"abc\n", "1:14:newline in a constant"},
      {"function f() {\n  return 1\n", "3:1:expression expected"},
      {"\nx = )\n", "2:6:expression expected"},
      {"\nx = )x\n", "2:6:expression expected"},
      {"\nlocal 5\n", "2:8:expected 'IDENTIFIER'"},
      {"\nlocal 5 \n", "2:8:expected 'IDENTIFIER'"},
      {"\nprint(2))\n", "2:10:end of statement expected (; or lf)"},
      {"\n  }\n", "2:4:expression expected"},
      {"\n/* a\nbb */ x = ;", "3:17:expression expected"},
      {"\nx <- @\"a\nb\" + ;", "3:16:expression expected"},
      {"\nlocal x = /* never ends\n", "3:25:missing \"*/\" in comment"},
      {"\n/* a\nbb */\nx = ;", "4:6:expression expected"},
      {"/* a\nb */ x = ;", "2:15:expression expected"},
      {"\nx <- \"abc\\q\"", "2:11:unrecognised escaper char"},
      {"\nx <- '\\q'", "2:8:unrecognised escaper char"},
      {"\nx <- 019", "2:8:invalid octal number"},
      {"\nx <- \"ab\ncd\"", "2:9:newline in a constant"},
      {"\nx <- $", "2:7:expression expected"},
      {"\nx <- 1 ` 2", "2:9:end of statement expected (; or lf)"},
      {"\nx <- \x01", "2:6:unexpected character(control)"},
      {"\nx <- @x", "2:7:string expected"},
      {"\nx <- @(a) a", "2:7:string expected"},
      {"\nx <- 1.e", "2:9:exponent expected"},
  };
  VM vm;
  sq_setcompilererrorhandler(vm.v, compileHandler);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.src);
    compileMessage.clear();
    EXPECT_EQ(SQ_ERROR, sq_compilebuffer(vm.v, c.src, (SQInteger)strlen(c.src), "p", SQTrue));
    EXPECT_EQ(std::string("p:") + c.expected, compileMessage);
  }
}

TEST(SquirrelApi, GetOfAMissingSlotFailsAndPopsTheKey) {
  VM vm;
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "level", -1);
  // sq_get pops the key even when the slot is missing, so only the root table remains.
  EXPECT_EQ(SQ_ERROR, sq_get(vm.v, -2));
  EXPECT_EQ(1, sq_gettop(vm.v));
  sq_pushstring(vm.v, "print", -1);
  EXPECT_EQ(SQ_OK, sq_get(vm.v, -2));
  EXPECT_EQ(OT_NATIVECLOSURE, sq_gettype(vm.v, -1));
}

TEST(SquirrelApi, ValueConversions) {
  VM vm;
  struct Case {
    const char *expr;
    SQRESULT intResult;
    SQInteger asInt;
    SQBool truth;
  } cases[] = {
    {"3", SQ_OK, 3, SQTrue},       {"-2.9", SQ_OK, -2, SQTrue},  {"0.0", SQ_OK, 0, SQFalse},
    {"null", SQ_ERROR, 0, SQFalse}, {"\"x\"", SQ_ERROR, 0, SQTrue}, {"false", SQ_ERROR, 0, SQFalse},
  };
  for (const Case &c : cases) {
    std::string src = std::string("return ") + c.expr;
    ASSERT_EQ(SQ_OK, sq_compilebuffer(vm.v, src.c_str(), (SQInteger)src.size(), "conv", SQFalse));
    sq_pushroottable(vm.v);
    // retval true leaves the returned value on top of the closure. settop(0) below clears both.
    ASSERT_EQ(SQ_OK, sq_call(vm.v, 1, SQTrue, SQFalse));
    SQInteger i = 0;
    EXPECT_EQ(c.intResult, sq_getinteger(vm.v, -1, &i)) << c.expr;
    if (c.intResult == SQ_OK) EXPECT_EQ(c.asInt, i) << c.expr;
    SQBool b;
    sq_tobool(vm.v, -1, &b);
    EXPECT_EQ(c.truth, b) << c.expr;
    sq_settop(vm.v, 0);
  }
  sq_pushnull(vm.v);
  SQUserPointer up;
  EXPECT_EQ(SQ_ERROR, sq_getinstanceup(vm.v, -1, &up, nullptr));
  EXPECT_EQ("the object is not a class instance", vm.lastError());
}

SQInteger twoArgs(HSQUIRRELVM v) {
  // The stack top counts `this` plus the arguments, so two(1) returns 2.
  sq_pushinteger(v, sq_gettop(v));
  return 1;
}

TEST(SquirrelApi, ParamsCheckCountsThis) {
  VM vm;
  // 2 means `this` and one argument, so two() with only `this` is refused.
  registerFn(vm.v, "two", twoArgs, 2);
  EXPECT_EQ(SQ_OK, vm.run("::print(two(1))"));
  EXPECT_EQ("2", printed);
  EXPECT_EQ(SQ_ERROR, vm.run("two()", false));
  EXPECT_EQ("wrong number of parameters", vm.lastError());
}

struct Buffer {
  std::string bytes;
  size_t pos = 0;
};
SQInteger writeBuf(SQUserPointer up, SQUserPointer p, SQInteger n) {
  static_cast<Buffer *>(up)->bytes.append((const char *)p, (size_t)n);
  return n;
}
// Returns fewer bytes than asked once the buffer runs out. pos advances so that consecutive reads
// continue where the last one stopped.
SQInteger readBuf(SQUserPointer up, SQUserPointer p, SQInteger n) {
  Buffer *b = static_cast<Buffer *>(up);
  size_t k = std::min((size_t)n, b->bytes.size() - b->pos);
  memcpy(p, b->bytes.data() + b->pos, k);
  b->pos += k;
  return (SQInteger)k;
}

TEST(SquirrelApi, CompiledClosuresRoundTripAndTruncatedOnesFail) {
  VM vm;
  const char *src = "function sq(x) { return x * x }\n::print(sq(7) + \" \" + \"s\")";
  ASSERT_EQ(SQ_OK, sq_compilebuffer(vm.v, src, (SQInteger)strlen(src), "rt", SQFalse));
  Buffer buf;
  ASSERT_EQ(SQ_OK, sq_writeclosure(vm.v, writeBuf, &buf));
  sq_settop(vm.v, 0);
  ASSERT_GE(buf.bytes.size(), 2u);
  EXPECT_EQ((char)0xFA, buf.bytes[0]);
  EXPECT_EQ((char)0xFA, buf.bytes[1]);
  // Reads from the same buffer, starting at pos 0, because writing never moves pos.
  ASSERT_EQ(SQ_OK, sq_readclosure(vm.v, readBuf, &buf));
  sq_pushroottable(vm.v);
  ASSERT_EQ(SQ_OK, sq_call(vm.v, 1, SQFalse, SQFalse));
  EXPECT_EQ("49 s", printed);
  sq_settop(vm.v, 0);
  // Cuts at half, at all but the last byte, and after 3 bytes. Each must fail and leave nothing on
  // the stack.
  for (size_t cut : {buf.bytes.size() / 2, buf.bytes.size() - 1, (size_t)3}) {
    Buffer part;
    part.bytes = buf.bytes.substr(0, cut);
    EXPECT_EQ(SQ_ERROR, sq_readclosure(vm.v, readBuf, &part));
    EXPECT_EQ(0, sq_gettop(vm.v));
  }
}

TEST(SquirrelApi, ClassesFromC) {
  VM vm;
  // A static variable's address is unique and stable for the program's life, so it serves as a
  // type tag.
  static int tag;
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "Native", -1);
  sq_newclass(vm.v, SQFalse);
  sq_settypetag(vm.v, -1, &tag);
  sq_newslot(vm.v, -3, SQFalse);
  ASSERT_EQ(SQ_OK, vm.run("class Derived extends Native {}\n::obj <- Derived()\n"));
  sq_pushstring(vm.v, "obj", -1);
  sq_get(vm.v, -2);
  // up is preset to non-null so the test can see it overwritten. Derived inherits Native's tag, so
  // the check passes, yet no user pointer was ever set.
  SQUserPointer up = (SQUserPointer)1;
  EXPECT_EQ(SQ_OK, sq_getinstanceup(vm.v, -1, &up, &tag));
  EXPECT_EQ(nullptr, up);
  static int other;
  // A tag that matches neither class is refused.
  EXPECT_EQ(SQ_ERROR, sq_getinstanceup(vm.v, -1, &up, &other));
  SQUserPointer t;
  EXPECT_EQ(SQ_OK, sq_gettypetag(vm.v, -1, &t));
  EXPECT_EQ(&tag, t);
}

}  // namespace

namespace {

std::vector<std::string> localNames;
SQInteger localsHandler(HSQUIRRELVM v) {
  for (SQUnsignedInteger i = 0;; i++) {
    // Level 1 is the failing function, because level 0 is this handler. The loop ends at the first
    // index for which sq_getlocal returns no name.
    const SQChar *name = sq_getlocal(v, 1, i);
    if (!name) break;
    sq_tostring(v, -1);
    const SQChar *s;
    sq_getstring(v, -1, &s);
    // A table's text would include its address, so a fixed word stands in for it. Both the local
    // and its string form are popped.
    localNames.push_back(std::string(name) + "=" + (sq_gettype(v, -2) == OT_TABLE ? "TABLE" : s));
    sq_pop(v, 2);
  }
  return 0;
}

TEST(SquirrelApi, LocalsOfAFailingFrameListFreeVariablesFirstAndThisLast) {
  VM vm;
  localNames.clear();
  sq_newclosure(vm.v, localsHandler, 0);
  sq_seterrorhandler(vm.v);
  EXPECT_EQ(SQ_ERROR, vm.run("local k = 3\nlocal f = function(a) : (k) { local b = \"txt\"; throw \"x\" }\nf(1)\n"));
  // The free variable k comes first and `this` last, with b listed before the parameter a.
  std::vector<std::string> expected = {"k=3", "b=txt", "a=1", "this=TABLE"};
  EXPECT_EQ(expected, localNames);
}

}  // namespace

namespace {

TEST(SquirrelApi, DamagedCompiledCodeIsRefusedOrReadSafely) {
  VM vm;
  const char *src =
      "class P { x = 1; function f(a, b = 2) { return a + b + x } }\n"
      "local t = { k = [1, 2.5, \"s\"] }\n"
      "foreach (i, v in t.k) { try { ::print(P().f(i)) } catch (e) {} }\n";
  ASSERT_EQ(SQ_OK, sq_compilebuffer(vm.v, src, (SQInteger)strlen(src), "m", SQFalse));
  Buffer good;
  ASSERT_EQ(SQ_OK, sq_writeclosure(vm.v, writeBuf, &good));
  sq_settop(vm.v, 0);
  // The fixed seed makes every run apply the same damage. Each try changes 1 to 4 bytes (1 + i %
  // 4).
  uint32_t state = 7;
  int accepted = 0;
  for (int i = 0; i < 3000; i++) {
    Buffer bad;
    bad.bytes = good.bytes;
    for (int k = 0; k < 1 + i % 4; k++) {
      state = state * 1103515245u + 12345u;
      // Positions start at 2, so the two leading bytes checked by the round-trip test stay intact.
      size_t pos = 2 + (state >> 8) % (bad.bytes.size() - 2);
      bad.bytes[pos] = (char)(state >> 3);
    }
    // An accepted closure is never run, only read, and then cleared from the stack.
    if (SQ_SUCCEEDED(sq_readclosure(vm.v, readBuf, &bad))) accepted++;
    sq_settop(vm.v, 0);
  }
  // Passes as long as at least one of the 3000 damaged streams is refused.
  EXPECT_LT(accepted, 3000) << "most damage is detected";
}

SQInteger callFailing(HSQUIRRELVM v) {
  sq_pushroottable(v);
  sq_pushstring(v, "failing", -1);
  sq_get(v, -2);
  sq_pushroottable(v);
  // The call pops `this`, leaving root and failing, which the next line removes.
  SQRESULT r = sq_call(v, 1, SQFalse, SQTrue);
  sq_pop(v, 2);
  // Returning the failed result makes the native call itself fail with the same last error, so the
  // script's try receives "inner failure".
  return r;
}

TEST(SquirrelApi, HandlerFiresForANestedCallEvenUnderAnOuterTry) {
  VM vm;
  seenStack.clear();
  sq_newclosure(vm.v, recordingHandler, 0);
  sq_seterrorhandler(vm.v);
  registerFn(vm.v, "callFailing", callFailing);
  ASSERT_EQ(SQ_OK, vm.run("function failing() { throw \"inner failure\" }\n"
                          "try { callFailing() } catch (e) { ::print(\"caught \" + e) }\n"));
  EXPECT_EQ("caught inner failure", printed);
  ASSERT_FALSE(seenStack.empty());
  EXPECT_EQ("inner failure", seenStack.back()) << "reported once, by the inner call";
  EXPECT_EQ(1, std::count(seenStack.begin(), seenStack.end(), std::string("inner failure")));
}

}  // namespace

namespace {

// A value class bound the way the binding layer binds one: the C++ object in
// the instance's user pointer, properties through native _get/_set,
// operators as native metamethods.
struct Vec2 {
  float x = 0, y = 0;
};
SQInteger vecRelease(SQUserPointer p, SQInteger) {
  delete static_cast<Vec2 *>(p);
  return 0;
}
// The address of vecRelease serves as the type tag, matching the tag set on the class in the test.
// The result is null for other instances or for an instance that has no user pointer yet.
Vec2 *self(HSQUIRRELVM v, SQInteger idx = 1) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, idx, &p, (SQUserPointer)&vecRelease)) || !p) return nullptr;
  return static_cast<Vec2 *>(p);
}
SQInteger pushVec(HSQUIRRELVM v, const Vec2 &value) {
  sq_pushroottable(v);
  sq_pushstring(v, "Vec2", -1);
  sq_get(v, -2);
  sq_createinstance(v, -1);
  // The instance owns its Vec2, which vecRelease frees.
  sq_setinstanceup(v, -1, new Vec2(value));
  sq_setreleasehook(v, -1, vecRelease);
  return 1;
}
SQInteger vecCtor(HSQUIRRELVM v) {
  // The constructor's check of -1 lets any number of arguments through, so Vec2(1, 2, 3) ignores
  // the extra ones.
  sq_setinstanceup(v, 1, new Vec2());
  sq_setreleasehook(v, 1, vecRelease);
  return 0;
}
SQInteger vecGet(HSQUIRRELVM v) {
  Vec2 *p = self(v);
  const SQChar *k;
  if (!p) return sq_throwerror(v, "the object is not a class instance");
  sq_getstring(v, 2, &k);
  if (!strcmp(k, "x")) sq_pushfloat(v, p->x);
  else if (!strcmp(k, "y")) sq_pushfloat(v, p->y);
  else return sq_throwerror(v, (std::string("the index '") + k + "' does not exist").c_str());
  return 1;
}
SQInteger vecSet(HSQUIRRELVM v) {
  Vec2 *p = self(v);
  const SQChar *k;
  SQFloat f;
  if (!p) return sq_throwerror(v, "the object is not a class instance");
  sq_getstring(v, 2, &k);
  sq_getfloat(v, 3, &f);
  if (!strcmp(k, "x")) p->x = f;
  else if (!strcmp(k, "y")) p->y = f;
  else return sq_throwerror(v, (std::string("the index '") + k + "' does not exist").c_str());
  return 0;
}
SQInteger vecMul(HSQUIRRELVM v) {
  Vec2 *p = self(v);
  SQFloat f;
  // Only an instance on the left reaches _mul. With 2.0 * v the float's own arithmetic fails,
  // giving the "arith op" text in the expected output.
  if (!p || SQ_FAILED(sq_getfloat(v, 2, &f))) return sq_throwerror(v, "the object is not a class instance");
  return pushVec(v, Vec2{p->x * f, p->y * f});
}

TEST(SquirrelApi, NativeValueClassWithPropertiesAndOperators) {
  VM vm;
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "Vec2", -1);
  sq_newclass(vm.v, SQFalse);
  sq_settypetag(vm.v, -1, (SQUserPointer)&vecRelease);
  struct {
    const char *name;
    SQFUNCTION f;
    SQInteger n;
  } methods[] = {{"constructor", vecCtor, -1}, {"_get", vecGet, 2}, {"_set", vecSet, 3}, {"_mul", vecMul, 2}};
  for (auto &m : methods) {
    sq_pushstring(vm.v, m.name, -1);
    sq_newclosure(vm.v, m.f, 0);
    sq_setparamscheck(vm.v, m.n, nullptr);
    sq_newslot(vm.v, -3, SQFalse);
  }
  // Stores the finished class in the root table under "Vec2", then pops the root.
  sq_newslot(vm.v, -3, SQFalse);
  sq_pop(vm.v, 1);
  // v becomes (1.5, 2), so w = v * 2.0 is (3, 4), and the first print gives "3,4 1.5".
  ASSERT_EQ(SQ_OK, vm.run("local v = Vec2(1, 2, 3)\nv.x = 1.5\nv.y = 2\nlocal w = v * 2.0\n"
                          "::print(w.x + \",\" + w.y + \" \" + v.x)\n"
                          "try { v.z } catch (e) { ::print(\" \" + e) }\n"
                          "try { v.z = 1 } catch (e) { ::print(\" \" + e) }\n"
                          "try { 2.0 * v } catch (e) { ::print(\" \" + e) }\n"
                          "::print(\" \" + (\"_get\" in Vec2) + \" \" + (\"constructor\" in Vec2))\n"));
  // The metamethods a host adds are no members of the class.
  EXPECT_EQ("3,4 1.5 the index 'z' does not exist the index 'z' does not exist "
            "arith op * on between 'float' and 'instance' false true",
            printed);
}

// sq_wakeupvm with throwerror raises the last error at the suspend call inside
// the thread: a try there catches it; without one the thread ends and the
// wakeup fails with that error.
TEST(SquirrelApi, WakeupWithThrowErrorRaisesInsideTheThread) {
  VM vm;
  ASSERT_EQ(SQ_OK, vm.run("function worker() {\n"
                          "  try { suspend(\"s1\") } catch (e) { ::print(\"caught \" + e + \";\") }\n"
                          "  local r = suspend(\"s2\")\n"
                          "  ::print(\"not reached\")\n"
                          "}\n"
                          "t <- newthread(worker)\n"
                          "::print(t.call() + \";\")\n"));
  sq_pushroottable(vm.v);
  sq_pushstring(vm.v, "t", -1);
  ASSERT_EQ(SQ_OK, sq_get(vm.v, -2));
  HSQUIRRELVM t = nullptr;
  ASSERT_EQ(SQ_OK, sq_getthread(vm.v, -1, &t));
  struct {
    const char *error;
    SQRESULT result;
    const char *returned;
    SQInteger state;
  } cases[] = {{"first", SQ_OK, "s2", SQ_VMSTATE_SUSPENDED}, {"second", SQ_ERROR, nullptr, SQ_VMSTATE_IDLE}};
  for (auto &c : cases) {
    SQInteger top = sq_gettop(t);
    // Sets t's last error, which the wakeup below raises at t's pending suspend.
    sq_throwerror(t, c.error);
    // The flags ask for the thread's result to be pushed (retval) and for the last error to be
    // thrown inside it (throwerror). The first wakeup is caught by the try and the thread runs on
    // to suspend("s2"). The second has no try, so the thread ends idle and the error is returned.
    EXPECT_EQ(c.result, sq_wakeupvm(t, SQFalse, SQTrue, SQFalse, SQTrue)) << c.error;
    EXPECT_EQ(c.state, sq_getvmstate(t)) << c.error;
    if (c.returned) {
      const SQChar *s = "";
      ASSERT_EQ(SQ_OK, sq_getstring(t, -1, &s));
      EXPECT_STREQ(c.returned, s);
      sq_pop(t, 1);
      EXPECT_EQ(top, sq_gettop(t));
    } else {
      sq_getlasterror(t);
      const SQChar *s = "";
      sq_getstring(t, -1, &s);
      EXPECT_STREQ(c.error, s);
      sq_pop(t, 1);
    }
  }
  // Pops the root table and the thread value fetched above.
  sq_pop(vm.v, 2);
  EXPECT_EQ("s1;caught first;", printed);
}

}  // namespace
