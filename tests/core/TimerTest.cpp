/*
 * Tests Timer, averagedFrameTime and preciseSleep against a FakeClock that each test makes before
 * the code under test reads time, so every reading and sleep comes from the fake.
 */
#include <gtest/gtest.h>

#include "core/Timer.h"
#include "support/FakeClock.h"

using namespace Thornwick;
using Thornwick::testing::FakeClock;

TEST(Timer, CountsSecondsFromItsStart) {
  FakeClock clock;
  // Advancing the clock first shows that elapsed time counts from start(), not from the clock's
  // zero.
  clock.advanceSeconds(5.0);
  Timer timer;
  EXPECT_DOUBLE_EQ(timer.secondsPerTick, 1e-9);
  EXPECT_EQ(timer.frequency, FakeClock::kFrequency);
  timer.start();
  clock.advanceSeconds(1.5);
  EXPECT_DOUBLE_EQ(timer.getElapsedTime(), 1.5);
  EXPECT_EQ(timer.lastCount, clock.now);
}

TEST(AveragedFrameTime, StartsNearZeroAndSettlesAfterNineCalls) {
  FakeClock clock;
  resetAveragedFrameTime();
  EXPECT_EQ(averagedFrameTime(), 0.0f);  // its first interval starts at its own set-up
  float last = 0.0f;
  // Eight intervals of 0.016 follow the first zero, and the mean reaches 0.016 only at call nine,
  // once that zero has dropped out.
  for (int call = 2; call <= 9; ++call) {
    clock.advanceSeconds(0.016);
    last = averagedFrameTime();
    if (call < 9) {
      EXPECT_LT(last, 0.016f) << call;  // zeros still count in the mean
    }
  }
  EXPECT_NEAR(last, 0.016f, 1e-6);
}

TEST(AveragedFrameTime, TwoCallersAFrameEachSeeAboutHalfTheFrame) {
  FakeClock clock;
  resetAveragedFrameTime();
  averagedFrameTime();
  float graphics = 0, physics = 0;
  for (int frame = 0; frame < 8; ++frame) {
    clock.advanceSeconds(0.016);
    graphics = averagedFrameTime();
    physics = averagedFrameTime();  // right after: an interval of 0
  }
  // The intervals alternate 0.016 and 0, so both callers see a mean of 0.008.
  EXPECT_NEAR(graphics, 0.008f, 1e-6);
  EXPECT_NEAR(physics, 0.008f, 1e-6);
}

TEST(PreciseSleep, SleepsNineTenthsThenSpinsToTheEnd) {
  struct Row {
    float seconds;
    uint32_t sleptMs;
  } rows[] = {{0.016f, 14}, {0.1f, 90}, {0.0005f, 0}};
  for (const Row& r : rows) {
    FakeClock clock;
    clock.stepPerRead = 1000;  // 1 microsecond per reading
    preciseSleep(r.seconds);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], r.sleptMs) << r.seconds;
    EXPECT_GE(clock.now, int64_t(double(r.seconds) * FakeClock::kFrequency)) << r.seconds;
    // At 1000 ticks a reading, the spin may overshoot the target by at most a few readings.
    EXPECT_LT(clock.now, int64_t(double(r.seconds) * FakeClock::kFrequency) + 3000) << r.seconds;
  }
}

TEST(PreciseSleep, ReturnsAtOnceForNothingToWait) {
  for (float t : {0.0f, -1.0f, -0.0f}) {
    FakeClock clock;
    preciseSleep(t);
    EXPECT_EQ(clock.reads, 0);
    EXPECT_TRUE(clock.sleeps.empty());
  }
}
