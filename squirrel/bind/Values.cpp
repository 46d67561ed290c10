#include "squirrel/bind/Values.h"

#include <cstdio>

// The language's own names of the value types, the ones its parameter checks
// print; the public interface of 2.x has no call that gives them.
namespace sq {
const char* typeName(SQObjectType t);
}

namespace Thornwick::bind {

SQRESULT wrongParameter(HSQUIRRELVM v, SQInteger idx, const char* expected) {
  char text[128];
  // Index 1 is `this`; the script's first argument is parameter 1.
  std::snprintf(text, sizeof text, "parameter %d has an invalid type '%s' ; expected: '%s'",
                static_cast<int>(idx - 1), sq::typeName(sq_gettype(v, idx)), expected);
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
