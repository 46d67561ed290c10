#include "squirrel/bind/Values.h"

#include <cstdio>

namespace Thornwick::bind {

const char* typeName(SQObjectType t) {
  switch (t) {
  case OT_NULL: return "null";
  case OT_INTEGER: return "integer";
  case OT_FLOAT: return "float";
  case OT_BOOL: return "bool";
  case OT_STRING: return "string";
  case OT_TABLE: return "table";
  case OT_ARRAY: return "array";
  case OT_USERDATA: return "userdata";
  case OT_CLOSURE: return "function";
  case OT_NATIVECLOSURE: return "function";
  case OT_GENERATOR: return "generator";
  case OT_USERPOINTER: return "userpointer";
  case OT_THREAD: return "thread";
  case OT_FUNCPROTO: return "function";
  case OT_CLASS: return "class";
  case OT_INSTANCE: return "instance";
  case OT_WEAKREF: return "weakref";
  }
  return "unknown";
}

SQRESULT wrongParameter(HSQUIRRELVM v, SQInteger idx, const char* expected) {
  char text[128];
  // Index 1 is `this`; the script's first argument is parameter 1.
  std::snprintf(text, sizeof text, "parameter %d has an invalid type '%s' ; expected: '%s'",
                static_cast<int>(idx - 1), typeName(sq_gettype(v, idx)), expected);
  return sq_throwerror(v, text);
}

SQRESULT notAnInstance(HSQUIRRELVM v) { return sq_throwerror(v, kNotAnInstance); }

std::string toText(HSQUIRRELVM v, SQInteger idx) {
  if (idx < 0) idx = sq_gettop(v) + idx + 1;
  sq_tostring(v, idx);
  const SQChar* s = nullptr;
  std::string out;
  if (SQ_SUCCEEDED(sq_getstring(v, -1, &s)) && s) out.assign(s, static_cast<size_t>(sq_getsize(v, -1)));
  sq_poptop(v);
  return out;
}

}  // namespace Thornwick::bind
