#pragma once
// Script: a compiled script held for one VM, to be run once or many times.
//
// CompileFile reads a source or compiled file through the standard loader,
// CompileString compiles a text under the source name ""; both print compile
// errors through the VM's compiler error handler and throw Exception with the
// VM's error text when nothing compiled. Run calls the script with the root
// table as `this` and errors raised to the VM's error handler; it answers
// false after a run-time error, which the handler has printed. The stack is
// left as found in every case.
//
// loadFile, compileText and runClosure are the same steps without the
// holder, for callers that answer false instead of throwing.
#include <string>

#include "squirrel/bind/Exception.h"
#include "squirrel/bind/Object.h"

namespace Thornwick::bind {

// The compiled closure, or a null handle (the error left as the last error).
Object loadFile(HSQUIRRELVM v, const std::string& path, bool printErrors);
Object compileText(HSQUIRRELVM v, const std::string& text, const std::string& sourceName, bool printErrors);
// Calls the closure with the root table as `this`; false after a run-time error.
bool runClosure(HSQUIRRELVM v, const Object& closure);

class Script : public Object {
public:
  explicit Script(HSQUIRRELVM v = defaultVM()) : vm_(v) {}

  void CompileFile(const std::string& path);
  void CompileString(const std::string& text, const std::string& sourceName = "");
  bool Run();

private:
  HSQUIRRELVM vm_;
};

}  // namespace Thornwick::bind
