#include "core/Timer.h"

#include <cmath>

#include "platform/os/Clock.h"

namespace Thornwick {

Timer::Timer()
    : secondsPerTick(1.0 / static_cast<double>(os::performanceFrequency())),
      frequency(os::performanceFrequency()) {}

void Timer::start() { startCount = lastCount = os::performanceCounter(); }

double Timer::getElapsedTime() {
  lastCount = os::performanceCounter();
  return static_cast<double>(lastCount - startCount) * secondsPerTick;
}

namespace {

// Constant-initialised: the ring may be used before any dynamic initialiser
// has run, and must not be reset by one afterwards.
struct FrameTimeRing {
  float slots[8];
  unsigned index;
  bool setUp;
  double secondsPerTick;
  int64_t last;
};
constinit FrameTimeRing ring{};

}  // namespace

float averagedFrameTime() {
  if (!ring.setUp) {
    ring.secondsPerTick = 1.0 / static_cast<double>(os::performanceFrequency());
    ring.last = os::performanceCounter();
    ring.setUp = true;
  }
  ring.index = (ring.index + 1) % 8;
  int64_t reading = os::performanceCounter();
  ring.slots[ring.index] = static_cast<float>(static_cast<double>(reading - ring.last) * ring.secondsPerTick);
  // A fresh reading, so the time spent here counts in neither interval.
  ring.last = os::performanceCounter();
  float sum = 0.0f;
  for (float s : ring.slots) sum += s;
  return sum * 0.125f;
}

void resetAveragedFrameTime() { ring = FrameTimeRing{}; }

void preciseSleep(float seconds) {
  if (!(seconds > 0.0f)) return;
  const double frequency = static_cast<double>(os::performanceFrequency());
  const int64_t start = os::performanceCounter();
  // Sleep is coarse; leave the last tenth to the spin.
  const double ms = std::trunc(seconds * 0.9 * 1000.0);
  os::sleepMilliseconds(ms < 4294967295.0 ? static_cast<uint32_t>(ms) : 4294967295u);
  while (static_cast<double>(os::performanceCounter() - start) / frequency < seconds) {
  }
}

}  // namespace Thornwick
