/*
 * Keeps a script value referenced from C++ by pairing its raw handle with the VM's shared life
 * token. References are added and released only while that token says the VM is open, so handles
 * outliving closeVM just forget their value.
 */
#include "squirrel/bind/Object.h"

namespace Thornwick::bind {

Object::Object() { sq_resetobject(&obj_); }

Object::Object(HSQUIRRELVM v, SQInteger idx) {
  sq_resetobject(&obj_);
  HSQOBJECT o;
  sq_getstackobj(v, idx, &o);
  // A null value gets no life token, so GetVM answers null for it.
  if (o._type == OT_NULL) return;
  life_ = state(v).life;
  obj_ = o;
  sq_addref(life_->vm, &obj_);
}

Object::Object(const Object& other) : obj_(other.obj_), life_(other.life_) {
  if (life_ && life_->open) sq_addref(life_->vm, &obj_);
  else sq_resetobject(&obj_);
}

Object::Object(Object&& other) noexcept : obj_(other.obj_), life_(std::move(other.life_)) {
  sq_resetobject(&other.obj_);
}

Object& Object::operator=(const Object& other) {
  if (this != &other) {
    // The copy takes its reference first, then the move releases the old value.
    Object copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Object& Object::operator=(Object&& other) noexcept {
  if (this != &other) {
    Release();
    obj_ = other.obj_;
    life_ = std::move(other.life_);
    sq_resetobject(&other.obj_);
  }
  return *this;
}

Object::~Object() { Release(); }

void Object::Release() {
  // Once closeVM has run the VM is gone, so only the handle is reset.
  if (life_ && life_->open && obj_._type != OT_NULL) sq_release(life_->vm, &obj_);
  sq_resetobject(&obj_);
  life_.reset();
}

HSQUIRRELVM Object::GetVM() const { return life_ && life_->open ? life_->vm : nullptr; }

void Object::push(HSQUIRRELVM v) const {
  if (life_ && life_->open) sq_pushobject(v, obj_);
  else sq_pushnull(v);
}

Object Object::GetSlot(const char* name) const {
  HSQUIRRELVM v = GetVM();
  if (!v || IsNull()) return Object();
  SQInteger top = sq_gettop(v);
  sq_pushobject(v, obj_);
  sq_pushstring(v, name, -1);
  // A table's slot is its own: a missing one is not looked up in the
  // default delegate (a handler named "clear" is not the table's clear()).
  SQRESULT r = obj_._type == OT_TABLE ? sq_rawget(v, -2) : sq_get(v, -2);
  Object out;
  if (SQ_SUCCEEDED(r)) out = Object(v, -1);
  // Cut back whether or not the lookup succeeded.
  sq_settop(v, top);
  return out;
}

}  // namespace Thornwick::bind
