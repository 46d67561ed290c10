#pragma once
// A ListenerHandle names a registered listener without pointing at it, so a
// handle kept after its listener went away is detected, not followed:
//   bits  0-15  slot index in the listener table
//   bits 16-23  generation, 1 to 255 while registered (0 = not registered)
//   bits 24-31  id of the listener table (1-based; 0 before the table had one)
// 0 means no listener; as a message target, any handle whose generation bits
// are 0 means broadcast.
#include <cstdint>

namespace Thornwick {

using ListenerHandle = uint32_t;

constexpr uint32_t handleIndex(ListenerHandle h) { return h & 0xFFFFu; }
constexpr uint32_t handleGeneration(ListenerHandle h) { return (h >> 16) & 0xFFu; }
constexpr uint32_t handleTableId(ListenerHandle h) { return h >> 24; }
constexpr ListenerHandle makeHandle(uint32_t index, uint32_t generation, uint32_t tableId) {
  return (index & 0xFFFFu) | (generation & 0xFFu) << 16 | (tableId & 0xFFu) << 24;
}

// One counter for every table in the process: each registration takes the
// next value, and 255 is followed by 1, so a live generation is never 0.
// Constant-initialised: registrations happen during static initialisation.
inline constinit uint32_t listenerGeneration = 0;

inline uint32_t nextListenerGeneration() {
  listenerGeneration = listenerGeneration >= 255 ? 1 : listenerGeneration + 1;
  return listenerGeneration;
}

}  // namespace Thornwick
