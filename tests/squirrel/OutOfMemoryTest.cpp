// Out of memory: each allocation of a script's run (and of its compiling)
// fails in turn. The run ends in the script error "out of memory" or, where the
// script catches it, goes on; nothing aborts, crashes or leaks, and the same VM
// runs a script afterwards.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include "squirrel/include/squirrel.h"

namespace {
// Allocations left before one fails; -1 when none should.
long failCountdown = -1;
// While set, every allocation fails.
bool failAll = false;

bool injected() { return failAll || (failCountdown >= 0 && failCountdown-- == 0); }
}  // namespace

// The whole test program allocates through these; they fail only when armed.
void *operator new(std::size_t n) {
  if (injected()) throw std::bad_alloc();
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t n) { return operator new(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

std::string printed;
void capture(HSQUIRRELVM, const SQChar *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  printed += buf;
}

std::string lastError(HSQUIRRELVM v) {
  sq_getlasterror(v);
  const SQChar *s = "(not a string)";
  sq_getstring(v, -1, &s);
  std::string r = s;
  sq_pop(v, 1);
  return r;
}

struct Case {
  const char *name, *src, *expected;
};

// Each one grows what a script grows: tables, arrays, strings, closures,
// classes, frames, generators, threads, and the error path itself.
const Case cases[] = {
    {"containers",
     "local t = {}\nfor (local i = 0; i < 40; i++) t[i] <- [i, \"k\" + i, {v = i}]\n"
     "local a = []; foreach (k, v in t) a.append(v[1]); a.sort()\nprint(a.len() + a[0] + \"\\n\")",
     "40k0\n"},
    {"classes",
     "class A { x = null; constructor(v) { x = [v] } function _get(k) { return k + x[0] } }\n"
     "class B extends A { function m() { return clone this } }\n"
     "local s = \"\"; for (local i = 0; i < 10; i++) s += B(i).m().zz\nprint(s + \"\\n\")",
     "zz0zz1zz2zz3zz4zz5zz6zz7zz8zz9\n"},
    {"calls",
     "function f(n, ...) { return n == 0 ? vargc : f(n - 1, n, n) }\n"
     "local c = function(x):(f) { return f(x) }\nprint(c(30) + \" \" + c.call(this, 5) + \"\\n\")",
     "2 2\n"},
    {"generators and threads",
     "function g(n) { if (n > 0) foreach (v in g(n - 1)) yield v + 1; else yield 0 }\n"
     "local t = newthread(function(n) { foreach (v in g(n)) suspend(v); return \"end\" })\n"
     "print(t.call(12) + \" \" + t.wakeup() + \"\\n\")",
     "12 end\n"},
    {"errors",
     "local n = 0\nfor (local i = 0; i < 20; i++) try { throw \"e\" + i } catch (e) { n++ }\n"
     "try { local x = null; x.y } catch (e) { print(e + \" \" + n + \"\\n\") }",
     "the index 'y' does not exist 20\n"},
};

// Returns whether the armed allocation was reached.
bool runOnce(const Case &c, long failAt, bool armCompile) {
  SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(failAt) +
               (armCompile ? " of compiling" : " of running"));
  printed.clear();
  HSQUIRRELVM v = sq_open(64);
  sq_setprintfunc(v, capture);
  if (armCompile) failCountdown = failAt;
  SQRESULT r = sq_compilebuffer(v, c.src, (SQInteger)strlen(c.src), "oom", SQFalse);
  bool fired = false;
  if (armCompile) {
    fired = failCountdown == -1;
    failCountdown = -1;
    if (SQ_FAILED(r)) EXPECT_EQ("out of memory", lastError(v));
    else EXPECT_FALSE(fired) << "the compiler swallowed a failed allocation";
  }
  if (SQ_SUCCEEDED(r)) {
    sq_pushroottable(v);
    if (!armCompile) failCountdown = failAt;
    r = sq_call(v, 1, SQFalse, SQTrue);
    if (!armCompile) fired = failCountdown == -1;
    failCountdown = -1;
    if (SQ_FAILED(r)) {
      EXPECT_TRUE(fired);
      EXPECT_EQ("out of memory", lastError(v));
    } else if (!fired) {
      EXPECT_EQ(c.expected, printed);
    } else {
      // Caught by a try of the script.
      EXPECT_TRUE(printed == c.expected || printed.find("out of memory") != std::string::npos) << printed;
    }
    sq_settop(v, 0);
  }
  // The VM still works.
  printed.clear();
  const char *after = "print(\"ok\" + [1, 2].len())";
  EXPECT_EQ(SQ_OK, sq_compilebuffer(v, after, (SQInteger)strlen(after), "after", SQFalse));
  sq_pushroottable(v);
  EXPECT_EQ(SQ_OK, sq_call(v, 1, SQFalse, SQFalse));
  EXPECT_EQ("ok2", printed);
  sq_close(v);
  return fired;
}

// Fails the n-th allocation for every n until a run needs fewer than n; returns that n.
// Stops at the first n that fails a check, so one fault is reported once.
long failEveryAllocation(const Case &c, bool armCompile) {
  const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  long n = 0;
  for (int parts = result->total_part_count(); runOnce(c, n, armCompile) && result->total_part_count() == parts;) n++;
  return n;
}

TEST(SquirrelOutOfMemory, EveryFailedAllocationOfARunIsAScriptError) {
  for (const Case &c : cases) EXPECT_GT(failEveryAllocation(c, false), 5) << c.name;
}

TEST(SquirrelOutOfMemory, EveryFailedAllocationOfCompilingIsACompileError) {
  for (const Case &c : cases) EXPECT_GT(failEveryAllocation(c, true), 5) << c.name;
}

// A host closes its VM when memory has run out, so closing allocates nothing,
// whatever the VM still holds: cycles, weak references, instances, a
// generator, a suspended thread.
TEST(SquirrelOutOfMemory, ClosingNeedsNoMemory) {
  HSQUIRRELVM v = sq_open(64);
  const char *src =
      "::keep <- []\n"
      "for (local i = 0; i < 300; i++) { local t = {n = i}; t.self <- t; keep.append(t.weakref()); keep.append(\"s\" + i) }\n"
      "class A { x = null } ::a <- A(); ::a.x = ::a\n"
      "::g <- (function() { yield 1 })()\n"
      "::th <- newthread(function() { suspend(1) }); ::th.call()\n";
  ASSERT_EQ(SQ_OK, sq_compilebuffer(v, src, (SQInteger)strlen(src), "close", SQFalse));
  sq_pushroottable(v);
  ASSERT_EQ(SQ_OK, sq_call(v, 1, SQFalse, SQFalse));
  bool closed = false;
  failAll = true;
  try {
    sq_close(v);
    closed = true;
  } catch (const std::bad_alloc &) {
  }
  failAll = false;
  EXPECT_TRUE(closed) << "closing the VM needed memory";
}

}  // namespace
