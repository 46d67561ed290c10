#include "script/Behavior.h"

#include "core/Core.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Table.h"

namespace Thornwick {

Behavior::Behavior(const std::string& scriptName) : path("./assets/script/" + scriptName + ".nut"), name(scriptName) {
  load();
}

Behavior::~Behavior() { release(); }

void Behavior::load() {
  ScriptVM* host = ScriptVM::getInstance();
  if (!host) return;
  script = std::make_unique<bind::Script>(host->vm);
  try {
    script->CompileFile(path);
  } catch (const bind::Exception&) {
    script.reset();
    return;
  }
  script->Run();  // a run-time error is printed and loading goes on

  const bind::Object on = bind::RootTable(host->vm).GetSlot("on");
  // Without a table "on" (the setup script that makes it is missing) there
  // is nothing to take or to empty.
  if (on.GetType() != OT_TABLE) return;
  for (const auto& [event, handler] : Core::instance().scriptEvents) {
    bind::Object value = on.GetSlot(handler.c_str());
    if (value.IsNull()) continue;
    auto handle = std::make_shared<bind::Function>(on, value);
    messageHandlers[event] = handle;
    functionHandlers[handler] = handle;
  }
  host->runString("on.clear();");
}

void Behavior::reload() {
  release();
  load();
}

void Behavior::release() {
  messageHandlers.clear();
  functionHandlers.clear();
  script.reset();
}

}  // namespace Thornwick
