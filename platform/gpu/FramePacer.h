#pragma once
// Keeps presentation at 60 frames a second where the display does not wait
// for its refresh (llvmpipe, Xvfb, the offscreen driver), since the game's
// clock is its frame counter. Frames are due on a fixed grid of 1/60 s from
// the first one; a frame that comes early waits for its slot, and one that
// comes more than a frame late restarts the grid instead of rushing to catch
// up. Where vsync does block, every frame arrives on time and nothing waits.
#include <chrono>
#include <functional>

namespace Thornwick::gpu {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using Sleep = std::function<void(Clock::duration)>;

  FramePacer();
  // For tests: a clock and a sleep of their own.
  FramePacer(Now now, Sleep sleep);

  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // Called once per presented frame; waits for the frame's slot.
  void frameDone();

  static constexpr Clock::duration kPeriod = std::chrono::nanoseconds(1000000000 / 60);

 private:
  Now now_;
  Sleep sleep_;
  bool enabled_ = false;
  bool started_ = false;
  Clock::time_point due_;
};

}  // namespace Thornwick::gpu
