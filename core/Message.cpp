/*
 * Builds queued messages and turns the sender's delay in seconds into a due frame on the
 * 60-frames-a-second clock.
 */
#include "core/Message.h"

#include <cmath>
#include <utility>

namespace Thornwick {

uint32_t dueFrameFor(uint32_t sendFrame, float delay) {
  int64_t extra = 0;
  if (delay > 0.0f) {
    double frames = std::trunc(static_cast<double>(delay) * 60.0);
    // A delay of 1.5 s gives trunc(90.0) = 90 extra frames. The total then wraps modulo 2^32 in
    // the cast below.
    extra = frames < 2147483647.0 ? static_cast<int64_t>(frames) : 2147483647;
  }
  return static_cast<uint32_t>(static_cast<int64_t>(sendFrame) + extra);
}

Message::Message(std::string name, uint8_t flags, const RawStore* args, ListenerHandle target,
                 uint32_t sendFrame, float delay)
    : name(std::move(name)),
      flags(flags),
      target(target),
      sendFrame(sendFrame),
      dueFrame(dueFrameFor(sendFrame, delay)) {
  if (args) this->args = *args;
}

}  // namespace Thornwick
