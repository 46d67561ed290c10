/*
 * Pushes the `this` that call places after the function: the stored table, or the root table when
 * none was given.
 */
#include "squirrel/bind/Function.h"

namespace Thornwick::bind {

void Function::pushThis(HSQUIRRELVM v) const {
  // Built from a bare function value, env_ stays null.
  if (env_.IsNull()) sq_pushroottable(v);
  else env_.push(v);
}

}  // namespace Thornwick::bind
