#pragma once
// Conversions between script values and C++ values, for bound functions.
//
// Arguments (Arg<A>; `read` fails with the script error set):
// - integers and enums take any number; a float is truncated toward zero
//   (and clamped to the type's range);
// - floats take an integer or a float;
//   anything else where a number is expected is the error "parameter N has an
//   invalid type 'T' ; expected: 'integer'" (or 'float'), N counting the
//   script's arguments from 1, as the VM's own parameter checks do;
// - bools take any value by truthiness (false, null, 0 and 0.0 are false);
// - strings take any value through tostring;
// - Object and Function take any value as a handle;
// - T, T&, const T& and T* of a bound class take an instance of that class
//   or of a class derived from it, never null; anything else, or an engine
//   object that has been deleted, is "the object is not a class instance".
//
// Results (pushValue): void is null; bools, integers, floats and strings keep
// their kind; a value or a reference of a bound class becomes a new instance
// owned by the VM that holds a copy; a pointer becomes an instance that does
// not own its object (null for a null pointer), and a Lease one that goes
// stale when the lease ends. The class is looked up in the
// VM when the value is pushed, so classes may be bound in any order.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "squirrel/bind/ClassInfo.h"
#include "squirrel/bind/Object.h"

namespace Thornwick::bind {

SQRESULT wrongParameter(HSQUIRRELVM v, SQInteger idx, const char* expected);
SQRESULT notAnInstance(HSQUIRRELVM v);
std::string toText(HSQUIRRELVM v, SQInteger idx);

template <class T>
T truncateTo(double f) {
  if (std::isnan(f)) return T{};
  using L = std::numeric_limits<T>;
  if (f <= static_cast<double>(L::lowest())) return L::lowest();
  if (f >= static_cast<double>(L::max())) return L::max();
  return static_cast<T>(f);
}

// The object of a handle's value as a T (see instanceAs), or null: for
// parameters that take an instance of any of several classes.
template <class T>
T* objectAs(const Object& value) {
  HSQUIRRELVM v = value.GetVM();
  if (!v) return nullptr;
  value.push(v);
  T* p = instanceAs<T>(v, -1);
  sq_poptop(v);
  return p;
}

// ---- arguments

template <class D, class = void>
struct Converter {
  // A bound class, taken by value or by reference.
  D* p = nullptr;
  bool read(HSQUIRRELVM v, SQInteger idx) {
    p = instanceAs<D>(v, idx);
    return p || (notAnInstance(v), false);
  }
  D& get() { return *p; }
};

template <class D>
struct Converter<D*, void> {
  D* p = nullptr;
  bool read(HSQUIRRELVM v, SQInteger idx) {
    p = instanceAs<std::remove_const_t<D>>(v, idx);
    return p || (notAnInstance(v), false);
  }
  D* get() { return p; }
};

template <>
struct Converter<bool, void> {
  bool b = false;
  bool read(HSQUIRRELVM v, SQInteger idx) {
    SQBool r = SQFalse;
    sq_tobool(v, idx, &r);
    b = r != SQFalse;
    return true;
  }
  bool get() { return b; }
};

template <class D>
struct Converter<D, std::enable_if_t<(std::is_integral_v<D> && !std::is_same_v<D, bool>) || std::is_enum_v<D>>> {
  D value{};
  bool read(HSQUIRRELVM v, SQInteger idx) {
    HSQOBJECT o;
    sq_getstackobj(v, idx, &o);
    using I = std::conditional_t<std::is_enum_v<D>, long long, D>;
    if (o._type == OT_INTEGER) value = static_cast<D>(static_cast<I>(o._unVal.nInteger));
    else if (o._type == OT_FLOAT) value = static_cast<D>(truncateTo<I>(o._unVal.fFloat));
    else return wrongParameter(v, idx, "integer"), false;
    return true;
  }
  D get() { return value; }
};

template <class D>
struct Converter<D, std::enable_if_t<std::is_floating_point_v<D>>> {
  D value{};
  bool read(HSQUIRRELVM v, SQInteger idx) {
    HSQOBJECT o;
    sq_getstackobj(v, idx, &o);
    if (o._type == OT_FLOAT) value = static_cast<D>(o._unVal.fFloat);
    else if (o._type == OT_INTEGER) value = static_cast<D>(o._unVal.nInteger);
    else return wrongParameter(v, idx, "float"), false;
    return true;
  }
  D get() { return value; }
};

template <>
struct Converter<std::string, void> {
  std::string text;
  bool read(HSQUIRRELVM v, SQInteger idx) {
    text = toText(v, idx);
    return true;
  }
  std::string& get() { return text; }
};

template <>
struct Converter<const char*, void> {
  std::string text;
  bool read(HSQUIRRELVM v, SQInteger idx) {
    text = toText(v, idx);
    return true;
  }
  const char* get() { return text.c_str(); }
};

template <class D>
struct Converter<D, std::enable_if_t<std::is_base_of_v<Object, D>>> {
  D value;
  bool read(HSQUIRRELVM v, SQInteger idx) {
    value = D(Object(v, idx));
    return true;
  }
  D& get() { return value; }
};

template <class A>
using Arg = Converter<std::remove_cvref_t<A>>;

// ---- results

template <class T>
SQRESULT pushPointer(HSQUIRRELVM v, T* p) {
  using D = std::remove_const_t<T>;
  if (!p) {
    sq_pushnull(v);
    return SQ_OK;
  }
  return pushInstance(v, &classInfo<D>(), const_cast<D*>(p), false, ticketOf<D>(p));
}

template <class T>
struct IsLease : std::false_type {};
template <class T>
struct IsLease<Lease<T>> : std::true_type {};

template <class V>
SQRESULT pushValue(HSQUIRRELVM v, const V& x) {
  using D = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<D, bool>) {
    sq_pushbool(v, x ? SQTrue : SQFalse);
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    sq_pushinteger(v, static_cast<SQInteger>(x));
  } else if constexpr (std::is_floating_point_v<D>) {
    sq_pushfloat(v, static_cast<SQFloat>(x));
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    sq_pushstring(v, x.data(), static_cast<SQInteger>(x.size()));
  } else if constexpr (std::is_same_v<std::decay_t<D>, const char*> || std::is_same_v<std::decay_t<D>, char*>) {
    if (x) sq_pushstring(v, x, -1);
    else sq_pushnull(v);
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    sq_pushnull(v);
  } else if constexpr (std::is_base_of_v<Object, D>) {
    x.push(v);
  } else if constexpr (std::is_pointer_v<D>) {
    return pushPointer(v, x);
  } else if constexpr (IsLease<D>::value) {
    using T = std::remove_const_t<std::remove_pointer_t<decltype(x.get())>>;
    if (!x.get()) return sq_pushnull(v), SQ_OK;
    return pushInstance(v, &classInfo<T>(), const_cast<T*>(x.get()), false, x.liveTicket());
  } else {
    return pushInstance(v, &classInfo<D>(), new D(x), true, Ticket{});
  }
  return SQ_OK;
}

}  // namespace Thornwick::bind
