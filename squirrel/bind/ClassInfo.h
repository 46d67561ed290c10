#pragma once
// How a bound C++ class is known to the VM, and what each script instance of
// it carries.
//
// Every C++ type bound as a class has one ClassInfo (a function-local static,
// so it exists from its first use, whatever the order of static
// initialisation). Its address is the type tag of the class object, and its
// index picks the class object out of each VM's table. A class bound with a
// base knows the base's ClassInfo and how to turn its pointer into the base's.
//
// Every instance of a bound class carries a Box in its own user memory (the
// class's udsize; the VM zeroes it): the C++ object, the ClassInfo of the
// type it was stored as, whether the VM owns it (a value: deleted by the
// release hook) and, for engine-owned objects, the ticket that tells a stale
// instance from a live one. A zero Box (an instance made without the C++
// constructor running, such as a script subclass that skipped it) holds
// nothing and is answered like any other wrong object.
#include <map>
#include <string>

#include "squirrel/bind/Live.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick::bind {

// The error text of every call that finds no live object of the right class
// where one is expected.
inline constexpr const char* kNotAnInstance = "the object is not a class instance";

struct ClassInfo;

// One script-visible member variable ("x", "m00"): read and written through
// the class's _get and _set.
struct Accessor {
  const ClassInfo* owner = nullptr;
  SQInteger (*get)(HSQUIRRELVM v, void* object, const Accessor& self) = nullptr;
  SQInteger (*set)(HSQUIRRELVM v, void* object, const Accessor& self, SQInteger valueIndex) = nullptr;
  alignas(8) unsigned char member[16] = {};  // the data member pointer
};

struct ClassInfo {
  explicit ClassInfo(int i) : index(i) {}
  int index;
  std::string name;  // the script name, once bound
  const ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  std::map<std::string, Accessor> accessors;  // stable addresses: the VM keeps pointers to them
};

int nextClassIndex();

// Never destroyed: instances released when the VM closes at process exit
// still reach their ClassInfo after every function-local static is gone.
template <class T>
ClassInfo& classInfo() {
  static ClassInfo* info = new ClassInfo(nextClassIndex());
  return *info;
}

struct Box {
  void* object;
  const ClassInfo* cls;
  Ticket ticket;
  bool owned;
};

// The object of the instance at idx as a `want`, or null when the value is
// no instance of that class (or a subclass), holds nothing, or names an
// engine object that has been deleted.
void* instanceObject(HSQUIRRELVM v, SQInteger idx, const ClassInfo* want);

template <class T>
T* instanceAs(HSQUIRRELVM v, SQInteger idx) {
  return static_cast<T*>(instanceObject(v, idx, &classInfo<T>()));
}

// Pushes a new instance of the class bound for `cls` holding `object`. An
// owned object is deleted with the instance (or at once when the class is
// not bound in this VM: then null is pushed and the error set).
SQRESULT pushInstance(HSQUIRRELVM v, const ClassInfo* cls, void* object, bool owned, Ticket ticket);

template <class T>
Ticket ticketOf(const T* object) {
  if constexpr (std::is_base_of_v<Tracked, T>) return object->liveTicket();
  else return Ticket{};
}

}  // namespace Thornwick::bind
