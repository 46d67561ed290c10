#pragma once
// Number conversions the libraries share.
#include <cstdint>

namespace sqstd {

// A float as a 32-bit integer, truncated toward zero. Converting an
// out-of-range float is undefined in C++, so those clamp (NaN gives 0).
inline int32_t truncateToInt32(double d) {
  if (d != d) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// The four bytes of a 32-bit word in the opposite order.
inline uint32_t swapBytes32(uint32_t u) {
  return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

}  // namespace sqstd
