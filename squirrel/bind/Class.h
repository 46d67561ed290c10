#pragma once
// Class<T>: a C++ class bound as a script class.
//
//   Class<ScriptVec3>(v, "ScriptVec3")
//       .Var("x", &ScriptVec3::x)
//       .Func("Dot", &ScriptVec3::Dot)
//       .Func("_add", &ScriptVec3::add);   // operator hooks are ordinary methods
//
// Two kinds:
// - Class<T> (DefaultConstructor): values owned by the VM. Calling the class
//   from a script makes a new T with its default constructor and ignores any
//   arguments; the instance's release deletes it. Values returned to scripts
//   are copies in new instances.
// - Class<T, NoConstructor>: engine-owned objects. Calling the class from a
//   script is a script error; scripts get instances from the engine, which do
//   not own their objects (see Live.h for deleted ones).
//
// The constructor binds the class in the root table under its name and in
// the VM's class table, so that pushes of T find it. Members must be added
// before the first instance exists (the VM locks a class then). Member
// variables are served by the class's _get and _set from a per-class table of
// accessors; a name that is neither an accessor nor one of the instance
// default delegate's functions is "the index 'name' does not exist".
#include <cstring>
#include <string>
#include <type_traits>

#include "squirrel/bind/Thunk.h"

namespace Thornwick::bind {

struct DefaultConstructor {};
struct NoConstructor {};

// The parts of a class binding that do not depend on T.
class ClassBase : public Object {
protected:
  // Creates the class (derived from the class bound for `base` when given),
  // stores it in the root table and in the VM's class table.
  ClassBase(HSQUIRRELVM v, ClassInfo& info, const std::string& name, const ClassInfo* base, bool scriptConstructor);
  void addMember(const char* name);  // pops a value and stores it as `name`
  void addAccessor(const char* name);  // makes sure _get/_set exist and lists the accessor
  HSQUIRRELVM vm_;
  ClassInfo* info_;
  bool ownProperties_ = false;  // false while it has none, or only its base's
};

template <class T, class Ctor = DefaultConstructor>
class Class : public ClassBase {
public:
  Class(HSQUIRRELVM v, const std::string& name) : Class(v, name, nullptr) {}

  // A member function of T or of one of its bases.
  template <class C, class R, class... A>
  Class& Func(const char* name, R (C::*method)(A...)) {
    return bindMethod<R (C::*)(A...), R, A...>(name, method);
  }
  template <class C, class R, class... A>
  Class& Func(const char* name, R (C::*method)(A...) const) {
    return bindMethod<R (C::*)(A...) const, R, A...>(name, method);
  }
  // A free function whose first parameter is the instance.
  template <class R, class... A>
  Class& GlobalFunc(const char* name, R (*f)(T*, A...)) {
    pushBound(vm_, &selfFunctionThunk<T, R, A...>, f, sizeof...(A) + 1, name);
    addMember(name);
    return *this;
  }
  // A free function that ignores the instance it is called on (the static
  // matrix builders).
  template <class R, class... A>
  Class& StaticFunc(const char* name, R (*f)(A...)) {
    pushBound(vm_, &functionThunk<R, A...>, f, sizeof...(A) + 1, name);
    addMember(name);
    return *this;
  }
  // A data member (of T or of one of its bases) read and written as the
  // script member `name`.
  template <class C, class V>
  Class& Var(const char* name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    static_assert(sizeof(member) <= sizeof(Accessor::member));
    Accessor& a = info_->accessors[name];
    a.owner = &classInfo<T>();
    std::memcpy(a.member, &member, sizeof(member));
    a.get = [](HSQUIRRELVM v, void* object, const Accessor& self) -> SQInteger {
      V C::*m;
      std::memcpy(&m, self.member, sizeof(m));
      C* o = static_cast<T*>(object);
      return SQ_FAILED(pushValue(v, o->*m)) ? SQ_ERROR : 1;
    };
    a.set = [](HSQUIRRELVM v, void* object, const Accessor& self, SQInteger idx) -> SQInteger {
      V C::*m;
      std::memcpy(&m, self.member, sizeof(m));
      Arg<V> value;
      if (!value.read(v, idx)) return SQ_ERROR;
      C* o = static_cast<T*>(object);
      o->*m = value.get();
      return 0;
    };
    addAccessor(name);
    return *this;
  }

protected:
  Class(HSQUIRRELVM v, const std::string& name, const ClassInfo* base)
      : ClassBase(v, prepare(), name, base, std::is_same_v<Ctor, DefaultConstructor>) {
    if constexpr (std::is_same_v<Ctor, DefaultConstructor>) {
      sq_newclosure(vm_, &construct, 0);
      sq_setnativeclosurename(vm_, -1, "constructor");
      addMember("constructor");
    }
  }

private:
  static ClassInfo& prepare() {
    ClassInfo& info = classInfo<T>();
    if constexpr (std::is_destructible_v<T>) info.destroy = [](void* p) { delete static_cast<T*>(p); };
    return info;
  }

  template <class M, class R, class... A>
  Class& bindMethod(const char* name, M method) {
    pushBound(vm_, &methodThunk<T, M, R, A...>, method, sizeof...(A) + 1, name);
    addMember(name);
    return *this;
  }

  // Any arguments are ignored; a second call on the same instance keeps the
  // value it has.
  static SQInteger construct(HSQUIRRELVM v) {
    if constexpr (std::is_same_v<Ctor, DefaultConstructor>) {
      SQUserPointer up = nullptr;
      if (SQ_FAILED(sq_getinstanceup(v, 1, &up, &classInfo<T>())) || !up) return notAnInstance(v);
      Box* box = static_cast<Box*>(up);
      if (box->object) return 0;
      box->object = new T();
      box->cls = &classInfo<T>();
      box->owned = true;
      box->ticket = Ticket{};
    }
    return 0;
  }
};

// A class bound as derived from the class bound for B (which must be bound
// in this VM first): its instances pass where a B is expected.
template <class T, class B, class Ctor = DefaultConstructor>
class DerivedClass : public Class<T, Ctor> {
public:
  DerivedClass(HSQUIRRELVM v, const std::string& name) : Class<T, Ctor>(v, name, linkBase()) {}

private:
  static const ClassInfo* linkBase() {
    static_assert(std::is_base_of_v<B, T>);
    ClassInfo& info = classInfo<T>();
    info.base = &classInfo<B>();
    info.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    return info.base;
  }
};

}  // namespace Thornwick::bind
