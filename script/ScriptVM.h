#pragma once
// ScriptVM: the one Squirrel machine every script of the game runs in.
//
// The core builds it while the core itself is built, during static
// initialisation before main, and the working directory is then the one the
// process started in. Construction opens the machine with a stack of 1024,
// installs the print function, registers the standard libraries blob, io,
// system, math and string in that order, then "import", installs the
// standard error handlers and runs "_SQVMSetup.nut" from the script folder:
// the setup script sees the standard libraries and "import" only, because
// the engine binds its classes later, at core start-up.
//
// All scripts share its root table; the host never clears it. Script errors
// are never reported to callers as exceptions: the handlers print them to the
// debugger output, and runFile and runString answer whether the script
// compiled.
#include <cstdarg>
#include <string>

#include "core/Singleton.h"
#include "squirrel/bind/Function.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class ScriptVM : public Singleton<ScriptVM> {
public:
  ScriptVM();
  virtual ~ScriptVM();

  // A relative name is looked up by its file name alone in the script folder
  // ("sub/foo.nut" opens foo.nut there); an absolute one is opened as given.
  // ".nut" is added when the name has no extension. True when the file
  // compiled, whether or not its run ended in an error.
  bool runFile(const std::string& name);
  // Compiles the text under the source name "" and runs it; true when it
  // compiled.
  bool runString(const std::string& text);
  // Runs "_SQVMSetup.nut" and takes its root-table function "SQVMsetup".
  void loadSetupScript();

  HSQUIRRELVM vm = nullptr;
  bind::Function setupFunction;  // held for the machine's lifetime, never called
};

// The machine's print function: the text formatted into 8192 bytes (at most
// 8191 characters; a longer text is cut) and written to the debugger output
// as it is, with no line end added.
void scriptPrint(const char* format, va_list args);

}  // namespace Thornwick
