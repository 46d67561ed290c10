#pragma once
// ScriptBehavior: a behaviour script as objects and the Factory see it (the
// IBehavior they call, reloadable in place), over the script library's
// Behavior, which reads the file and keeps its handler functions.
//
// A call hands the function the object (as an "Object" instance) and the
// argument after it: a text as a string, a store as a "RawStore" instance
// holding a copy that the script machine owns. A call may reload or delete
// this very behaviour (a script that refreshes the behaviours or unloads the
// level): the call holds its own reference to the function and touches
// nothing of the behaviour after it returns.
#include <string>
#include <vector>

#include "objects/Factory.h"
#include "script/Behavior.h"

namespace Thornwick {

class ScriptBehavior : public ReloadableBehavior {
 public:
  // Loads "./assets/script/<name>.nut".
  explicit ScriptBehavior(const std::string& name) : script(name) {}

  const std::string& getName() const override { return script.name; }
  std::vector<std::string> messageNames() const override;
  bool hasFunction(const std::string& functionName) const override;
  void callMessage(const std::string& message, Object& object, const RawStore& args) override;
  void callFunction(const std::string& functionName, Object& object, BehaviorArgument argument) override;
  void reload() override { script.reload(); }

  Behavior script;
};

}  // namespace Thornwick
