// The script classes "Transform" and "Data". Scripts get them from the
// Factory ("getTransform", "getData"); they cannot make one, and a deleted
// component answers "the object is not a class instance".
#include "objects/DataComponent.h"
#include "objects/Transform.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {

namespace {

// These wrappers take the instance as their first parameter, so the GlobalFunc bindings below call
// them as methods on it. Values pass through the script vector types: ScriptVec3 for Transform,
// and ScriptVec2 to ScriptVec4 for Data.
ScriptVec3 transformPosition(Transform* t) { return t->position; }
ScriptVec3 transformScale(Transform* t) { return t->scale; }
// Each setter replaces the whole vector. There is no setter for a single component.
void setTransformPosition(Transform* t, const ScriptVec3& v) { t->position = v; }
void setTransformScale(Transform* t, const ScriptVec3& v) { t->scale = v; }

// A key that is absent comes back as a zero vector, as Data's getters answer.
ScriptVec2 dataVec2(Data* d, const std::string& key) { return d->getvec2(key); }
ScriptVec3 dataVec3(Data* d, const std::string& key) { return d->getvec3(key); }
ScriptVec4 dataVec4(Data* d, const std::string& key) { return d->getvec4(key); }
void setDataVec2(Data* d, const std::string& key, const ScriptVec2& v) { d->setvec2(key, v); }
void setDataVec3(Data* d, const std::string& key, const ScriptVec3& v) { d->setvec3(key, v); }
void setDataVec4(Data* d, const std::string& key, const ScriptVec4& v) { d->setvec4(key, v); }

}  // namespace

// Func binds Transform's own members. GlobalFunc binds the wrappers above, which lets script calls
// reach the vector fields through the script vector types.
void Transform::bindScript(HSQUIRRELVM vm) {
  // With NoConstructor, no script can construct a Transform, so every instance a script holds
  // comes from C++.
  bind::Class<Transform, bind::NoConstructor>(vm, "Transform")
      .Func("getTypeName", &Transform::getTypeName)
      .Func("getTypeID", &Transform::getTypeID)
      .GlobalFunc("getPosition", &transformPosition)
      .GlobalFunc("getScale", &transformScale)
      .GlobalFunc("setPosition", &setTransformPosition)
      .GlobalFunc("setScale", &setTransformScale);
}

void Data::bindScript(HSQUIRRELVM vm) {
  // Only the vector getters and setters go through wrappers. The quaternion accessors and the
  // scalar and text accessors are bound straight to Data's members.
  bind::Class<Data, bind::NoConstructor>(vm, "Data")
      .Func("getTypeName", &Data::getTypeName)
      .Func("getTypeID", &Data::getTypeID)
      .Func("exists", &Data::exists)
      .Func("gets32", &Data::gets32)
      .Func("getf32", &Data::getf32)
      .Func("getbool", &Data::getbool)
      .Func("gettext", &Data::gettext)
      .GlobalFunc("getvec2", &dataVec2)
      .GlobalFunc("getvec3", &dataVec3)
      .GlobalFunc("getvec4", &dataVec4)
      .Func("getquat", &Data::getquat)
      .Func("sets32", &Data::sets32)
      .Func("setf32", &Data::setf32)
      .Func("setbool", &Data::setbool)
      .Func("settext", &Data::settext)
      .GlobalFunc("setvec2", &setDataVec2)
      .GlobalFunc("setvec3", &setDataVec3)
      .GlobalFunc("setvec4", &setDataVec4)
      .Func("setquat", &Data::setquat);
}

}  // namespace Thornwick
