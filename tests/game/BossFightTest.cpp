// The fight's clock and timer, its states through the three phases, the
// death, the fall, the victory, the end messages, pause and the letterbox.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeArena.h"
#include "game/Arena.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// Durations from the fight's tables, by phase: intro, wait, ready, small
// hit, big hit, counter, exposed, recover.
struct Durations {
  float intro, wait, ready, smallHit, bigHit, counter, exposed, recover;
};
constexpr Durations kDurations[3] = {{5.2f, 4, 2, 0.3f, 1, 5.2f, 6, 3.1f},
                                     {3, 6.59f, 0, 0.3f, 1, 6, 6.59f, 3.5f},
                                     {2.5f, 0, 0.5f, 0.3f, 3.5f, 0, 6, 0.5f}};
constexpr float kIdle = 2.5f, kAttack = 1.3f, kPound = 0.92f;

// One arming of the state timer (or a change of state without one), as seen
// from outside after an update or a hit.
struct Arm {
  uint32_t frame;
  int code;
  float seconds;
  friend bool operator==(const Arm&, const Arm&) = default;
};
std::ostream& operator<<(std::ostream& out, const Arm& a) {
  return out << "{" << a.frame << ", " << a.code << ", " << a.seconds << "}";
}

// What comes next: the state code entered and the seconds it arms; byHit
// when robot.hit brought it in the frame of the state before.
struct Next {
  int code;
  float seconds;
  bool byHit = false;
};

// The expected arms, each timed step at the expiry of the one before.
std::vector<Arm> chain(uint32_t start, const std::vector<Next>& steps) {
  std::vector<Arm> arms;
  uint32_t frame = start;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i > 0 && !steps[i].byHit) frame = expiryFrame(start, frame, steps[i - 1].seconds);
    arms.push_back({frame, steps[i].code, steps[i].seconds});
  }
  return arms;
}

class BossFightTest : public FakeArena {
 protected:
  // Records a new arm or state whenever the record shows one.
  void poll() {
    const BossFight& f = bossFight();
    if (f.stateStart == lastStart && f.stateDuration == lastSeconds && f.onTimer == lastTimer && f.stateCode == lastCode)
      return;
    arms.push_back({now(), f.stateCode, f.stateDuration});
    lastStart = f.stateStart;
    lastSeconds = f.stateDuration;
    lastTimer = f.onTimer;
    lastCode = f.stateCode;
  }
  // Runs `count` frames; after each new arm, hits the robot when `hitOn`
  // holds its state code.
  void run(int count, std::set<int> hitOn) {
    for (int i = 0; i < count; ++i) {
      frame();
      size_t seen = arms.size();
      poll();
      while (arms.size() > seen && hitOn.count(arms.back().code) && bossFight().vulnerable) {
        seen = arms.size();
        robotHit();
        poll();
      }
    }
  }

  // The laser phase's wait ends once laser A is near the player, who is
  // moved to (350, y, 300) by the intro.
  void lasersBesideThePlayer() {
    world.onMake = [](Object& made) {
      if (made.archetypeName == "a2goddLaser") made.position = {350, 0, 300};
    };
  }

  std::vector<Arm> arms;
  float lastStart = -1, lastSeconds = -1;
  FightFunction lastTimer = nullptr;
  int lastCode = -1;
};

TEST_F(BossFightTest, TimerExpiresStrictlyAfterItsDurationInFloatFrames) {
  // (seconds, fewest and most frames from arming to expiry)
  struct Case {
    float seconds;
    uint32_t fewest, most;
  };
  const Case cases[] = {{0, 1, 1},       {0.3f, 18, 19}, {0.5f, 30, 31},  {0.92f, 56, 56}, {1, 60, 61},
                        {1.3f, 78, 79},  {2, 120, 121},  {2.5f, 150, 151}, {3, 180, 181},   {3.1f, 186, 187},
                        {3.5f, 210, 211}, {4, 241, 241}, {5.2f, 312, 313}, {6, 360, 361},   {6.59f, 396, 396},
                        {10, 600, 601}};
  for (const Case& c : cases) {
    for (uint32_t offset : {0u, 1u, 7u, 100u, 99999u, 100000u}) {
      const uint32_t start = 1000, armed = start + offset;
      bossFight().fightStartFrame = start;
      Core::instance().frameNumber = armed;
      setStateTimer(&fightNothing, c.seconds);
      uint32_t expired = armed;
      while (!stateTimerExpired()) ++Core::instance().frameNumber, ++expired;
      EXPECT_EQ(expired, expiryFrame(start, armed, c.seconds)) << c.seconds << " s armed at +" << offset;
      EXPECT_GE(expired - armed, c.fewest) << c.seconds << " s armed at +" << offset;
      EXPECT_LE(expired - armed, c.most) << c.seconds << " s armed at +" << offset;
    }
  }
}

