#pragma once
// Function: a strong handle on a script function and the table it was taken
// from, which becomes `this` when it is called.
//
// Execute pushes the function, its table and the arguments, calls with errors
// raised to the VM's error handler and no result, and pops the function: a
// script error has been printed by the handler when it returns false. A C++
// exception thrown by the engine inside the call leaves Execute with the VM's
// stack as it found it. Evaluate does the same and converts the result the
// lenient way: to an integer, an integer as is, a float truncated, anything
// else 0; to a float, any number, else 0.0; to a bool, by truthiness; to a
// string, a string only, else "". A failed call gives the zero value.
// Both keep the function and its table alive on their own, so they survive
// the script emptying the table it came from.
#include <cmath>
#include <string>
#include <type_traits>

#include "squirrel/bind/Values.h"

namespace Thornwick::bind {

class Function {
public:
  Function() = default;
  // The slot `name` of env; env is `this` in calls.
  Function(const Object& env, const char* name) : env_(env), fn_(env.GetSlot(name)) {}
  Function(const Object& env, const Object& fn) : env_(env), fn_(fn) {}
  // A function value; calls get the root table as `this`.
  explicit Function(const Object& fn) : fn_(fn) {}

  bool IsNull() const { return fn_.IsNull(); }
  const Object& GetEnv() const { return env_; }
  const Object& GetFunc() const { return fn_; }
  void Release() {
    fn_.Release();
    env_.Release();
  }

  template <class... A>
  bool Execute(const A&... args) const {
    return call(false, args...);
  }

  template <class R, class... A>
  R Evaluate(const A&... args) const {
    HSQUIRRELVM v = fn_.GetVM();
    if (!v) return R{};
    const SQInteger top = sq_gettop(v);
    if (!call(true, args...)) return R{};
    R out = lenient<R>(v);
    sq_settop(v, top);
    return out;
  }

private:
  // On success with `keepResult`, leaves the function and the result pushed.
  template <class... A>
  bool call(bool keepResult, const A&... args) const {
    HSQUIRRELVM v = fn_.GetVM();
    if (!v) return false;
    const SQInteger top = sq_gettop(v);
    try {
      fn_.push(v);
      pushThis(v);
      // A value that cannot be pushed (a class not bound) goes as null.
      ((SQ_FAILED(pushValue(v, args)) ? sq_reseterror(v) : void()), ...);
      const bool ok = SQ_SUCCEEDED(sq_call(v, static_cast<SQInteger>(sizeof...(A)) + 1, keepResult, SQTrue));
      if (!ok || !keepResult) sq_settop(v, top);
      return ok;
    } catch (...) {
      sq_settop(v, top);
      throw;
    }
  }

  void pushThis(HSQUIRRELVM v) const;

  template <class R>
  static R lenient(HSQUIRRELVM v) {
    HSQOBJECT o;
    sq_getstackobj(v, -1, &o);
    if constexpr (std::is_same_v<R, bool>) {
      return sq_objtobool(&o) != SQFalse;
    } else if constexpr (std::is_integral_v<R>) {
      if (o._type == OT_INTEGER) return static_cast<R>(o._unVal.nInteger);
      if (o._type == OT_FLOAT) return truncateTo<R>(o._unVal.fFloat);
      return R{};
    } else if constexpr (std::is_floating_point_v<R>) {
      return static_cast<R>(sq_objtofloat(&o));
    } else if constexpr (std::is_same_v<R, std::string>) {
      return o._type == OT_STRING ? std::string(sq_objtostring(&o)) : std::string();
    } else if constexpr (std::is_base_of_v<Object, R>) {
      return R(Object(v, -1));
    } else {
      static_assert(std::is_void_v<R>, "Evaluate gives numbers, bools, strings or handles");
    }
  }

  Object env_;
  Object fn_;
};

}  // namespace Thornwick::bind
