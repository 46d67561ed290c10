// Coverage-guided fuzzing of the data-file reader and writer (libFuzzer).
// Built and run by tests/objects/fuzz/run.sh.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../DataFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Thornwick::testing::dataFileRoundTripHolds(std::string(reinterpret_cast<const char*>(data), size)))
    std::abort();
  return 0;
}
