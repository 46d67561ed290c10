// Gives the core the script machine: installed by a static initialiser of the
// game's executable, so the core opens the machine while it is built (or at
// once, when the core was built first; the order of static initialisers
// across files is not fixed, and either way the machine is open before main).
#include "core/Core.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"

namespace Thornwick {
namespace {

ScriptVM* openMachine() { return new ScriptVM(); }
void closeMachine(ScriptVM* machine) { delete machine; }

[[maybe_unused]] const bool installed = [] {
  ScriptHost host;
  host.open = &openMachine;
  host.close = &closeMachine;
  host.registerScriptBindings = [] { registerScriptBindings(); };
  installScriptHost(host);
  return true;
}();

}  // namespace
}  // namespace Thornwick