TEST_F(BossFightTest, ZeroSecondIntroStartsAtTheNextFrameNeverInTheSameOne) {
  for (uint32_t at : {1000u, 100000u, 4000000000u}) {
    Core::instance().frameNumber = at;
    robotCreate();
    EXPECT_EQ(bossFight().phase, 0);
    EXPECT_EQ(bossFight().onTimer, &stateIntro);
    EXPECT_EQ(bossFight().onHit, &stateSmallHit);
    robotUpdate();
    robotUpdate();  // twice in one frame: the same fightTime
    EXPECT_EQ(bossFight().stateCode, kStateIdle) << "at " << at;
    frame();
    EXPECT_EQ(bossFight().stateCode, kStateIntro) << "at " << at;
  }
}

TEST_F(BossFightTest, CreateKeepsTheMineListAndTheBarsAndResetsTheRest) {
  BossFight& f = bossFight();
  f.mineList = {41, 42};
  f.letterboxHeight = 0.2f;
  f.mineCount[1] = 3;
  f.platformDown[2] = true;
  f.laserA = f.laserB = 9;
  f.falling = true;
  f.yaw = 1;
  robotCreate();
  EXPECT_EQ(f.mineList, (std::vector<int32_t>{41, 42}));
  EXPECT_FLOAT_EQ(f.letterboxHeight, 0.2f);
  EXPECT_EQ(f.mineCount[1], 0);
  EXPECT_FALSE(f.platformDown[2]);
  EXPECT_EQ(f.laserA, 0);
  EXPECT_EQ(f.laserB, 0);
  EXPECT_FALSE(f.falling);
  EXPECT_FLOAT_EQ(f.fallSpeed, -3);
  EXPECT_FLOAT_EQ(f.yaw, kPi);
  EXPECT_EQ(f.facing, (Vec3{0, 0, 1}));
  EXPECT_EQ(f.fightStartFrame, now());
  EXPECT_EQ(f.lastSparkFrame, now());
  EXPECT_FLOAT_EQ(f.pauseStore, 99999);
  EXPECT_TRUE(f.letterboxOn);
}

TEST_F(BossFightTest, TheWholeFightThroughThreePhasesToTheVictory) {
  lasersBesideThePlayer();
  const uint32_t start = now();
  robotCreate();
  poll();
  run(12000, {kStateIdle, kStateExposed});

  // Each phase: intro, wait, ready, then three rounds of a hit in idle and a
  // hit while exposed; the third big hit moves on.
  std::vector<Next> steps = {{kStateIdle, 0}};
  for (int phase = 0; phase < 3; ++phase) {
    const Durations& d = kDurations[phase];
    if (phase < 2) {
      steps.push_back({kStateIntro, d.intro});
      steps.push_back({kStateWait, d.wait});
    } else {
      // The laser intro chain: 2, 3, 2, 3, 2 and 2 s to the wait.
      for (float seconds : {2.0f, 3.0f, 2.0f, 3.0f, 2.0f, 2.0f}) steps.push_back({kStateIntro, seconds});
      steps.push_back({kStateWait, d.wait});
    }
    steps.push_back({kStateReady, d.ready});
    for (int round = 0; round < 3; ++round) {
      steps.push_back({kStateIdle, kIdle});
      steps.push_back({kStateSmallHit, d.smallHit, true});
      steps.push_back({kStateCounter, d.counter});
      steps.push_back({kStateExposed, d.exposed});
      // The third arms the next intro for 0 s, or brings the victory.
      if (round < 2)
        steps.push_back({kStateBigHit, d.bigHit, true});
      else if (phase < 2)
        steps.push_back({kStateBigHit, 0, true});
      else
        steps.push_back({kStateVictory, 3.0f, true});
    }
  }
  const std::vector<Arm> expected = chain(start, steps);
  EXPECT_EQ(arms, expected);

  // "player_win" 3 s after the victory, then at every update until a menu
  // pauses the game.
  const uint32_t win = expiryFrame(start, expected.back().frame, 3.0f);
  EXPECT_EQ(bossFight().phase, 3);
  EXPECT_EQ(world.only({"send player_win"}).size(), now() - win + 1);
}

