// A native module for the import tests: it reaches the VM only through the
// api table that import hands it, and adds native_hello(name) to the table
// on top of the stack (the root table).
#include "squirrel/stdlib/include/sqmodule.h"

#include <string>

namespace {

HSQAPI api = nullptr;

SQInteger hello(HSQUIRRELVM v) {
  const SQChar* name = "";
  api->getstring(v, 2, &name);
  std::string text = std::string("hello ") + name + " from a native module";
  api->pushstring(v, text.c_str(), static_cast<SQInteger>(text.size()));
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) SQRESULT sqmodule_load(HSQUIRRELVM v, HSQAPI a) {
  api = a;
  api->pushstring(v, "native_hello", -1);
  api->newclosure(v, hello, 0);
  api->setparamscheck(v, 2, ".s");
  api->newslot(v, -3, SQFalse);
  return SQ_OK;
}
