/*
 * Collects each VM's print output in a string of its own, kept in a process-wide map keyed by the
 * VM handle, so several runners can live side by side. The constructor registers the standard
 * libraries into the root table. The run methods compile, call with the root table as `this`, and
 * put the stack back to the height they found it at.
 */
#include "ScriptRunner.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include "squirrel/stdlib/include/sqstdaux.h"
#include "squirrel/stdlib/include/sqstdblob.h"
#include "squirrel/stdlib/include/sqstdimport.h"
#include "squirrel/stdlib/include/sqstdio.h"
#include "squirrel/stdlib/include/sqstdmath.h"
#include "squirrel/stdlib/include/sqstdstring.h"
#include "squirrel/stdlib/include/sqstdsystem.h"

namespace sqstdtest {

namespace {

// The function-local static is built on first use, before any runner needs it.
std::map<HSQUIRRELVM, std::string>& outputs() {
  static std::map<HSQUIRRELVM, std::string> all;
  return all;
}

void collect(HSQUIRRELVM v, const SQChar* format, ...) {
  // Text from a single print call beyond 8191 bytes is cut off by vsnprintf.
  char buffer[8192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  outputs()[v] += buffer;
}

}  // namespace

ScriptRunner::ScriptRunner() : vm_(sq_open(1024)) {
  outputs()[vm_];
  sq_setprintfunc(vm_, collect);
  sq_pushroottable(vm_);
  sqstd_register_bloblib(vm_);
  sqstd_register_iolib(vm_);
  sqstd_register_systemlib(vm_);
  sqstd_register_mathlib(vm_);
  sqstd_register_stringlib(vm_);
  sqrat_register_importlib(vm_);
  // Pops the root table that the library registrations above filled.
  sq_pop(vm_, 1);
  sqstd_seterrorhandlers(vm_);
}

ScriptRunner::~ScriptRunner() {
  sq_close(vm_);
  outputs().erase(vm_);
}

const std::string& ScriptRunner::output() const { return outputs()[vm_]; }

std::string ScriptRunner::take() {
  std::string out;
  // The swap hands back the text and leaves this VM's entry empty.
  out.swap(outputs()[vm_]);
  return out;
}

bool ScriptRunner::runFile(const std::string& path) {
  SQInteger top = sq_gettop(vm_);
  if (SQ_FAILED(sqstd_loadfile(vm_, path.c_str(), SQTrue))) return false;
  sq_pushroottable(vm_);
  // The call's result is ignored: a runtime error goes to the error handlers and so into the
  // output, and the return value reports only whether compiling succeeded.
  sq_call(vm_, 1, SQFalse, SQTrue);
  // Restores the height whether or not the call failed.
  sq_settop(vm_, top);
  return true;
}

bool ScriptRunner::runString(const std::string& text, const char* source) {
  SQInteger top = sq_gettop(vm_);
  if (SQ_FAILED(sq_compilebuffer(vm_, text.c_str(), static_cast<SQInteger>(text.size()), source, SQTrue))) return false;
  sq_pushroottable(vm_);
  sq_call(vm_, 1, SQFalse, SQTrue);
  sq_settop(vm_, top);
  return true;
}

void ScriptRunner::setGlobal(const char* name, const std::string& value) {
  sq_pushroottable(vm_);
  sq_pushstring(vm_, name, -1);
  sq_pushstring(vm_, value.c_str(), static_cast<SQInteger>(value.size()));
  sq_newslot(vm_, -3, SQFalse);
  sq_pop(vm_, 1);
}

}  // namespace sqstdtest
