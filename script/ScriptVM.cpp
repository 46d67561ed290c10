/*
 * Opens and configures the Squirrel machine, routes its print output to the debugger, and compiles
 * and runs script files and strings. The constructor's order matters: the libraries are registered
 * into the root table pushed for them, the error handlers come next, and the setup script runs
 * last.
 */
#include "script/ScriptVM.h"

#include <algorithm>
#include <cstdio>

#include "core/FilePath.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"
#include "squirrel/bind/Script.h"
#include "squirrel/bind/Table.h"
#include "squirrel/stdlib/include/sqstdlib.h"

namespace Thornwick {
namespace {

constexpr SQInteger kStackSize = 1024;
constexpr size_t kPrintBuffer = 8192;

// Squirrel's printf-style callback; it forwards its arguments unchanged.
void printFunction(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  scriptPrint(format, args);
  va_end(args);
}

}  // namespace

void scriptPrint(const char* format, va_list args) {
  char buffer[kPrintBuffer];
  // vsnprintf returns the length the full text would have, so a 9000-character text gives n =
  // 9000, which is cut to 8191 below. A negative n means formatting failed, and nothing is
  // printed.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return;
  os::debugOutput(std::string_view(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1)));
}

ScriptVM::ScriptVM() : Singleton<ScriptVM>(this) {
  vm = bind::openVM(kStackSize);
  // Makes the bind helpers that take no VM use this one.
  bind::setDefaultVM(vm);
  sq_setprintfunc(vm, &printFunction);
  // The register functions add into the table on top of the stack, which is popped again
  // afterwards.
  sq_pushroottable(vm);
  sqstd_register_bloblib(vm);
  sqstd_register_iolib(vm);
  sqstd_register_systemlib(vm);
  sqstd_register_mathlib(vm);
  sqstd_register_stringlib(vm);
  sqrat_register_importlib(vm);
  sq_poptop(vm);
  sqstd_seterrorhandlers(vm);
  loadSetupScript();
}

ScriptVM::~ScriptVM() {
  // Handles still held anywhere (this one's included) turn into no-ops.
  bind::closeVM(vm);
  vm = nullptr;
}

bool ScriptVM::runFile(const std::string& name) {
  const FilePath path(name);
  // Example: "sub/foo" becomes the script asset folder, a backslash and "foo", and ".nut" is then
  // appended.
  std::string file = path.relative ? os::nativePath(getAssetPath("script") + "\\" + path.getFileName()) : name;
  if (path.getExtension().empty()) file += ".nut";
  bind::Object closure = bind::loadFile(vm, file, /*printErrors=*/true);
  if (closure.IsNull()) return false;
  // The run's outcome is not checked; true only means the file compiled.
  bind::runClosure(vm, closure);
  return true;
}

bool ScriptVM::runString(const std::string& text) {
  bind::Object closure = bind::compileText(vm, text, "", /*printErrors=*/true);
  if (closure.IsNull()) return false;
  bind::runClosure(vm, closure);
  return true;
}

void ScriptVM::loadSetupScript() {
  runFile("_SQVMSetup.nut");
  bind::Function found(bind::RootTable(vm), "SQVMsetup");
  setupFunction = found;
}

}  // namespace Thornwick
