#pragma once
// A clock for tests: time moves only when the test moves it, by `stepPerRead`
// ticks at every counter reading, and by the slept time at every sleep. It
// puts itself in place of the real clock for its lifetime.
#include <cstdint>
#include <vector>

#include "platform/os/Clock.h"

namespace Thornwick::testing {

class FakeClock : public os::Clock {
public:
  static constexpr int64_t kFrequency = 1000000000;  // nanoseconds, like the real one

  FakeClock() { os::setClock(this); }
  ~FakeClock() override { os::setClock(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t counter() override {
    ++reads;
    int64_t value = now;
    now += stepPerRead;
    return value;
  }
  int64_t frequency() override { return kFrequency; }
  void sleepMilliseconds(uint32_t ms) override {
    sleeps.push_back(ms);
    now += int64_t(ms) * 1000000;
  }

  void advanceSeconds(double s) { now += int64_t(s * kFrequency); }

  int64_t now = 0;
  int64_t stepPerRead = 0;
  int reads = 0;
  std::vector<uint32_t> sleeps;
};

}  // namespace Thornwick::testing