TEST_F(BossFightTest, WithoutHitsIdleAttackAndPoundCycleAndExposedTimesOutIntoRecover) {
  const uint32_t start = now();
  robotCreate();
  poll();
  const Durations& d = kDurations[0];
  // Up to the ready state, then two full cycles.
  std::vector<Next> steps = {{kStateIdle, 0}, {kStateIntro, d.intro}, {kStateWait, d.wait}, {kStateReady, d.ready}};
  for (int i = 0; i < 2; ++i) {
    steps.push_back({kStateIdle, kIdle});
    steps.push_back({kStateAttack, kAttack});
    steps.push_back({kStateAttack, kPound});
  }
  steps.push_back({kStateIdle, kIdle});
  std::vector<Arm> expected = chain(start, steps);
  run(static_cast<int>(expected.back().frame - start), {});
  EXPECT_EQ(arms, expected);

  // A hit in idle, none while exposed: recover, then idle again.
  arms.clear();
  robotHit();
  poll();
  uint32_t frame = now();
  run(900, {});
  const Next seq[] = {{kStateSmallHit, d.smallHit}, {kStateCounter, d.counter}, {kStateExposed, d.exposed},
                      {kStateRecover, d.recover}, {kStateIdle, kIdle}};
  std::vector<Arm> recovered;
  for (size_t i = 0; i < std::size(seq); ++i) {
    if (i > 0) frame = expiryFrame(start, frame, seq[i - 1].seconds);
    recovered.push_back({frame, seq[i].code, seq[i].seconds});
  }
  ASSERT_GE(arms.size(), recovered.size());
  EXPECT_EQ(std::vector<Arm>(arms.begin(), arms.begin() + recovered.size()), recovered);
}

TEST_F(BossFightTest, HitsOutsideTheVulnerableStatesChangeNothing) {
  robotCreate();
  robotHit();  // before the intro
  EXPECT_EQ(bossFight().stateCode, kStateIdle);
  EXPECT_EQ(bossFight().onTimer, &stateIntro);
  // Intro, wait, then small hit and counter (not vulnerable).
  for (int code : {kStateIntro, kStateWait}) {
    while (bossFight().stateCode != code) frame();
    const float startedAt = bossFight().stateStart;
    robotHit();
    EXPECT_EQ(bossFight().stateCode, code);
    EXPECT_EQ(bossFight().stateStart, startedAt);
  }
  while (bossFight().stateCode != kStateIdle) frame();
  robotHit();
  EXPECT_EQ(bossFight().stateCode, kStateSmallHit);
  const FightFunction armed = bossFight().onTimer;
  robotHit();
  EXPECT_EQ(bossFight().onTimer, armed) << "a small hit is not vulnerable";
  while (bossFight().stateCode != kStateCounter) frame();
  const float counterStart = bossFight().stateStart;
  robotHit();
  EXPECT_EQ(bossFight().stateCode, kStateCounter);
  EXPECT_EQ(bossFight().stateStart, counterStart);
}

TEST_F(BossFightTest, WaitWithoutActionDoneRunsAgainAtEveryUpdate) {
  // The laser phase's wait with laser A far from the player.
  robotCreate();
  bossFight().phase = 2;
  bossFight().chainOwnsTimer = true;
  setStateTimer(&stateWait, 0);
  world.onMake = nullptr;
  makeLasers();
  world.findObject(bossFight().laserA)->position = {350, 0, 300 + 300};
  player->position = {350, 0, 300};
  frames(5);
  EXPECT_EQ(bossFight().stateCode, kStateWait);
  EXPECT_EQ(bossFight().waitRepeats, 5);
  EXPECT_EQ(world.only({"event_a2_goddEnabled:attach"}).size(), 2u) << "attached on the first run only";
  world.findObject(bossFight().laserA)->position = {350, 0, 300 + 299.5f};
  frame();
  EXPECT_TRUE(bossFight().actionDone);
  EXPECT_EQ(bossFight().onTimer, &stateReady);
  frame();
  EXPECT_EQ(bossFight().stateCode, kStateReady) << "ready at the next update";
}

