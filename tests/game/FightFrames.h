#pragma once
// When the fight's timers expire, computed from their durations.
#include <cstdint>

namespace Thornwick::testing {

// The frame at which a timer of `seconds`, armed at frame `armed` of a fight
// that started at frame `start`, is first found expired: the clock is the
// frames since the start, as float, times the float 1/60, and expiry is
// strictly greater than the duration.
inline uint32_t expiryFrame(uint32_t start, uint32_t armed, float seconds) {
  const float armedAt = static_cast<float>(armed - start) * 0.016666668f;
  uint32_t f = armed;
  while (!(static_cast<float>(f - start) * 0.016666668f - armedAt > seconds)) ++f;
  return f;
}

}  // namespace Thornwick::testing
