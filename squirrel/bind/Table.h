#pragma once
// Table and RootTable: script tables filled from C++.
//
//   Table core(v);
//   core.Func("send", &scriptSend);          // exact arity, `this` ignored
//   RootTable(v).Bind("gCore", core);
//   RootTable(v).SetInstance("gInput", input);  // an engine-owned instance
//
// Every setter creates the slot or overwrites it.
#include "squirrel/bind/Thunk.h"

namespace Thornwick::bind {

class Table : public Object {
public:
  // A new, empty table in v.
  explicit Table(HSQUIRRELVM v);
  // The table a handle holds (a null handle when it holds something else).
  explicit Table(const Object& value);
  Table() = default;

  template <class R, class... A>
  Table& Func(const char* name, R (*f)(A...)) {
    HSQUIRRELVM v = GetVM();
    if (!v) return *this;
    pushBound(v, &functionThunk<R, A...>, f, sizeof...(A) + 1, name);
    setTop(name);
    return *this;
  }
  template <class V>
  Table& SetValue(const char* name, const V& value) {
    HSQUIRRELVM v = GetVM();
    if (!v) return *this;
    if (SQ_FAILED(pushValue(v, value))) sq_reseterror(v);
    setTop(name);
    return *this;
  }
  Table& Bind(const char* name, const Object& value);
  template <class T>
  Table& SetInstance(const char* name, T* object) {
    return SetValue(name, object);
  }

protected:
  void setTop(const char* name);  // pops the value on top into the slot `name`
};

class RootTable : public Table {
public:
  explicit RootTable(HSQUIRRELVM v = defaultVM());
};

}  // namespace Thornwick::bind
