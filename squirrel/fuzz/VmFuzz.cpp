// Fuzz target for the VM: every script that compiles is run, with the
// standard libraries registered, on an interpreter built with an instruction
// budget (SQ_STEP_BUDGET), so loops of every kind (while, foreach, recursion,
// generators, threads, metamethods called back from native code) end in a
// script error once the budget is spent. Any input must end in a result or a
// script error: never a crash, a sanitizer report, a leak or a hang.
//
// The io and system libraries run in a sandbox: every path a script passes
// is taken as a file name inside a scratch folder of this process (emptied
// after each input that could have written there), the standard streams are
// /dev/null, and system() runs nothing. A suspended main VM is woken a few
// times, and the cycle collector runs before the VM is closed, all within
// the input's share of memory (MemoryCap.cpp).
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "core/Random.h"
#include "squirrel/fuzz/MemoryCap.h"
#include "squirrel/include/squirrel.h"
#include "squirrel/src/VM.h"
#include "squirrel/stdlib/include/sqstdlib.h"

#ifndef SQ_STEP_BUDGET
#error "the VM fuzz target needs the interpreter built with SQ_STEP_BUDGET"
#endif

namespace {

// Instructions per input: enough for every conformance script's opening and
// for most of the shorter ones whole, few enough that an input which loops
// takes a few tens of milliseconds under the sanitizers.
constexpr long long kStepBudget = 200000;

std::filesystem::path scratch;
bool scratchTouched = false;

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

// libFuzzer ends a run without running exit handlers, so each run also
// removes the folders of runs whose process is gone.
void makeScratch() {
  const std::string prefix = "squirrel_vm_fuzz_";
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  for (auto it = std::filesystem::directory_iterator(base, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && !std::filesystem::exists("/proc/" + name.substr(prefix.size())))
      std::filesystem::remove_all(it->path(), ec);
  }
  scratch = base / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(scratch, ec);
  atexit(removeScratch);
}

void emptyScratch() {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(scratch, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    std::filesystem::remove_all(it->path(), ec);
}

// A script's path as a name in the scratch folder: every character that is
// not a letter, a digit, '_', '-' or a '.' after the first becomes '_', and
// an empty path is "_" (not the folder itself, which remove() would delete).
std::string inScratch(const char* path) {
  std::string name;
  for (size_t i = 0; path[i] && i < 64; i++) {
    char c = path[i];
    bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || (c == '.' && i > 0);
    name += plain ? c : '_';
  }
  if (name.empty()) name = "_";
  return (scratch / name).string();
}

// Calls the library function held as this closure's free variable with the
// same arguments, the strings among arguments 2 .. npaths + 1 taken as names
// in the scratch folder. The wrapped function checks its parameters itself.
SQInteger forward(HSQUIRRELVM v, SQInteger npaths) {
  SQInteger top = sq_gettop(v);  // the arguments, then the free variable
  scratchTouched = true;
  sq_push(v, top);
  for (SQInteger i = 1; i < top; i++) {
    const SQChar* s;
    if (i >= 2 && i <= npaths + 1 && sq_gettype(v, i) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, i, &s)))
      sq_pushstring(v, inScratch(s).c_str(), -1);
    else
      sq_push(v, i);
  }
  if (SQ_FAILED(sq_call(v, top - 1, SQTrue, SQFalse))) return SQ_ERROR;
  return 1;
}
SQInteger onePath(HSQUIRRELVM v) { return forward(v, 1); }
SQInteger twoPaths(HSQUIRRELVM v) { return forward(v, 2); }

SQInteger noShell(HSQUIRRELVM v) {
  sq_pushinteger(v, -1);
  return 1;
}

// Replaces the slot `name` of the table or class at idx by `f` wrapping it.
void wrap(HSQUIRRELVM v, SQInteger idx, const char* name, SQFUNCTION f) {
  sq_pushstring(v, name, -1);
  sq_pushstring(v, name, -1);
  if (SQ_FAILED(sq_rawget(v, idx - 2))) {
    sq_pop(v, 1);
    return;
  }
  sq_newclosure(v, f, 1);
  sq_setnativeclosurename(v, -1, name);
  sq_rawset(v, idx - 2);
}

void setStream(HSQUIRRELVM v, const char* name, FILE* f) {
  sq_pushstring(v, name, -1);
  if (SQ_FAILED(sqstd_createfile(v, f, SQFalse))) {
    sq_pop(v, 1);
    return;
  }
  sq_rawset(v, -3);
}

// With the root table on top of the stack.
void sandbox(HSQUIRRELVM v) {
  static FILE* nullIn = fopen("/dev/null", "rb");
  static FILE* nullOut = fopen("/dev/null", "wb");
  if (nullIn && nullOut) {
    setStream(v, "stdin", nullIn);
    setStream(v, "stdout", nullOut);
    setStream(v, "stderr", nullOut);
  }
  for (const char* name : {"loadfile", "dofile", "writeclosuretofile", "remove"}) wrap(v, -1, name, onePath);
  wrap(v, -1, "rename", twoPaths);
  sq_pushstring(v, "file", -1);
  if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
    // The class has instances already (the streams): its constructor can
    // still be replaced, being a member it has.
    wrap(v, -1, "constructor", onePath);
    sq_pop(v, 1);
  }
  sq_pushstring(v, "system", -1);
  sq_newclosure(v, noShell, 0);
  sq_setparamscheck(v, 2, ".s");
  sq_setnativeclosurename(v, -1, "system");
  sq_rawset(v, -3);
  // The standard libraries' scripts, which are seeds, name their files in `tempdir`.
  sq_pushstring(v, "tempdir", -1);
  sq_pushstring(v, "tmp", -1);
  sq_rawset(v, -3);
}

// Output is formatted, so that a bad argument list would show, and dropped,
// unless SQUIRREL_FUZZ_PRINT is set (to see what an input does).
bool printing = getenv("SQUIRREL_FUZZ_PRINT") != nullptr;
void discard(HSQUIRRELVM, const SQChar* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  if (printing) vfprintf(stderr, fmt, ap);
  else vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (scratch.empty()) makeScratch();
  Thornwick::seedRandom(1);
  sqfuzz::startInput();
  HSQUIRRELVM v = sq_open(256);
  sq_setprintfunc(v, discard);
  sq_pushroottable(v);
  sqstd_register_bloblib(v);
  sqstd_register_iolib(v);
  sqstd_register_systemlib(v);
  sqstd_register_mathlib(v);
  sqstd_register_stringlib(v);
  sandbox(v);
  sq_pop(v, 1);
  sqstd_seterrorhandlers(v);
  v->ss->stepsLeft = kStepBudget;
  if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const SQChar*>(data), static_cast<SQInteger>(size), "fuzz",
                                    SQTrue))) {
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQTrue);
    for (int wakeups = 0; wakeups < 4 && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED; wakeups++)
      sq_wakeupvm(v, SQFalse, SQFalse, SQTrue, SQFalse);
    // The collector needs memory of its own, which the input may have used up.
    try {
      sq_collectgarbage(v);
    } catch (const std::bad_alloc&) {
    }
  }
  sq_close(v);  // needs none
  sqfuzz::endInput();
  if (scratchTouched) {
    emptyScratch();
    scratchTouched = false;
  }
  return 0;
}
