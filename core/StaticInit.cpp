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
#include "core/ConVars.h"
#include "core/Core.h"
#include "core/CrashDumpWatcher.h"
#include "core/PrintListener.h"
#include "platform/crash/FaultHandler.h"

namespace Thornwick {

// ---- 1. Console variables, in the order of their table. ----
// Constructing "print_messages" builds the core, so every later variable,
// and everything below, can register with it.
ConVar print_messages("print_messages", "Prints all messages to console", false);
ConVar print_core_events("print_core_events", "Displays events in the core", false);
ConVar max_fps("max_fps", "Caps the framerate at given value. 0 = no cap", 0);
ConVar con_lines("con_lines", "Number of lines to display in the console", 24, 4, 48);
ConVar con_font("con_font",
                " Terminal_8 = 0, Terminal_12 = 1, ArialBlack_12 = 2, LucidaConsole_12 = 3, "
                "ComicSans_24 = 4",
                0, 0, 4);
ConVar write_log("write_log", "Writes a debug log", "0");
ConVar log_file("log_file", "The log file to write to when 'write_log' is enabled", "lastrung.log");
ConVar debug_to_console("debug_to_console", "Relay debug information to developer console", "0");
ConVar debugdraw("debugdraw", "Toggle Debug Drawing", true);
ConVar wireframe("wireframe", "Toggle wireframe drawing", false);
ConVar fov("fov", "Setting FOV in Radians (0.5-1.2 are reasonable values)", 0.75f, 0.5f, 1.2f);
ConVar print_input_events("print_input_events", "Prints all input events", false);

// ---- 2. The message tracer, switched by "print_messages".
PrintListener printListener{[] { return print_messages.getBool(); }};

// ---- 3. The engine pointer.
Core* gEngine = &Core::instance();

// ---- 4. The input key names. They are the constants of input/KeyNames.h:
// constant-initialised, so they exist before the first dynamic initialiser of
// this chain runs and are never destroyed. Nothing here needs to build them,
// and no static object can see them unbuilt or gone.

// ---- 5. The unhandled-exception filter. Until the watcher below exists it
// has nobody to hand a fault to and lets the system end the process alone.
const bool unhandledExceptionFilterSet = crash::installFaultFilter(&unhandledExceptionFilter);

// ---- 6. The crash-dump watcher: its thread sleeps until a crash or the
// exit. Built last, so it is the first static object destroyed: the stop at
// exit wakes and joins its thread before anything else goes away.
CrashDumpWatcher crashDumpWatcher;

}  // namespace Thornwick
