#pragma once
// The high-resolution clock: a performance counter that only ever grows, the
// number of its ticks per second, and a coarse sleep. The engine's timer, its
// frame-time average and its precise sleep read time only through here, so a
// test can put a clock of its own in place and step time by hand.
#include <cstdint>

namespace Thornwick::os {

// A source of ticks. The real one counts nanoseconds of the steady clock.
class Clock {
public:
  virtual ~Clock() = default;
  virtual int64_t counter() = 0;
  virtual int64_t frequency() = 0;
  virtual void sleepMilliseconds(uint32_t ms) = 0;
};

// The current counter value, in ticks.
int64_t performanceCounter();

// Ticks per second (1e9 for the real clock).
int64_t performanceFrequency();

// Gives up the processor for about `ms` milliseconds.
void sleepMilliseconds(uint32_t ms);

// Puts `clock` in place of the real one; null puts the real one back. The
// caller keeps ownership and must restore the real clock before it goes.
void setClock(Clock* clock);

}  // namespace Thornwick::os
