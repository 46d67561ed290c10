/*
 * Implements the IBehavior calls over the loaded Behavior's two handler maps: message names come
 * from messageHandlers, lookups go by exact name, and a name that is missing or maps to an empty
 * handle makes a call do nothing.
 */
#include "objects/ScriptBehavior.h"

#include "core/RawStore.h"
#include "objects/Object.h"

namespace Thornwick {

std::vector<std::string> ScriptBehavior::messageNames() const {
  std::vector<std::string> names;
  names.reserve(script.messageHandlers.size());
  for (const auto& [message, handle] : script.messageHandlers) names.push_back(message);
  return names;
}

bool ScriptBehavior::hasFunction(const std::string& functionName) const {
  return script.functionHandlers.count(functionName) != 0;
}

void ScriptBehavior::callMessage(const std::string& message, Object& object, const RawStore& args) {
  auto it = script.messageHandlers.find(message);
  if (it == script.messageHandlers.end() || !it->second) return;
  // This local copy is the call's own reference: after Execute, `it` and `script` may no longer
  // exist, because the script can reload or delete this behaviour.
  const Behavior::Handle function = it->second;
  function->Execute(&object, args);
}

void ScriptBehavior::callFunction(const std::string& functionName, Object& object, BehaviorArgument argument) {
  auto it = script.functionHandlers.find(functionName);
  if (it == script.functionHandlers.end() || !it->second) return;
  const Behavior::Handle function = it->second;
  // A text wins over a store when both are set; with neither, the function gets only the object.
  if (argument.text) function->Execute(&object, *argument.text);
  else if (argument.store) function->Execute(&object, *argument.store);
  else function->Execute(&object);
}

}  // namespace Thornwick
