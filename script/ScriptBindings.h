#pragma once
// The script interface that belongs to no system, registered once at core
// start-up, after the setup script ran and before any system initialises, so
// that the systems' own bindings and every later script find it all:
//   1. the table "gCore" with the core's eight message functions;
//   2. the gameplay tables "update" and then "robot";
//   3. the classes "Object", "Transform", "gfxShape", "gfxModel", "Body",
//      "Data", "UIGroup", "Camera", "ScriptVec2", "ScriptVec3",
//      "ScriptVec4", "ScriptMatrix4", "Quaternion" and "RawStore";
//   4. the one ScriptGlobal, as the class "ScriptGlobal" and the global "g".
// Each system binds its own class and its "g" + name global itself.
//
// The gameplay tables and the classes of the drawables, the bodies, the menus
// and the camera belong to libraries built above this one, so they reach
// their places through slots that those libraries (or the program) fill
// before the core starts; an empty slot binds nothing.
#include "squirrel/include/squirrel.h"

namespace Thornwick {

enum class ScriptBindingSlot {
  UpdateTable,  // "update": the player character's per-frame functions
  RobotTable,   // "robot": the boss fight
  GfxShape,
  GfxModel,
  Body,
  UIGroup,
  Camera,
  Count
};

using ScriptBinder = void (*)(HSQUIRRELVM v);

// Fills a slot (null empties it again).
void setScriptBinder(ScriptBindingSlot slot, ScriptBinder binder);

// Into the script machine's VM; nothing when there is no machine.
void registerScriptBindings();
void registerScriptBindings(HSQUIRRELVM v);

// The table "gCore", stored in v's root table.
void bindCoreTable(HSQUIRRELVM v);

// The class "RawStore": no script constructor; scripts get stores from the
// engine as message, hook and call arguments.
void bindRawStoreClass(HSQUIRRELVM v);

}  // namespace Thornwick
