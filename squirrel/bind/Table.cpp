/*
 * Builds handles on new tables or the root table and stores values into their slots.
 */
#include "squirrel/bind/Table.h"

namespace Thornwick::bind {

Table::Table(HSQUIRRELVM v) {
  sq_newtable(v);
  static_cast<Object&>(*this) = Object(v, -1);
  sq_poptop(v);
}

Table::Table(const Object& value) {
  if (value.GetType() == OT_TABLE) static_cast<Object&>(*this) = value;
}

Table& Table::Bind(const char* name, const Object& value) {
  HSQUIRRELVM v = GetVM();
  if (!v) return *this;
  value.push(v);
  setTop(name);
  return *this;
}

void Table::setTop(const char* name) {
  HSQUIRRELVM v = GetVM();
  push(v);
  sq_pushstring(v, name, -1);
  // Copies the value above table and name; sq_newslot pops that pair, then the pop removes table
  // and original value.
  sq_push(v, -3);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 2);
}

RootTable::RootTable(HSQUIRRELVM v) {
  if (!v) return;
  sq_pushroottable(v);
  static_cast<Object&>(*this) = Object(v, -1);
  sq_poptop(v);
}

}  // namespace Thornwick::bind
