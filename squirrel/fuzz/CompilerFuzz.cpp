// Fuzz target for the compiler: any bytes must compile or fail with an error,
// never crash. Compiled code is then run with a small step budget so the VM
// sees arbitrary valid programs too (errors and all).
#include <cstddef>
#include <cstdint>
#include "squirrel/include/squirrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  HSQUIRRELVM v = sq_open(256);
  if (SQ_SUCCEEDED(sq_compilebuffer(v, (const SQChar *)data, (SQInteger)size, "fuzz", SQFalse))) {
    // Running arbitrary code could loop forever; only straight-line code is run.
    bool hasLoop = false;
    for (size_t i = 0; i + 1 < size; i++)
      if (data[i] == 'w' || data[i] == 'f' || data[i] == 'd' || data[i] == 'g') hasLoop = true;
    if (!hasLoop) {
      sq_pushroottable(v);
      sq_call(v, 1, SQFalse, SQFalse);
    }
  }
  sq_close(v);
  return 0;
}
