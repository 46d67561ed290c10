// The script class "Object". Scripts get objects from the Factory, from hook
// and message arguments and from "clone"; they cannot make one. Positions
// and scales travel as "ScriptVec3", rotations as "Quaternion", always as
// copies. The instance does not own its object: once the Factory deleted
// it, every method answers "the object is not a class instance".
#include "core/RawStore.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {

namespace {

int32_t scriptGetID(Object* o) { return o->id; }
Object* scriptClone(Object* o) { return Factory::instance ? Factory::instance->duplicateObject(*o) : nullptr; }
void scriptSetPosition(Object* o, const ScriptVec3& v) { o->setPosition(v); }
void scriptSetRotation(Object* o, const Quaternion& q) { o->rotation = q; }
void scriptSetScale(Object* o, const ScriptVec3& v) { o->scale = v; }
ScriptVec3 scriptGetPosition(Object* o) { return o->position; }
Quaternion scriptGetRotation(Object* o) { return o->rotation; }
ScriptVec3 scriptGetScale(Object* o) { return o->scale; }
void requestComponent(Object*, const std::string&) {}
// The answer is worked out but, as callers expect, not handed back.
void requestValue(Object* o, const std::string& key, const std::string& typeName) { o->REQ_VAL(key, typeName); }

}  // namespace

void Object::bindScript(HSQUIRRELVM vm) {
  bind::Class<Object, bind::NoConstructor>(vm, "Object")
      .Func("getInstanceName", &Object::getInstanceName)
      .Func("getArchetype", &Object::getArchetype)
      .GlobalFunc("getID", &scriptGetID)
      .Func("destroy", &Object::destroy)
      .GlobalFunc("clone", &scriptClone)
      .Func("removeAllBehaviors", &Object::removeAllBehaviors)
      .Func("addBehavior", &Object::addBehavior)
      .Func("removeBehavior", &Object::removeBehavior)
      .Func("hasBehavior", &Object::hasBehavior)
      .GlobalFunc("setPosition", &scriptSetPosition)
      .GlobalFunc("setRotation", &scriptSetRotation)
      .GlobalFunc("setScale", &scriptSetScale)
      .GlobalFunc("getPosition", &scriptGetPosition)
      .GlobalFunc("getRotation", &scriptGetRotation)
      .GlobalFunc("getScale", &scriptGetScale)
      .Func("scriptCall", &Object::scriptCall)
      .Func("scriptCallSpecial", &Object::scriptCallSpecial)
      .GlobalFunc("REQ_CMP", &requestComponent)
      .GlobalFunc("REQ_VAL", &requestValue);
}

}  // namespace Thornwick