TEST_F(BossFightTest, DeathSequenceInItsOrderThenGameOverTwoSecondsAndAFrameLater) {
  robotCreate();
  frames(3);
  makeLasers();
  Object& laserA = *world.findObject(bossFight().laserA);
  Object& laserB = *world.findObject(bossFight().laserB);
  world.addBehavior(laserA, "event_a2_goddEnabled");
  world.addBehavior(laserB, "event_a2_goddEnabled");
  world.addBehavior(*player, "event_p1_animManager");
  world.addBehavior(*player, "event_a2_p1_input");
  playerData().sets32("health", 0);
  world.trace.clear();
  world.traceYaws = true;
  const uint32_t died = now() + 1;
  frame();
  const std::string a = laserA.instanceName, b = laserB.instanceName;
  EXPECT_EQ(world.only({"now", "then", "yaw player", "camera", "event_", "sound"}),
            (Trace{"now robot robot_goddtell", "then robot robot_godd", "event_a2_p1_input:detach player",
                   "event_p1_animManager:detach player", "yaw player 0", "camera camera_a2lose.nut",
                   "now player hero_death", "event_a2_goddEnabled:detach " + a,
                   "event_a2_goddEnabled:detach " + b}));
  EXPECT_EQ(player->position, (Vec3{0, 30, 300}));
  EXPECT_EQ(bossFight().stateCode, kStatePlayerLost);
  EXPECT_EQ(bossFight().phase, 3);
  EXPECT_FALSE(bossFight().vulnerable);
  EXPECT_EQ(bossFight().onHit, &fightNothing);
  EXPECT_TRUE(bossFight().letterboxOn);
  EXPECT_FALSE(player->hasBehavior("event_a2_p1_input"));
  EXPECT_FALSE(laserB.hasBehavior("event_a2_goddEnabled"));

  // Once lost, health no longer matters.
  playerData().sets32("health", -5);
  bossFight().mineList = {77};
  world.trace.clear();
  const uint32_t ended = expiryFrame(bossFight().fightStartFrame, died, 2.0f);
  const uint32_t over = expiryFrame(bossFight().fightStartFrame, ended, 0);
  while (now() < over - 1) frame();
  EXPECT_TRUE(bossFight().mineList.empty()) << "endFight empties the list";
  EXPECT_EQ(world.only({"send"}), Trace{});
  frame();
  EXPECT_EQ(world.only({"send"}), Trace{"send game_over"});
  frame();
  frame();
  EXPECT_EQ(world.only({"send"}).size(), 3u) << "queued again at every unpaused update";
  Core::instance().gamePaused = true;
  frame();
  EXPECT_EQ(world.only({"send"}).size(), 3u);
  EXPECT_EQ(world.only({"now player"}), Trace{}) << "no second death";
}

TEST_F(BossFightTest, FallSequenceInItsOrderKeepsFallingThroughAPause) {
  robotCreate();
  frames(3);
  bossFight().platformDown[quadrantOf(player->position.x, player->position.z)] = true;  // quadrant 2
  world.trace.clear();
  world.traceYaws = true;
  const uint32_t fell = now() + 1;
  frame();
  EXPECT_EQ(world.only({"now", "then", "yaw player", "camera", "sound"}),
            (Trace{"now robot robot_fall", "then robot robot_winfall", "sound player_falls robot",
                   "camera camera_a2fall.nut", "now player hero_fall", "yaw player 3.14159"}));
  EXPECT_EQ(bossFight().quadrant, 2);
  EXPECT_EQ(bossFight().facingHook, &facePlatform);
  EXPECT_EQ(bossFight().stateCode, kStatePlayerLost);
  EXPECT_EQ(bossFight().onTimer, &endFight);
  EXPECT_FLOAT_EQ(bossFight().stateDuration, 10);

  // -3 x 1.06 at every update, back to -10 once below -20; paused too.
  float speed = -3, y = 0;
  Core::instance().gamePaused = true;
  for (int i = 0; i < 40; ++i) {
    frame();
    speed *= 1.06f;
    if (speed < -20) speed = -10;
    y += speed;
    EXPECT_FLOAT_EQ(bossFight().fallSpeed, speed) << "update " << i + 1;
    if (i == 0) {
      EXPECT_FLOAT_EQ(speed, -3.18f);
    }
    if (i == 32) {
      EXPECT_FLOAT_EQ(speed, -10) << "passed -20 after 33 steps";
    }
  }
  EXPECT_FLOAT_EQ(player->position.y, y);
  EXPECT_EQ(bossFight().onTimer, &endFight) << "the states stand still";
  Core::instance().gamePaused = false;
  world.trace.clear();
  // The paused frames count on the clock: endFight is due 10 s after the fall.
  const uint32_t ended = expiryFrame(bossFight().fightStartFrame, fell, 10.0f);
  while (now() < ended) frame();
  EXPECT_EQ(bossFight().onTimer, &sendGameOver);
  EXPECT_EQ(world.only({"send"}), Trace{}) << "game_over comes one frame after endFight";
  frame();
  EXPECT_EQ(world.only({"send"}), Trace{"send game_over"});
}

