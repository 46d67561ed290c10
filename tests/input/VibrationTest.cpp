// Vibration envelopes over a fake clock: their shape, the distance weights,
// the "Vibration" message frames, the motor levels the pad receives, reset,
// pause and unpause, and the window's focus.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "InputFixture.h"
#include "input/Vibration.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "script/ScriptGlobal.h"
#include "support/FakeClock.h"

namespace Thornwick::testing {
namespace {

// Every "Vibration" it is sent, and whether it came inside the input update
// (immediate) rather than from the queue.
struct ShakeLog : IListener {
  struct Shake {
    float avg, hf, lf;
    std::uint8_t flags;
  };
  std::vector<Shake> shakes;
  ShakeLog() {
    EventHandler& events = Core::instance().eventHandler;
    events.registerListener(*this);
    events.subscribe(handle, "Vibration");
  }
  bool handleMessage(const std::string&, const RawStore& args, std::uint8_t flags, float) override {
    shakes.push_back({args.getF("avg"), args.getF("hf"), args.getF("lf"), flags});
    return false;
  }
};

class VibrationTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    pad.plug();
    Core::instance().timer.start();  // on the fake clock: 0 s now
    input.init();
  }
  void TearDown() override {
    input.shutdown();
    InputTest::TearDown();
  }

  // One frame at `seconds` since the timer started; the shakes it sent.
  std::vector<ShakeLog::Shake> at(double seconds) {
    clock.now = static_cast<std::int64_t>(std::llround(seconds * FakeClock::kFrequency));
    log.shakes.clear();
    frame();
    return log.shakes;
  }
  void seconds(double s) {
    clock.now = static_cast<std::int64_t>(std::llround(s * FakeClock::kFrequency));
  }

  FakeClock clock;
  ShakeLog log;
};

constexpr Vec3 kUnplaced{};

TEST_F(VibrationTest, ADelayedEnvelopeStartsFullAndFallsOverItsRelease) {
  addVibration(kUnplaced, 1.0f, 0.3f, 0.6f, 0.0f, 0.33f);
  const float start = 0.6f, end = start + 0.3f, release = 0.3f * 0.33f;
  EXPECT_FLOAT_EQ(end - release, end - 0.099f);
  // Not before its delay: nothing sent, the motors never touched.
  EXPECT_TRUE(at(0.3).empty());
  EXPECT_TRUE(at(0.6).empty());
  EXPECT_TRUE(pad.motorLog.empty());

  // Attack 0: at full strength from the first moment.
  auto shakes = at(0.61);
  ASSERT_EQ(shakes.size(), 1u);
  EXPECT_EQ(shakes[0].lf, 1.0f);
  EXPECT_EQ(shakes[0].hf, 1.0f);
  EXPECT_EQ(shakes[0].avg, 1.0f);
  EXPECT_EQ(shakes[0].flags, 0);
  EXPECT_EQ(pad.motors(), (pad::Vibration{65535, 65535}));

  EXPECT_EQ(at(0.8).at(0).lf, 1.0f);  // before the release starts
  // Linear fall over the last 0.099 s.
  for (double t : {0.82, 0.85, 0.89}) {
    const float now = static_cast<float>(t);
    const float e = (end - now) / release;
    shakes = at(t);
    ASSERT_EQ(shakes.size(), 1u) << t;
    EXPECT_FLOAT_EQ(shakes[0].lf, e) << t;
    EXPECT_EQ(pad.motors().leftMotorSpeed, static_cast<std::uint16_t>(shakes[0].lf * 65535)) << t;
  }
  // Ended: one last message with zeros, then silence.
  shakes = at(0.95);
  ASSERT_EQ(shakes.size(), 1u);
  EXPECT_EQ(shakes[0].avg, 0.0f);
  EXPECT_EQ(shakes[0].hf, 0.0f);
  EXPECT_EQ(shakes[0].lf, 0.0f);
  EXPECT_EQ(pad.motors(), (pad::Vibration{0, 0}));
  const std::size_t settings = pad.motorLog.size();
  EXPECT_TRUE(at(1.0).empty());
  EXPECT_TRUE(at(2.0).empty());
  EXPECT_EQ(pad.motorLog.size(), settings);
  EXPECT_EQ(input.vibrationQueue().size(), 0u);
}

TEST_F(VibrationTest, AttackRisesLinearly) {
  addVibration(kUnplaced, 0.8f, 1.0f, 0.0f, 0.5f, 0.0f);
  for (double t : {0.1, 0.25, 0.4}) {
    const float now = static_cast<float>(t);
    auto shakes = at(t);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_FLOAT_EQ(shakes[0].lf, (now - 0.0f) / 0.5f * 0.8f) << t;
    EXPECT_FLOAT_EQ(shakes[0].hf, shakes[0].lf) << t;
  }
  EXPECT_FLOAT_EQ(at(0.7).at(0).lf, 0.8f);
}

