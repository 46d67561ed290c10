/*
 * Compiles script files or text into closures and runs them, leaving the VM stack at the height it
 * had on entry. The free functions answer a null handle or false on failure; Script wraps them,
 * releasing its held closure before compiling and throwing Exception with the VM's last error text
 * when nothing compiled.
 */
#include "squirrel/bind/Script.h"

#include "platform/os/Debug.h"
#include "platform/os/Files.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/include/sqstdio.h"

namespace Thornwick::bind {
namespace {

// The handle is taken before cutting back, so the closure stays referenced after it leaves the
// stack.
Object takeTop(HSQUIRRELVM v, SQRESULT r, SQInteger top) {
  Object out;
  if (SQ_SUCCEEDED(r)) out = Object(v, -1);
  sq_settop(v, top);
  return out;
}

}  // namespace

Object loadFile(HSQUIRRELVM v, const std::string& path, bool printErrors) {
  const SQInteger top = sq_gettop(v);
  // Read here rather than by the library's loader, so that a file that
  // cannot be read is printed with its reason, as a compile error is.
  std::vector<uint8_t> bytes;
  if (std::string why = os::readWholeFile(path, bytes, os::limits::kScript); !why.empty()) {
    if (printErrors) os::debugOutput("Script file " + os::quoted(path) + ": " + why + "\n");
    // sq_throwerror sets the last error for lastErrorText and yields a failed result, so the
    // answer is a null handle.
    return takeTop(v, sq_throwerror(v, "cannot open the file"), top);
  }
  return takeTop(v, sqstd::loadScriptBytes(v, std::move(bytes), path.c_str(), printErrors ? SQTrue : SQFalse), top);
}

Object compileText(HSQUIRRELVM v, const std::string& text, const std::string& sourceName, bool printErrors) {
  const SQInteger top = sq_gettop(v);
  SQRESULT r = sq_compilebuffer(v, text.data(), static_cast<SQInteger>(text.size()), sourceName.c_str(),
                                printErrors ? SQTrue : SQFalse);
  return takeTop(v, r, top);
}

bool runClosure(HSQUIRRELVM v, const Object& closure) {
  if (closure.IsNull() || !closure.GetVM()) return false;
  const SQInteger top = sq_gettop(v);
  try {
    closure.push(v);
    sq_pushroottable(v);
    // One parameter, the root table as `this`; the return value is not kept.
    const bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
    sq_settop(v, top);
    return ok;
  } catch (...) {
    sq_settop(v, top);
    throw;
  }
}

void Script::CompileFile(const std::string& path) {
  Release();
  Object c = loadFile(vm_, path, true);
  if (c.IsNull()) throw Exception(lastErrorText(vm_));
  static_cast<Object&>(*this) = std::move(c);
}

void Script::CompileString(const std::string& text, const std::string& sourceName) {
  Release();
  Object c = compileText(vm_, text, sourceName, true);
  if (c.IsNull()) throw Exception(lastErrorText(vm_));
  static_cast<Object&>(*this) = std::move(c);
}

bool Script::Run() { return runClosure(vm_, *this); }

}  // namespace Thornwick::bind