TEST_F(BossFightTest, VictoryInItsOrder) {
  robotCreate();
  frames(3);
  makeLasers();
  world.addBehavior(*world.findObject(bossFight().laserA), "event_a2_goddEnabled");
  world.addBehavior(*player, "event_p1_animManager");
  bossFight().mineList = {5, 6};
  bossFight().phase = 2;
  world.trace.clear();
  world.traceYaws = true;
  nextPhase();
  EXPECT_EQ(world.only({"now", "then", "yaw player", "camera", "event_"}),
            (Trace{"event_p1_animManager:detach player", "yaw player 3.14159", "camera camera_a2win.nut",
                   "now player hero_win", "then player hero_idle", "now robot robot_off",
                   "event_a2_goddEnabled:detach " + world.findObject(bossFight().laserA)->instanceName}));
  EXPECT_EQ(bossFight().stateCode, kStateVictory);
  EXPECT_TRUE(bossFight().mineList.empty());
  EXPECT_EQ(player->position, (Vec3{0, 30, 300}));
  EXPECT_EQ(bossFight().onHit, &fightNothing);
  EXPECT_EQ(bossFight().onTimer, &sendPlayerWin);
  EXPECT_FLOAT_EQ(bossFight().stateDuration, 3);
}

TEST_F(BossFightTest, HealthZeroAtTheFirstUpdateDiesBeforeAnyFallCheck) {
  robotCreate();
  playerData().sets32("health", 0);
  bossFight().platformDown[2] = true;
  frame();
  EXPECT_EQ(bossFight().stateCode, kStatePlayerLost);
  EXPECT_FALSE(bossFight().falling);
  EXPECT_EQ(bossFight().onTimer, &endFight);
  EXPECT_FLOAT_EQ(bossFight().stateDuration, 2);
}

TEST_F(BossFightTest, ChecksRunBeforeCreateButNeverWithoutAPlayer) {
  // Program-start values: the first update already runs the checks.
  playerData().s32s.erase("health");
  frame();
  EXPECT_EQ(bossFight().stateCode, kStatePlayerLost) << "no health yet is health 0";

  bossFight() = BossFight{};
  world.playerId = -1;
  world.trace.clear();
  robotCreate();
  frames(400);
  EXPECT_NE(bossFight().stateCode, kStatePlayerLost);
  EXPECT_EQ(world.only({"send game_over"}), Trace{});
}

TEST_F(BossFightTest, PauseStoresAndRestoresTheStatesElapsedTime) {
  robotCreate();
  // The first call after create restores the 99999 s it starts with.
  robotPause();
  EXPECT_FLOAT_EQ(bossFight().stateStart, fightTime() - 99999);
  EXPECT_EQ(bossFight().pauseStore, 0);
  robotPause();  // a second one stores that elapsed time
  EXPECT_FLOAT_EQ(bossFight().pauseStore, 99999);
  robotPause();  // and a third restores it: the intro is overdue
  frame();
  EXPECT_EQ(bossFight().stateCode, kStateIntro);

  // From here on a pause and its resume keep the running state's time.
  while (bossFight().stateCode != kStateWait) frame();
  const uint32_t start = bossFight().fightStartFrame;
  const uint32_t armed = now();
  frames(60);
  robotPause();
  const float stored = bossFight().pauseStore;
  EXPECT_NEAR(stored, 1.0f, 1e-5f);
  Core::instance().gamePaused = true;
  frames(500);
  Core::instance().gamePaused = false;
  EXPECT_EQ(bossFight().stateCode, kStateWait) << "the states stand still while paused";
  robotPause();
  const float restartAt = static_cast<float>(now() - start) * kSecondsPerFrame - stored;
  uint32_t due = now();
  while (!(static_cast<float>(due - start) * kSecondsPerFrame - restartAt > kDurations[0].wait)) ++due;
  EXPECT_GT(due, expiryFrame(start, armed, kDurations[0].wait) + 499);
  while (now() < due - 1) frame();
  EXPECT_EQ(bossFight().stateCode, kStateWait);
  frame();
  EXPECT_EQ(bossFight().stateCode, kStateReady);
}

