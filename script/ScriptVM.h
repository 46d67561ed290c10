#pragma once
// The script machine: the Squirrel host the core owns. It runs the engine's
// scripts from the script folder ("./assets/script/"). Until the host is
// built, running a script does nothing and answers false.
#include <string>

namespace Thornwick {

class ScriptVM {
 public:
  // Runs the script of that file name from the script folder; true when it
  // ran.
  bool runFile(const std::string& fileName);
};

}  // namespace Thornwick
