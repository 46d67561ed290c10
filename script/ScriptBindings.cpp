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

namespace {

// Constant-initialised: filling a slot from a static initialiser is safe.
constinit ScriptBinder binders[static_cast<int>(ScriptBindingSlot::Count)] = {};

void bindSlot(ScriptBindingSlot slot, HSQUIRRELVM v) {
  if (ScriptBinder binder = binders[static_cast<int>(slot)]) binder(v);
}

}  // namespace

void setScriptBinder(ScriptBindingSlot slot, ScriptBinder binder) {
  if (slot >= ScriptBindingSlot::UpdateTable && slot < ScriptBindingSlot::Count) binders[static_cast<int>(slot)] = binder;
}

void registerScriptBindings() {
  if (ScriptVM* machine = ScriptVM::getInstance(); machine && machine->vm)
    registerScriptBindings(machine->vm);
}

void registerScriptBindings(HSQUIRRELVM v) {
  bindCoreTable(v);
  bindSlot(ScriptBindingSlot::UpdateTable, v);
  bindSlot(ScriptBindingSlot::RobotTable, v);
  Object::bindScript(v);
  Transform::bindScript(v);
  bindSlot(ScriptBindingSlot::GfxShape, v);
  bindSlot(ScriptBindingSlot::GfxModel, v);
  bindSlot(ScriptBindingSlot::Body, v);
  Data::bindScript(v);
  bindSlot(ScriptBindingSlot::UIGroup, v);
  bindSlot(ScriptBindingSlot::Camera, v);
  bindScriptMathTypes(v);
  bindRawStoreClass(v);
  // One object for the whole process, made by the first registration and
  // bound again into any later machine (tests open several).
  static ScriptGlobal global;
  global.bindTo(v);
}

}  // namespace Thornwick
