// The engine's static objects, in the one order they must be built in. C++
// orders static initialisation only within one translation unit, so every
// object of the chain lives here, top to bottom:
//   1. the console variables (the first one builds the core through
//      Core::instance; each registers with the core's router);
//   2. the message tracer, the PrintListener;
//   3. the engine pointer for the other subsystems;
//   4. the input key names;
//   5. the unhandled-exception filter;
//   6. the crash-dump watcher.
// They are destroyed in the reverse order, all before the core.
#include "core/Core.h"
#include "core/PrintListener.h"

namespace Thornwick {

// ---- 1. Console variables (in the order of their table) go here. ----

// ---- 2. The message tracer. It reads "print_messages" once that variable
// exists above; until then it never traces.
PrintListener printListener{nullptr};

// ---- 3. The engine pointer.
Core* gEngine = &Core::instance();

// ---- 4. The input key names. They are the constants of input/KeyNames.h:
// constant-initialised, so they exist before the first dynamic initialiser of
// this chain runs and are never destroyed. Nothing here needs to build them,
// and no static object can see them unbuilt or gone.

// ---- 5. The unhandled-exception filter goes here.

// ---- 6. The crash-dump watcher goes here.

}  // namespace Thornwick
