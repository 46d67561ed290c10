#pragma once
// How the core reaches the script machine without depending on it. The core
// owns the ScriptVM, but the script library is built on top of the core, so
// the core knows the machine only as a forward-declared pointer and asks the
// script library, through the hooks below, to open it, to close it and to
// register the shared script bindings.
//
// The script library installs its hooks once (installScriptHost). The
// machine is opened while the core is built when the hooks are in place by
// then; when they come later, it is opened at once by the installation. Either
// way it is open before Core::startup registers the first binding, which is
// what the setup script relies on. Without hooks (the core's own tests) the
// core runs with no script machine and registers no bindings.
namespace Thornwick {

class ScriptVM;

struct ScriptHost {
  ScriptVM* (*open)() = nullptr;            // opens the machine, runs its setup script
  void (*close)(ScriptVM* vm) = nullptr;    // closes it again
  void (*registerScriptBindings)() = nullptr;  // "gCore" and the shared classes
};

// Installs the script library's hooks; opens the machine when the core
// exists and has none yet.
void installScriptHost(const ScriptHost& host);

// The hooks installed so far (all null before installScriptHost).
const ScriptHost& scriptHost();

}  // namespace Thornwick
