#pragma once
// The root tables "robot" and "update", and installGame, which puts them in
// their slots of the shared script bindings (see script/ScriptBindings.h).
// The program installs them from a static initialiser of its own (this
// library's GameInstall object), before the core registers the bindings;
// tests call installGame themselves. Safe to call more than once.
#include "squirrel/include/squirrel.h"

namespace Thornwick {

// "create", "removeMineFromList" (quadrant, mine id), "update", "hit",
// "pause", "hitPlayer".
void bindRobotTable(HSQUIRRELVM v);
// "p1_animManager", "a2_p1_input", "a2_boundary", "a2_vertScroll",
// "a2_pickup_indicator", each with the player Object.
void bindUpdateTable(HSQUIRRELVM v);

void installGame();

}  // namespace Thornwick
