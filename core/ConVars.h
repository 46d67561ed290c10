#pragma once
// The engine's console variables. They are constructed during static
// initialisation, before the program's entry, in the order listed here (see
// core/StaticInit.cpp); the first of them builds the core. Each holds its
// default until the first frame runs console lines.
#include "core/ConVar.h"

namespace Thornwick {

extern ConVar print_messages;      // read by the message tracer
extern ConVar print_core_events;   // read by the frame step; no effect
extern ConVar max_fps;             // no effect: the frame-time cap stays 0
extern ConVar con_lines;           // lines shown by the developer console, 4 to 48
extern ConVar con_font;            // the developer console's font, 0 to 4
extern ConVar write_log;           // opens the start-up log (its default only)
extern ConVar log_file;            // the start-up log's file name
extern ConVar debug_to_console;    // no effect
extern ConVar debugdraw;           // no effect
extern ConVar wireframe;           // no effect
extern ConVar fov;                 // the half field of view in radians, 0.5 to 1.2
extern ConVar fov;                 // the camera's field of view, 0.5 to 1.2 radians
extern ConVar print_input_events;  // read by the input system; no effect

}  // namespace Thornwick
