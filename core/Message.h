#pragma once
// One message on its way: a name, a flags byte, its own copy of the sender's
// arguments, the addressee, and the frames it was sent in and is due in.
//
// Flags: bit 0 is for the handlers (the router ignores it); bits 1-4 are the
// priority, higher leaving the queue first; bit 0x20 keeps delivering to the
// name's subscribers after one consumed the message. The frame clock runs at
// 60 frames a second, so a delay in seconds becomes delay x 60 frames,
// truncated toward zero.
#include <cstdint>
#include <string>

#include "core/ListenerHandle.h"
#include "core/RawStore.h"

namespace Thornwick {

enum MessageFlags : uint8_t {
  FlagHandlerBit = 0x01,
  FlagPriorityMask = 0x1E,
  FlagKeepDelivering = 0x20,
};

constexpr uint32_t messagePriority(uint8_t flags) { return (flags >> 1) & 15u; }

// The seconds a frame lasts, as a float (what handlers get as send time).
constexpr float kSecondsPerFrame = 0.016666668f;

// The frame a message sent in `sendFrame` with `delay` seconds is due in.
// A delay that is not above 0 (a negative or NaN one) adds no frames, and
// one beyond 2^31 frames is held there, so no delay loses its message.
uint32_t dueFrameFor(uint32_t sendFrame, float delay);

struct Message {
  Message() = default;
  Message(std::string name, uint8_t flags, const RawStore* args, ListenerHandle target, uint32_t sendFrame,
          float delay);

  std::string name;
  uint8_t flags = 0;
  RawStore args;
  ListenerHandle target = 0;
  uint32_t sendFrame = 0;
  uint32_t dueFrame = 0;
  // Order of queueing, the last tie-break of the queue: of two messages of
  // one priority sent in one frame, the one queued first goes first.
  uint64_t sequence = 0;
};

}  // namespace Thornwick
