#include "core/Random.h"

namespace Thornwick {

namespace {
// Constant-initialised, so the sequence is right even for static initialisers.
constinit uint32_t randomSeed = 1;
}  // namespace

void seedRandom(uint32_t seed) { randomSeed = seed; }

int nextRandom() {
  randomSeed = randomSeed * 214013u + 2531011u;
  return static_cast<int>((randomSeed >> 16) & 0x7FFFu);
}

}  // namespace Thornwick
