#pragma once
// The engine's one random generator. It reproduces the 15-bit rand()/srand()
// of the platform the game was tuned on, so that random choices made by the
// engine and by scripts come out as they did there:
//   seed = seed * 214013 + 2531011;  result = (seed >> 16) & 0x7FFF
// The C library's rand() is never called anywhere in the project.
#include <cstdint>

namespace Thornwick {

constexpr int kRandMax = 0x7FFF;

// Starts the sequence again from `seed` (the initial seed is 1).
void seedRandom(uint32_t seed);

// The next number of the sequence, 0 to kRandMax.
int nextRandom();

}  // namespace Thornwick
