#pragma once
// The native functions that stand between the VM and a bound C++ function.
//
// Every bound function is a native closure with exact arity (`this` plus its
// C++ parameters; the VM answers any other count with "wrong number of
// parameters") and one free variable: a userdata holding the C++ function
// or member pointer. The thunk reads `this` when the function needs it, then
// the arguments in order, and calls the C++ function only when every one of
// them converted; the first that does not ends the call with its script
// error. A C++ exception from the engine is not caught here: it leaves the
// VM to the engine code that called the script.
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include "squirrel/bind/Values.h"

namespace Thornwick::bind {

template <class F>
F& boundCallable(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  sq_getuserdata(v, sq_gettop(v), &p, nullptr);
  return *static_cast<F*>(p);
}

// Calls f with the arguments converted from v's stack, the first at `first`.
template <class R, class... A, class F, size_t... I>
SQInteger invokeWith(HSQUIRRELVM v, SQInteger first, F&& f, std::index_sequence<I...>) {
  std::tuple<Arg<A>...> args;
  if (!(std::get<I>(args).read(v, first + static_cast<SQInteger>(I)) && ...)) return SQ_ERROR;
  if constexpr (std::is_void_v<R>) {
    f(std::get<I>(args).get()...);
    return 0;
  } else {
    return SQ_FAILED(pushValue(v, f(std::get<I>(args).get()...))) ? SQ_ERROR : 1;
  }
}

template <class R, class... A, class F>
SQInteger invoke(HSQUIRRELVM v, SQInteger first, F&& f) {
  return invokeWith<R, A...>(v, first, std::forward<F>(f), std::index_sequence_for<A...>{});
}

// A member function of T (or of a base of T) called on `this`.
template <class T, class M, class R, class... A>
SQInteger methodThunk(HSQUIRRELVM v) {
  T* self = instanceAs<T>(v, 1);
  if (!self) return notAnInstance(v);
  M method = boundCallable<M>(v);
  return invoke<R, A...>(v, 2, [&](auto&&... a) -> R { return (self->*method)(std::forward<decltype(a)>(a)...); });
}

// A free function whose first parameter receives `this`.
template <class T, class R, class... A>
SQInteger selfFunctionThunk(HSQUIRRELVM v) {
  T* self = instanceAs<T>(v, 1);
  if (!self) return notAnInstance(v);
  auto f = boundCallable<R (*)(T*, A...)>(v);
  return invoke<R, A...>(v, 2, [&](auto&&... a) -> R { return f(self, std::forward<decltype(a)>(a)...); });
}

// A free function; `this` is not looked at.
template <class R, class... A>
SQInteger functionThunk(HSQUIRRELVM v) {
  auto f = boundCallable<R (*)(A...)>(v);
  return invoke<R, A...>(v, 2, f);
}

// Pushes a native closure over `callable` with the thunk, exact arity
// `nparams` (this included) and the script name `name`.
template <class F>
void pushBound(HSQUIRRELVM v, SQFUNCTION thunk, const F& callable, SQInteger nparams, const char* name) {
  static_assert(std::is_trivially_copyable_v<F>);
  void* p = sq_newuserdata(v, sizeof(F));
  std::memcpy(p, &callable, sizeof(F));
  sq_newclosure(v, thunk, 1);
  sq_setparamscheck(v, nparams, nullptr);
  sq_setnativeclosurename(v, -1, name);
}

}  // namespace Thornwick::bind
