#pragma once
// Object: a strong handle on one script value (any type), from C++.
//
// What it keeps true: while a handle holds a value the VM keeps that value
// alive; copying a handle adds a reference, destroying it releases one. A
// handle released after its VM closed (closeVM) only forgets its value. The
// null handle holds no VM; asking it for a slot gives another null handle.
#include <memory>
#include <string>

#include "squirrel/bind/Vm.h"

namespace Thornwick::bind {

class Object {
public:
  Object();
  // The value at `idx` of v's stack (v may be a thread of the VM).
  Object(HSQUIRRELVM v, SQInteger idx);
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  bool IsNull() const { return obj_._type == OT_NULL; }
  SQObjectType GetType() const { return obj_._type; }
  // The slot `name` of a table (its own slots), or of another value by the
  // language's lookup; null when there is none or this handle is null.
  Object GetSlot(const char* name) const;

  // Pushes the value (null for a null handle) on v's stack.
  void push(HSQUIRRELVM v) const;
  // The main VM of the value, or null for a null handle or a closed VM.
  HSQUIRRELVM GetVM() const;
  const HSQOBJECT& GetObject() const { return obj_; }
  void Release();

protected:
  HSQOBJECT obj_;
  std::shared_ptr<VmLife> life_;
};

}  // namespace Thornwick::bind
