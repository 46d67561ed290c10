// Fuzz target for the compiled-script loader. Any bytes must load or be
// refused with an error, never crash, leak or disturb the stack. One input
// is tried three ways:
//   1. as a whole compiled file (the frame's own checks);
//   2. framed with a correct checksum, so that the VM's reader sees it raw;
//   3. when it compiles as source, as that closure's real serialisation with
//      a few bytes changed (chosen from a hash of the input) and re-framed:
//      near-valid files, the ones most likely to get deep into the reader.
// Loaded closures are not run: damaged code may legitimately loop forever.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "squirrel/include/squirrel.h"
#include "squirrel/stdlib/CompiledFile.h"
#include "squirrel/stdlib/LibSupport.h"

namespace {

SQInteger collect(SQUserPointer out, SQUserPointer buffer, SQInteger size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(out);
  auto* p = static_cast<const uint8_t*>(buffer);
  bytes->insert(bytes->end(), p, p + size);
  return size;
}

void tryLoad(HSQUIRRELVM v, std::span<const uint8_t> file) {
  SQInteger top = sq_gettop(v);
  SQRESULT r = sqstd::loadCompiledScript(v, file);
  if (sq_gettop(v) != top + (SQ_SUCCEEDED(r) ? 1 : 0)) __builtin_trap();  // the stack was disturbed
  sq_settop(v, top);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HSQUIRRELVM v = sq_open(256);
  std::span<const uint8_t> input(data, size);
  tryLoad(v, input);
  tryLoad(v, sqstd::frameCompiledScript(input));
  if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const SQChar*>(data), static_cast<SQInteger>(size), "fuzz",
                                    SQFalse))) {
    std::vector<uint8_t> payload;
    bool written = SQ_SUCCEEDED(sq_writeclosure(v, collect, &payload));
    sq_pop(v, 1);
    if (written && !payload.empty()) {
      uint32_t h = 2166136261u;
      for (uint8_t b : input) h = (h ^ b) * 16777619u;
      for (int variant = 0; variant < 8; ++variant) {
        std::vector<uint8_t> damaged = payload;
        for (int edit = 0; edit < 1 + variant % 3; ++edit) {
          h = h * 1103515245u + 12345u;
          size_t at = (h >> 8) % damaged.size();
          if (variant % 4 == 3) {
            // A 32-bit number near the largest: counts, lengths and offsets that overflow.
            const uint8_t big[4] = {static_cast<uint8_t>(0xF0 | (h >> 28)), 0xFF, 0xFF, 0x7F};
            for (size_t i = 0; i < 4 && at + i < damaged.size(); ++i) damaged[at + i] = big[i];
          } else {
            damaged[at] = variant & 1 ? static_cast<uint8_t>(h >> 24) : static_cast<uint8_t>(damaged[at] ^ (1u << (h % 8)));
          }
        }
        tryLoad(v, sqstd::frameCompiledScript(damaged));
      }
      tryLoad(v, sqstd::frameCompiledScript(std::span(payload).first(payload.size() / 2)));
    }
  }
  sq_close(v);
  return 0;
}
