/*
 * Paces presented frames on a fixed 1/60 s grid, sleeping through the injected Sleep and reading
 * time through the injected Now.
 */
#include "platform/gpu/FramePacer.h"

#include <thread>

namespace Thornwick::gpu {

FramePacer::FramePacer()
    : FramePacer([] { return Clock::now(); }, [](Clock::duration d) { std::this_thread::sleep_for(d); }) {}

FramePacer::FramePacer(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

void FramePacer::setEnabled(bool on) {
  enabled_ = on;
  // Any toggle drops the grid, so the next frameDone starts a fresh one.
  started_ = false;
}

void FramePacer::frameDone() {
  if (!enabled_) return;
  Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    due_ = now + kPeriod;
    return;
  }
  if (now < due_) {
    sleep_(due_ - now);
    due_ += kPeriod;
  } else if (now - due_ > kPeriod) {
    due_ = now + kPeriod;
  } else {
    due_ += kPeriod;
  }
}

}  // namespace Thornwick::gpu
