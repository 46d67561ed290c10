#include "squirrel/bind/Class.h"

#include <cstdio>

#include "squirrel/bind/Exception.h"

namespace Thornwick::bind {
namespace {

SQInteger releaseBox(SQUserPointer up, SQInteger) {
  Box* box = static_cast<Box*>(up);
  if (box && box->owned && box->object && box->cls && box->cls->destroy) box->cls->destroy(box->object);
  if (box) box->object = nullptr;
  return 1;
}

SQInteger noSuchIndex(HSQUIRRELVM v, SQInteger keyIndex) {
  std::string text = "the index '" + toText(v, keyIndex) + "' does not exist";
  return sq_throwerror(v, text.c_str());
}

const Accessor* findAccessor(HSQUIRRELVM v, SQInteger keyIndex, SQInteger tableIndex) {
  sq_push(v, keyIndex);
  if (SQ_FAILED(sq_rawget(v, tableIndex))) return nullptr;
  SQUserPointer p = nullptr;
  sq_getuserpointer(v, -1, &p);
  sq_poptop(v);
  return static_cast<const Accessor*>(p);
}

// _get(key); the property table is the free variable at 3.
SQInteger propertyGet(HSQUIRRELVM v) {
  if (const Accessor* a = findAccessor(v, 2, 3)) {
    void* object = instanceObject(v, 1, a->owner);
    if (!object) return notAnInstance(v);
    return a->get(v, object, *a);
  }
  // The instance default delegate stays reachable (getclass, tostring,
  // weakref), as it is on instances without member variables.
  sq_getdefaultdelegate(v, OT_INSTANCE);
  sq_push(v, 2);
  if (SQ_SUCCEEDED(sq_rawget(v, -2))) return 1;
  return noSuchIndex(v, 2);
}

// _set(key, value); the property table is the free variable at 4.
SQInteger propertySet(HSQUIRRELVM v) {
  const Accessor* a = findAccessor(v, 2, 4);
  if (!a) return noSuchIndex(v, 2);
  void* object = instanceObject(v, 1, a->owner);
  if (!object) return notAnInstance(v);
  return a->set(v, object, *a, 3);
}

// The constructor of engine-owned classes; the class name is the free variable.
SQInteger refuseConstruction(HSQUIRRELVM v) {
  std::string text = "the class '" + toText(v, sq_gettop(v)) + "' has no script constructor";
  return sq_throwerror(v, text.c_str());
}

void storeHandle(std::vector<HSQOBJECT>& list, size_t index, HSQUIRRELVM v, SQInteger idx) {
  while (list.size() <= index) {
    list.emplace_back();
    sq_resetobject(&list.back());
  }
  if (list[index]._type != OT_NULL) sq_release(v, &list[index]);
  sq_getstackobj(v, idx, &list[index]);
  sq_addref(v, &list[index]);  // nothing for null
}

const HSQOBJECT* handleAt(const std::vector<HSQOBJECT>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  const HSQOBJECT& o = list[static_cast<size_t>(index)];
  return o._type == OT_NULL ? nullptr : &o;
}

}  // namespace

ClassBase::ClassBase(HSQUIRRELVM v, ClassInfo& info, const std::string& name, const ClassInfo* base,
                     bool scriptConstructor)
    : vm_(v), info_(&info) {
  VmState& s = state(v);
  const SQInteger top = sq_gettop(v);
  const HSQOBJECT* baseClass = base ? handleAt(s.classes, base->index) : nullptr;
  if (base && !baseClass) throw Exception("the base class of '" + name + "' is not bound");
  info.name = name;
  if (baseClass) sq_pushobject(v, *baseClass);
  sq_newclass(v, baseClass ? SQTrue : SQFalse);
  sq_settypetag(v, -1, &info);
  sq_setclassudsize(v, -1, sizeof(Box));
  sq_setreleasehook(v, -1, &releaseBox);
  static_cast<Object&>(*this) = Object(v, -1);
  storeHandle(s.classes, static_cast<size_t>(info.index), v, -1);
  if (const HSQOBJECT* props = base ? handleAt(s.properties, base->index) : nullptr) {
    // Until it adds variables of its own, the class reads its base's (its
    // _get and _set came with the base's members).
    sq_pushobject(v, *props);
  } else {
    sq_pushnull(v);  // none yet; an earlier binding of T in this VM is forgotten
  }
  storeHandle(s.properties, static_cast<size_t>(info.index), v, -1);
  sq_settop(v, top);
  if (!scriptConstructor) {
    sq_pushstring(v, name.c_str(), -1);
    sq_newclosure(v, &refuseConstruction, 1);
    sq_setnativeclosurename(v, -1, "constructor");
    addMember("constructor");
  }
  sq_pushroottable(v);
  sq_pushstring(v, name.c_str(), -1);
  push(v);
  sq_newslot(v, -3, SQFalse);
  sq_settop(v, top);
}

void ClassBase::addMember(const char* name) {
  // Above the value: the class, the key and a copy of the value; the slot
  // takes the last two, then the class and the value go.
  push(vm_);
  sq_pushstring(vm_, name, -1);
  sq_push(vm_, -3);
  sq_newslot(vm_, -3, SQFalse);
  sq_pop(vm_, 2);
}

void ClassBase::addAccessor(const char* name) {
  VmState& s = state(vm_);
  const SQInteger top = sq_gettop(vm_);
  if (!ownProperties_) {
    // A table of its own: a copy of the base's, or a new one.
    if (const HSQOBJECT* inherited = handleAt(s.properties, info_->index)) {
      sq_pushobject(vm_, *inherited);
      sq_clone(vm_, -1);
      sq_remove(vm_, -2);
    } else {
      sq_newtable(vm_);
    }
    storeHandle(s.properties, static_cast<size_t>(info_->index), vm_, -1);
    ownProperties_ = true;
    sq_push(vm_, -1);
    sq_newclosure(vm_, &propertyGet, 1);
    sq_setparamscheck(vm_, 2, nullptr);
    sq_setnativeclosurename(vm_, -1, "_get");
    addMember("_get");
    sq_push(vm_, -1);
    sq_newclosure(vm_, &propertySet, 1);
    sq_setparamscheck(vm_, 3, nullptr);
    sq_setnativeclosurename(vm_, -1, "_set");
    addMember("_set");
    sq_settop(vm_, top);
  }
  sq_pushobject(vm_, *handleAt(s.properties, info_->index));
  sq_pushstring(vm_, name, -1);
  sq_pushuserpointer(vm_, &info_->accessors[name]);
  sq_newslot(vm_, -3, SQFalse);
  sq_settop(vm_, top);
}

std::string lastErrorText(HSQUIRRELVM v) {
  sq_getlasterror(v);
  std::string text = sq_gettype(v, -1) == OT_NULL ? "unknown error" : toText(v, -1);
  sq_poptop(v);
  return text;
}

}  // namespace Thornwick::bind
