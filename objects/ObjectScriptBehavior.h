#pragma once
// ScriptBehavior<B>: a behaviour script as objects see it, over the script
// library's behaviour class B (its name and its two handler tables of
// bind::Function handles). It is a template so that the objects need not
// depend on the library that holds B, which sits above them; the script
// library (or whoever installs Factory::behaviorLoader) names B.
//
// A call pushes the function, its `on` table as `this`, the object as a
// non-owning "Object" instance (checked on every use, so a script that keeps
// it gets a script error once the object is deleted) and the argument: a
// text as a string, a store as a new "RawStore" instance the script machine
// owns and frees, so a script may keep it. Script errors go to the
// machine's handler; a C++ exception from engine code comes out of the call.
#include <string>
#include <vector>

#include "core/RawStore.h"
#include "objects/ObjectBehavior.h"
#include "squirrel/bind/Function.h"

namespace Thornwick {

template <class B>
class ScriptBehavior : public IBehavior {
 public:
  explicit ScriptBehavior(const std::string& name) : behavior(name) {}

  const std::string& getName() const override { return behavior.name; }

  std::vector<std::string> messageNames() const override {
    std::vector<std::string> names;
    for (const auto& [message, handle] : behavior.messageHandlers) names.push_back(message);
    return names;
  }

  bool hasFunction(const std::string& functionName) const override {
    return behavior.functionHandlers.count(functionName) != 0;
  }

  void callMessage(const std::string& message, Object& object, const RawStore& args) override {
    auto it = behavior.messageHandlers.find(message);
    if (it != behavior.messageHandlers.end() && it->second) it->second->Execute(&object, args);
  }

  void callFunction(const std::string& functionName, Object& object, BehaviorArgument argument) override {
    auto it = behavior.functionHandlers.find(functionName);
    if (it == behavior.functionHandlers.end() || !it->second) return;
    if (argument.text) it->second->Execute(&object, *argument.text);
    else if (argument.store) it->second->Execute(&object, *argument.store);
    else it->second->Execute(&object);
  }

  B behavior;
};

}  // namespace Thornwick
