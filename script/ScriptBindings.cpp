// registerScriptBindings: the shared script interface in its order; see
// ScriptBindings.h.
//
// The order is the one scripts and systems have always met, although the
// binding library does not need it: a class is looked up when a value of it
// is pushed, not when a method returning it is bound, so "Object" may be
// bound before the vector classes its methods return.
#include "script/ScriptBindings.h"

#include "objects/DataComponent.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "script/ScriptGlobal.h"
#include "script/ScriptQuaternion.h"
#include "script/ScriptVM.h"

namespace Thornwick {

void registerScriptBindings() {
  if (ScriptVM* machine = ScriptVM::getInstance(); machine && machine->vm)
    registerScriptBindings(machine->vm);
}

void registerScriptBindings(HSQUIRRELVM v) {
  bindCoreTable(v);
  // The table "update" (the player character's per-frame functions), then
  // the table "robot" (the boss fight), come here with the gameplay.
  Object::bindScript(v);
  Transform::bindScript(v);
  // "gfxShape" and then "gfxModel" come here with the drawable components,
  // "Body" with the physics.
  Data::bindScript(v);
  // "UIGroup" comes here with the menus, "Camera" with the camera.
  bindScriptMathTypes(v);
  bindRawStoreClass(v);
  // One object for the whole process, made by the first registration and
  // bound again into any later machine (tests open several).
  static ScriptGlobal global;
  global.bindTo(v);
}

}  // namespace Thornwick
