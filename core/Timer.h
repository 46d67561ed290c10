#pragma once
// Time on the main thread: the core's high-resolution timer, the frame-time
// average that rendering and physics take their step from, and the precise
// sleep of the frame-time cap. All of them read the platform's performance
// counter, which tests can replace (platform/os/Clock.h).
#include <cstdint>

namespace Thornwick {

// Seconds since the core was built. The tick length is taken when the timer
// is made; the start is set by start(), which the core calls once its script
// machine is up, so the setup script's run is not counted.
class Timer {
public:
  Timer();
  void start();
  double getElapsedTime();  // also remembers the reading in lastCount

  double secondsPerTick;
  int64_t frequency;
  int64_t startCount = 0;
  int64_t lastCount = 0;
};

// The mean, in seconds, of the last eight intervals between calls of this
// function by any caller. The eight slots are shared: with two callers a
// frame each call sees about half the frame time, and the physics and the
// camera are tuned to exactly that. The first call sets up and returns 0.
float averagedFrameTime();

// Puts the shared average back into its state at program start (tests only).
void resetAveragedFrameTime();

// Waits `seconds`: a coarse sleep of 90 % of it, then spinning on the
// counter for the rest. Nothing when `seconds` is not above 0.
void preciseSleep(float seconds);

}  // namespace Thornwick
