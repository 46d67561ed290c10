#pragma once
// A VM equipped as the engine's script host equips it (blob, io, system,
// math and string libraries, import, the standard error handlers), whose
// print output is collected for comparison.
#include <string>

#include "squirrel/include/squirrel.h"

namespace sqstdtest {

class ScriptRunner {
 public:
  ScriptRunner();
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  HSQUIRRELVM vm() const { return vm_; }
  // Everything printed so far; `take` also clears it.
  const std::string& output() const;
  std::string take();

  // Runs the file with the root table as `this`, as the host does; false when
  // it did not compile (or could not be read).
  bool runFile(const std::string& path);
  // Compiles and runs a text; the host's runString uses the source name "".
  bool runString(const std::string& text, const char* source = "");
  // Sets a root-table string slot, for paths the scripts need.
  void setGlobal(const char* name, const std::string& value);

 private:
  HSQUIRRELVM vm_;
};

}  // namespace sqstdtest