TEST_F(BossFightTest, LetterboxOpensAndClosesInThirtyOneUpdates) {
  // Open: +0.01 per update while below 0.3, in float.
  float h = 0;
  int opened = 0;
  while (h < 0.3f) h += 0.01f, ++opened;
  EXPECT_EQ(opened, 31);
  world.trace.clear();
  frames(40);
  const Trace bars = world.only({"bar"});
  ASSERT_EQ(bars.size(), 80u);
  EXPECT_EQ(bars[0], "bar 0 0.01");
  EXPECT_EQ(bars[1], "bar 1 0.01");
  EXPECT_EQ(bars[60], "bar 0 " + num(h));
  EXPECT_EQ(bars[79], "bar 1 " + num(h)) << "stays open";
  EXPECT_FLOAT_EQ(bossFight().letterboxHeight, 0.31f);

  // Create keeps the height; ready lets the bars go.
  robotCreate();
  EXPECT_FLOAT_EQ(bossFight().letterboxHeight, h);
  bossFight().letterboxOn = false;
  int closed = 0;
  while (h > 0) h -= 0.01f, ++closed;
  EXPECT_EQ(closed, 31);
  world.trace.clear();
  for (int i = 0; i < closed; ++i) robotUpdate();
  EXPECT_EQ(world.only({"bar"}).size(), 62u);
  EXPECT_FLOAT_EQ(bossFight().letterboxHeight, h);
  world.trace.clear();
  robotUpdate();
  EXPECT_EQ(world.only({"bar"}), Trace{}) << "nothing drawn once closed";

  // Paused: the menus update once more, after the bars.
  bossFight().letterboxOn = true;
  Core::instance().gamePaused = true;
  world.trace.clear();
  robotUpdate();
  EXPECT_EQ(world.only({"bar", "menus"}), (Trace{"bar 0 " + num(h + 0.01f), "bar 1 " + num(h + 0.01f), "menus"}));
}

TEST_F(BossFightTest, FacingBlendsTheYawAndTurnsTheGearbox) {
  Object& gearbox = *world.byName("gearbox");
  struct Case {
    Vec3 facing;
    float yaw, blend, expected;
  };
  const float half = std::acos(0.0f);
  const Case cases[] = {
      {{0, 0, -1}, 0, 1, 0},                       // forward
      {{0, 0, 1}, 0, 1, kPi},                      // behind
      {{-1, 0, 0}, 0, 1, half},                    // x < 0: acos(-z)
      {{1, 0, 0}, 0, 1, kTwoPi - half},            // x > 0: 2 pi minus it
      {{1, 0, 0}, 0, 0.5f, (kTwoPi - half) * 0.5f},  // a plain blend, no wrap
      {{0, 0, -1.0000001f}, 1, 1, 0},              // outside -1..1: no NaN
  };
  for (const Case& c : cases) {
    bossFight().facing = c.facing;
    bossFight().yaw = c.yaw;
    bossFight().turnBlend = c.blend;
    faceTarget();
    EXPECT_FLOAT_EQ(bossFight().yaw, c.expected) << vec(c.facing);
    EXPECT_FLOAT_EQ(world.yaws[robot->id], c.expected);
    EXPECT_FLOAT_EQ(world.yaws[gearbox.id], c.expected);
  }
  // facePlayer: the ground-plane direction to the player, blend 0.02.
  bossFight().yaw = 0;
  robot->position = {0, 50, 0};
  player->position = {0, 0, 10};
  facePlayer();
  EXPECT_EQ(bossFight().facing, (Vec3{0, 0, 1}));
  EXPECT_FLOAT_EQ(bossFight().yaw, kPi * 0.02f);
  // facePlatform: the quadrant's platform, blend 0.7; out of range is 0.
  for (int q : {0, 1, 2, 3, 7}) {
    bossFight().quadrant = q;
    facePlatform();
    const Vec3 f = bossFight().facing;
    EXPECT_FLOAT_EQ(length(f), 1);
    EXPECT_EQ(quadrantOf(f.x, f.z), q == 7 ? 0 : q);
    EXPECT_FLOAT_EQ(bossFight().turnBlend, 0.7f);
  }
  // Without a gearbox only the robot turns.
  robotData().sets32("gearbox", 0);
  world.yaws.clear();
  faceTarget();
  EXPECT_EQ(world.yaws.count(gearbox.id), 0u);
  EXPECT_EQ(world.yaws.count(robot->id), 1u);
}

}  // namespace