TEST_F(VibrationTest, EnvelopesTogetherCloseTheGapToOne) {
  struct Case {
    std::vector<float> strengths;
    float level;
    std::uint16_t speed;
  };
  const std::vector<Case> cases = {
      {{0.5f}, 0.5f, 32767},
      {{0.5f, 0.5f}, 0.75f, 49151},
      {{0.5f, 0.5f, 0.5f}, 0.875f, 57343},
      {{1.0f, 0.3f}, 1.0f, 65535},
      {{0.0f}, 0.0f, 0},
  };
  double t = 0;
  for (const Case& c : cases) {
    input.vibrateReset();
    at(t += 10);
    seconds(t);
    for (float s : c.strengths) addVibration(kUnplaced, s, 1.0f, 0.0f, 0.0f, 0.0f);
    auto shakes = at(t + 0.5);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_FLOAT_EQ(shakes[0].lf, c.level);
    EXPECT_FLOAT_EQ(shakes[0].hf, c.level);
    EXPECT_FLOAT_EQ(shakes[0].avg, c.level);
    EXPECT_EQ(pad.motors(), (pad::Vibration{c.speed, c.speed}));
  }
}

TEST_F(VibrationTest, PlacedEnvelopesWeakenWithDistance) {
  struct Case {
    Vec3 source;
    float low, high;  // weights at full envelope and strength
  };
  const std::vector<Case> cases = {
      {{1000, 0, 0}, 1 - 550.0f / 1050, 1 - 450.0f / 2050},
      {{0, 0, -1000}, 1 - 550.0f / 1050, 1 - 450.0f / 2050},
      {{0, 1000, 0}, 1 - 550.0f / 1050, 1 - 450.0f / 2050},  // the height counts
      {{240, 0, 320}, 1, 1},
      {{500, 0, 0}, 1 - 50.0f / 1050, 1},
      {{1600, 0, 0}, 0, 1 - 1050.0f / 2050},
      {{3000, 0, 0}, 0, 0},
  };
  double t = 0;
  for (const Case& c : cases) {
    input.vibrateReset();
    at(t += 10);
    seconds(t);
    addVibration(c.source, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    auto shakes = at(t + 0.5);
    // Beyond both ranges it is active all the same: the message goes out.
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_NEAR(shakes[0].lf, c.low, 1e-6f) << c.source.x;
    EXPECT_NEAR(shakes[0].hf, c.high, 1e-6f) << c.source.x;
    EXPECT_FLOAT_EQ(shakes[0].avg, (shakes[0].hf + shakes[0].lf) * 0.5f);
  }
}

TEST_F(VibrationTest, DistancesAreMeasuredFromThePlayerAtHeightZero) {
  Factory factory;
  Factory::instance = &factory;
  auto* player = new Object("player", 7, "P1");
  player->position = {600, 5000, 800};  // the player's height plays no part
  factory.objects[7] = player;
  ScriptGlobal g;
  g.player1Id = 7;

  addVibration({600, 0, -200}, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);  // 1000 away
  auto shakes = at(0.5);
  ASSERT_EQ(shakes.size(), 1u);
  EXPECT_NEAR(shakes[0].lf, 1 - 550.0f / 1050, 1e-6f);
  EXPECT_NEAR(shakes[0].hf, 1 - 450.0f / 2050, 1e-6f);

  // Another id: no player, so measured from the origin.
  g.player1Id = 8;
  shakes = at(0.6);
  const float d = std::hypot(600.0f, 200.0f);
  EXPECT_NEAR(shakes.at(0).lf, 1 - (d - 450) / 1050, 1e-6f);
  EXPECT_NEAR(shakes.at(0).hf, 1 - (d - 550) / 2050, 1e-6f);
  Factory::instance = nullptr;
}

TEST_F(VibrationTest, ResetStopsTheMotorsOnceAndLiftsAPause) {
  addVibration(kUnplaced, 0.5f, 5.0f, 0.0f, 0.0f, 0.0f);
  addVibration(kUnplaced, 0.5f, 5.0f, 3.0f, 0.0f, 0.0f);  // not begun yet
  ASSERT_EQ(at(1).size(), 1u);
  input.vibratePause();
  input.vibrateReset();
  EXPECT_FALSE(input.vibrationQueue().isPaused());
  EXPECT_EQ(input.vibrationQueue().size(), 0u);
  auto shakes = at(1.1);
  ASSERT_EQ(shakes.size(), 1u);
  EXPECT_EQ(shakes[0].lf, 0.0f);
  EXPECT_EQ(pad.motors(), (pad::Vibration{0, 0}));
  EXPECT_TRUE(at(4).empty());
  // A reset with nothing queued still stops the motors, once.
  input.vibrateReset();
  EXPECT_EQ(at(4.1).size(), 1u);
  EXPECT_TRUE(at(4.2).empty());
}

TEST_F(VibrationTest, PauseRefusesNewEnvelopesAndUnpausePushesTheQueuedOnesBack) {
  addVibration(kUnplaced, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f);  // 0 to 1 s
  addVibration(kUnplaced, 0.5f, 1.0f, 2.0f, 0.0f, 0.0f);  // 2 to 3 s
  seconds(0.5);
  input.vibratePause();
  addVibration(kUnplaced, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f);  // refused
  EXPECT_EQ(input.vibrationQueue().size(), 2u);
  // Queued envelopes go on by the clock while paused.
  EXPECT_FLOAT_EQ(at(0.75).at(0).lf, 0.5f);
  EXPECT_EQ(at(1.5).at(0).lf, 0.0f);  // the first ended
  EXPECT_TRUE(at(1.6).empty());
  seconds(1.75);
  input.vibrateUnpause();  // 1.25 s paused: the second now runs 3.25 to 4.25
  EXPECT_FALSE(input.vibrationQueue().isPaused());
  EXPECT_TRUE(at(3.2).empty());
  EXPECT_FLOAT_EQ(at(3.3).at(0).lf, 0.5f);
  EXPECT_FLOAT_EQ(at(4.2).at(0).lf, 0.5f);
  EXPECT_EQ(at(4.3).at(0).lf, 0.0f);
  // Taken again after the unpause.
  seconds(5);
  addVibration(kUnplaced, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(input.vibrationQueue().size(), 1u);
}

TEST_F(VibrationTest, UnpauseWithoutAPauseMovesNothing) {
  addVibration(kUnplaced, 0.5f, 1.0f, 2.0f, 0.0f, 0.0f);  // 2 to 3 s
  seconds(1.5);
  input.vibrateUnpause();
  EXPECT_FLOAT_EQ(at(2.5).at(0).lf, 0.5f);
  // A second unpause after one pause moves nothing either.
  seconds(2.6);
  input.vibratePause();
  seconds(2.7);
  input.vibrateUnpause();
  input.vibrateUnpause();
  EXPECT_FLOAT_EQ(at(3.05).at(0).lf, 0.5f);  // pushed by 0.1 s only
  EXPECT_EQ(at(3.2).at(0).lf, 0.0f);
}

TEST_F(VibrationTest, EqualStartsKeepTheirOrderAndLaterOnesWait) {
  VibrationQueue q;
  MotorLevels levels;
  q.add(0, kUnplaced, 0.5f, 1, 1, 0, 0);
  q.add(0, kUnplaced, 0.5f, 1, 0, 0, 0);
  q.add(0, kUnplaced, 0.5f, 1, 0, 0, 0);
  EXPECT_FALSE(q.update(0.0f, {}, levels));  // none has begun at its start
  EXPECT_TRUE(q.update(0.5f, {}, levels));
  EXPECT_FLOAT_EQ(levels.lf, 0.75f);
  EXPECT_TRUE(q.update(1.5f, {}, levels));
  EXPECT_FLOAT_EQ(levels.lf, 0.5f);
  EXPECT_EQ(q.size(), 1u);
  EXPECT_TRUE(q.update(2.5f, {}, levels));
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.update(3.0f, {}, levels));
}

TEST_F(VibrationTest, MotorSpeedsTruncateAndStayInRange) {
  struct Case {
    float level;
    std::uint16_t speed;
  };
  const std::vector<Case> cases = {
      {0.0f, 0}, {0.5f, 32767}, {0.75f, 49151}, {1.0f, 65535},
      {1.5f, 65535}, {-0.5f, 0}, {NAN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(motorSpeeds({c.level, 0}).leftMotorSpeed, c.speed) << c.level;
    EXPECT_EQ(motorSpeeds({0, c.level}).rightMotorSpeed, c.speed) << c.level;
  }
  // A strength above 1 drives the motors flat out, not round past 65535.
  addVibration(kUnplaced, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  at(0.5);
  EXPECT_EQ(pad.motors(), (pad::Vibration{65535, 65535}));
}

TEST_F(VibrationTest, LosingTheFocusSilencesTheMotorsButNotTheShake) {
  addVibration(kUnplaced, 0.5f, 10.0f, 0.0f, 0.0f, 0.0f);
  at(1);
  EXPECT_EQ(pad.motors(), (pad::Vibration{32767, 32767}));
  Core::instance().eventHandler.send("focus_lost", 0x28);
  Core::instance().eventHandler.update();
  EXPECT_EQ(pad.motors(), (pad::Vibration{0, 0}));
  EXPECT_EQ(at(2).size(), 1u);  // the camera still shakes
  EXPECT_EQ(pad.motors(), (pad::Vibration{0, 0}));
  Core::instance().eventHandler.send("focus_gained", 0x28);
  Core::instance().eventHandler.update();
  EXPECT_EQ(pad.motors(), (pad::Vibration{32767, 32767}));  // the last request again
}

TEST_F(VibrationTest, WithoutAnInitialisedSystemNothingIsQueued) {
  input.shutdown();
  addVibration(kUnplaced, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(input.vibrationQueue().size(), 0u);
  input.init();
  // Without a pad the envelopes still play, and the message still goes out.
  pad.unplug();
  addVibration(kUnplaced, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(at(0.5).size(), 1u);
}

}  // namespace
}  // namespace Thornwick::testing
