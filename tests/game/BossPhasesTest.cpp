// What the robot does in each state of each phase, the shared idle, attack
// and pound steps, the player-hit table, the finger sparks and the siren:
// each effect list as the fight's phase tables give it, in order.
#include <gtest/gtest.h>

#include <functional>

#include "FakeArena.h"
#include "game/Arena.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// The generator's next n numbers after seedRandom(seed), by its formula.
std::vector<int> randoms(uint32_t seed, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) {
    // Each step advances the 32-bit state, wrapping through unsigned overflow, and yields bits 16
    // to 30 of the new state. Every value therefore lies in 0..32767, which the divisions by 8192
    // and 10923 and the 2^-15 scale below rely on.
    seed = seed * 214013u + 2531011u;
    out.push_back(static_cast<int>((seed >> 16) & 0x7FFF));
  }
  return out;
}
// Only the first draw after seeding with seed. The taunt and fingertip tests use it to predict
// which entry the code under test will pick.
int firstRandom(uint32_t seed) { return randoms(seed, 1)[0]; }

// The n rumbles expected after a "rapid" sound. They are identical except for the third field,
// which grows by 0.6 per rumble: k = 0 gives 0, k = 2 gives 1.2. num formats the float the way the
// trace prints it.
Trace rapid(int n) {
  Trace lines;
  for (int k = 0; k < n; ++k) lines.push_back("rumble 0.5 0.3 " + num(0.6f * static_cast<float>(k)) + " 0 0.33");
  return lines;
}
// The five rumbles that the phase 2 wait and exposed rows append after the fall, in the order the
// trace records them.
const Trace kFallRumble = {"rumble 1 0.1 0.5 0 0", "rumble 0.6 0.1 1.5 0 0.3", "rumble 0.6 0.1 2.5 0 0.3",
                           "rumble 0.6 0.1 3.5 0 0.3", "rumble 0.1 4.1 0.5 0 0.3"};
// The left trace is taken by value, so it is copied and extended. This lets expected traces be
// built by chaining, as in Trace{...} + rapid(n) + Trace{...}.
Trace operator+(Trace a, const Trace& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Wraps FakeArena so that act runs one phase action on its own and returns only the effects that
// action traced.
class BossPhasesTest : public FakeArena {
 public:
  // Runs one action of a phase with a clean trace.
  Trace act(int phase, FightFunction PhaseActions::*action) {
    // The fight's phase is set to match the table row being called. Clearing the trace first keeps
    // effects from the case's setup out of the returned list.
    bossFight().phase = phase;
    world.trace.clear();
    (BossStateTable[phase].*action)();
    return world.trace;
  }
  // The siren's current position. The cases expect (0, 100000, 0) when it has been sent away.
  Vec3 sirenAt() { return world.byName("siren")->position; }
};

// One table row: a label, the phase index (0 is phase 1), the action to run, and a hook that
// adjusts the fight first. It also holds the exact expected trace and an optional check
// afterwards, which is skipped when nullptr.
struct ActionCase {
  const char* name;
  int phase;
  FightFunction PhaseActions::*action;
  std::function<void(BossFight&)> before;
  Trace expected;
  std::function<void(BossFight&, BossPhasesTest&)> after;
};

TEST_F(BossPhasesTest, EveryPhaseActionPlaysItsSequence) {
  // The player at (100, 0, 200), the robot at the origin.
  using P = PhaseActions;
  // Rows that need no setup use this no-op, because before is called for every row.
  const auto none = [](BossFight&) {};
  const ActionCase cases[] = {
      {"phase 1 intro", 0, &P::intro, none,
       {"camera camera_a2orbit.nut", "now robot robot_sweep", "rumble 0.2 7.3 2.5 0 0.25", "sound phase1 robot"},
       [](BossFight& f, BossPhasesTest&) {
         // The intro faces +z at full blend and hands facing over to faceTarget.
         EXPECT_EQ(f.facing, (Vec3{0, 0, 1}));
         EXPECT_FLOAT_EQ(f.turnBlend, 1);
         EXPECT_EQ(f.facingHook, &faceTarget);
       }},
      {"phase 1 wait", 0, &P::wait, none,
       {"now robot robot_powerdown", "then robot robot_off", "sound robot_f_evalcomp robot"},
       [](BossFight& f, BossPhasesTest&) { EXPECT_TRUE(f.actionDone); }},
      {"phase 1 ready", 0, &P::ready, none,
       {"then robot robot_powerup", "camera camera_a2close.nut", "rumble 1 1 0 0.1 0.7",
        "sound robot_f_resistant robot"},
       nullptr},
      {"phase 1 counter", 0, &P::counter, none,
       {"rumble 0.2 7.3 2.5 0 0.25", "now robot robot_sweep", "sound robot_f_restest robot"},
       [](BossFight& f, BossPhasesTest& t) {
         EXPECT_EQ(f.facingHook, &faceTarget);
         EXPECT_EQ(f.facing, (Vec3{0, 0, 1}));
         EXPECT_FLOAT_EQ(f.turnBlend, 0.2f);
         // The counter turns on both the sweep flag in the robot's data and the sparks, and stamps
         // the spark clock with the current frame.
         EXPECT_TRUE(t.robotData().getbool("robotsweep"));
         EXPECT_TRUE(f.sparksOn);
         EXPECT_EQ(f.lastSparkFrame, t.now());
       }},
      {"phase 1 exposed", 0, &P::exposed, [](BossFight& f) { f.sparksOn = true; },
       {"sound robot_f_evalcomp robot", "sound powerdown robot", "now robot robot_powerdown", "then robot robot_off",
        "rumble 0.3 0.2 0.3 0 0.9"},
       [](BossFight& f, BossPhasesTest& t) {
         EXPECT_FALSE(t.robotData().getbool("robotsweep"));
         // Exposed turns the sweep flag off but keeps it as a stored bool, rather than erasing it.
         EXPECT_TRUE(t.robotData().exists("robotsweep", "bool"));
         EXPECT_FALSE(f.sparksOn);
       }},
      {"phase 1 small hit", 0, &P::smallHit, none, {"now robot robot_ouchsm", "rumble 0.2 0.2 0.1 0 0.3"}, nullptr},
      {"phase 1 big hit", 0, &P::bigHit, none,
       {"now robot robot_ouchlg", "rumble 0.4 0.4 0 0.6 0", "sound bighit robot"}, nullptr},
      {"phase 1 recover", 0, &P::recover, none,
       {"then robot robot_powerup", "sound robot_f_resistant robot", "sound powerup robot"},
       [](BossFight& f, BossPhasesTest&) { EXPECT_EQ(f.facingHook, &facePlayer); }},

      // Away from the player at (100, 0, 200): quadrant 0, "bl".
      {"phase 2 intro", 1, &P::intro, none,
       Trace{"camera camera_a2orbit.nut", "now robot robot_smashclosed", "sound phase2 robot",
             "send robot_fistMineToggle in 2", "sound rapid robot"} +
           rapid(6) + Trace{"now a2platformbl a2platformbl_shake"},
       [](BossFight& f, BossPhasesTest& t) {
         // The player at (100, 0, 200) is in quadrant 2, yet the intro picks quadrant 0, "bl". The
         // siren moves to quadrant 0's spot, the same spot SirenByQuadrantAndAway expects.
         EXPECT_TRUE(t.robotData().getbool("handsBlowMines"));
         EXPECT_EQ(f.quadrant, 0);
         EXPECT_EQ(f.facingHook, &facePlatform);
         EXPECT_EQ(t.sirenAt(), (Vec3{-390, 120, -595}));
       }},
      {"phase 2 wait", 1, &P::wait, [](BossFight& f) { f.facing = {-1, 0, -1}; },
       Trace{"now robot robot_fall", "then robot robot_stuck", "now a2platformbl a2platformbl_fall",
             "then a2platformbl a2platformbl_hang", "sound platform_clank robot"} +
           kFallRumble,
       [](BossFight& f, BossPhasesTest&) {
         EXPECT_TRUE(f.actionDone);
         EXPECT_FALSE(f.platformDown[0]) << "sunk only for show";
       }},
      {"phase 2 ready", 1, &P::ready, [](BossFight& f) { f.facing = {-1, 0, -1}; },
       {"now a2platformbl a2platformbl_up", "then a2platformbl a2platformbl_static", "sound platform_clank robot",
        "camera camera_a2close.nut"},
       [](BossFight&, BossPhasesTest& t) { EXPECT_EQ(t.sirenAt(), (Vec3{0, 100000, 0})); }},
      // The voice draws first: 41 / 8192 is 0, "platform1". The player's
      // spot 50 units toward -z, (100, 150), is quadrant 2.
      {"phase 2 counter", 1, &P::counter, none,
       Trace{"sound platform1 robot", "sound rapid robot", "now robot robot_smashclosed"} + rapid(11) +
           Trace{"now a2platformfr a2platformfr_shake"},
       [](BossFight& f, BossPhasesTest& t) {
         EXPECT_EQ(f.quadrant, 2);
         EXPECT_FLOAT_EQ(f.turnBlend, 0.7f) << "faced once at once";
         EXPECT_EQ(f.facingHook, &facePlatform);
         EXPECT_EQ(t.sirenAt(), (Vec3{425, 105, 545}));
       }},
      // Facing platform "fr": the volley skips launcher 2.
      {"phase 2 exposed", 1, &P::exposed, [](BossFight& f) { f.facing = {1, 0, 0.85f}; },
       Trace{"make a2mine 9", "make a2mine 10", "make a2mine 11", "now a2platformfr a2platformfr_fall",
             "sound platform_clank robot", "then a2platformfr a2platformfr_hang", "now robot robot_fall",
             "then robot robot_stuck"} +
           kFallRumble,
       [](BossFight& f, BossPhasesTest& t) {
         // Only the faced platform, index 2 ("fr"), is marked down. The three mines raise the
         // erased numMines to 3.
         EXPECT_TRUE(f.platformDown[2]);
         EXPECT_EQ(t.robotData().gets32("numMines"), 3);
       }},
      {"phase 2 small hit", 1, &P::smallHit, none, {"now robot robot_ouchsm", "rumble 0.2 0.2 0.1 0 0.3"}, nullptr},
      {"phase 2 big hit", 1, &P::bigHit,
       [](BossFight& f) {
         f.facing = {1, 0, 0.85f};
         f.platformDown[2] = true;
       },
       {"now robot robot_ouchlg", "rumble 0.4 0.4 0 0.6 0", "sound bighit robot", "now a2platformfr a2platformfr_up",
        "sound platform_clank robot", "then a2platformfr a2platformfr_static"},
       [](BossFight& f, BossPhasesTest& t) {
         // A big hit while platform 2 is down brings it up, clears its flag and sends the siren
         // away.
         EXPECT_FALSE(f.platformDown[2]);
         EXPECT_EQ(t.sirenAt(), (Vec3{0, 100000, 0}));
       }},
      {"phase 2 recover", 1, &P::recover,
       [](BossFight& f) {
         f.facing = {1, 0, 0.85f};
         f.platformDown[2] = true;
       },
       {"now robot robot_idle", "now a2platformfr a2platformfr_up", "sound platform_clank robot",
        "then a2platformfr a2platformfr_static"},
       [](BossFight& f, BossPhasesTest& t) {
         EXPECT_FALSE(f.platformDown[2]);
         // Recover hands facing back to facePlayer, as in phase 1.
         EXPECT_EQ(f.facingHook, &facePlayer);
         EXPECT_EQ(t.sirenAt(), (Vec3{0, 100000, 0}));
       }},

      {"phase 3 intro", 2, &P::intro, none,
       {"camera camera_a2orbit.nut", "make a2goddLaser 9", "make a2laser 10", "sound phase3 robot"},
       [](BossFight& f, BossPhasesTest& t) {
         EXPECT_TRUE(f.chainOwnsTimer);
         EXPECT_EQ(f.laserA, 9);
         EXPECT_EQ(f.laserB, 10);
         EXPECT_EQ(f.quadrant, 0);
         EXPECT_EQ(f.facingHook, &facePlatform);
         // The phase 3 intro moves the player to (350, 0, 300). stateDuration 2 matches the first
         // 2 s step of the intro chain tested below.
         EXPECT_EQ(t.player->position, (Vec3{350, 0, 300}));
         EXPECT_FLOAT_EQ(f.stateDuration, 2);
       }},
      {"phase 3 ready", 2, &P::ready, none, {"now robot robot_idle", "camera camera_a2close.nut"},
       [](BossFight& f, BossPhasesTest&) {
         // Ready marks platforms 0 and 3 down, the two ("bl" and "br") that the intro chain drops.
         EXPECT_TRUE(f.platformDown[0]);
         EXPECT_TRUE(f.platformDown[3]);
         EXPECT_FALSE(f.platformDown[1]);
         EXPECT_FALSE(f.platformDown[2]);
       }},
      {"phase 3 counter", 2, &P::counter, none, {}, nullptr},
      {"phase 3 exposed", 2, &P::exposed, none,
       Trace{"sound robot_decimate robot", "now robot robot_smash", "sound rapid robot"} + rapid(19) +
           Trace{"rumble 0.5 0.3 11.8 0 0.33", "rumble 0.5 0.3 12.4 0 0.33", "rumble 0.5 0.3 12 0 0.33",
                 "rumble 0.5 0.3 13.6 0 0.33", "rumble 0.5 0.3 13.2 0 0.33", "rumble 0.5 0.3 14.8 0 0.33",
                 "make a2mine 9", "make a2mine 10"},
       [](BossFight& f, BossPhasesTest& t) {
         EXPECT_EQ(f.quadrant, 2);
         EXPECT_EQ(f.facingHook, &facePlatform);
         // Object 9 goes to launcher 2 and object 10 to launcher 1. Each launcher's count rises by
         // one, and numMines stays absent in this phase.
         EXPECT_EQ(t.world.findObject(9)->position, kMineLaunchers[2].position);
         EXPECT_EQ(t.world.findObject(10)->position, kMineLaunchers[1].position);
         EXPECT_FALSE(t.robotData().exists("numMines", "s32"));
         EXPECT_EQ(f.mineCount[2], 1) << "the pair is counted where it was launched";
         EXPECT_EQ(f.mineCount[1], 1);
       }},
      {"phase 3 recover", 2, &P::recover, none, {"now robot robot_idle"},
       [](BossFight& f, BossPhasesTest&) { EXPECT_EQ(f.facingHook, &facePlayer); }},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with a fresh BossFight facing +z, the player back at (100, 0, 200), numMines
    // erased, ids from 9 and seed 1. So the "make" ids and the draws named in the row comments
    // hold whatever rows ran before.
    bossFight() = BossFight{};
    bossFight().facing = {0, 0, 1};
    player->position = {100, 0, 200};
    robotData().s32s.erase("numMines");
    world.nextId = 9;
    seedRandom(1);
    c.before(bossFight());
    EXPECT_EQ(act(c.phase, c.action), c.expected);
    if (c.after) c.after(bossFight(), *this);
    // Ids 9 to 11 are removed so the next row can make objects under the same ids.
    for (int32_t id = 9; id < 12; ++id) world.remove(id);
  }
}

TEST_F(BossPhasesTest, LaserPhaseHitsTakeTheLaserAwayAndBringItBack) {
  // The lasers are made directly, without the phase 3 intro, so their ids are set in the fight.
  bossFight().phase = 2;
  makeLasers();
  const std::string a = world.findObject(bossFight().laserA)->instanceName;
  const std::string b = world.findObject(bossFight().laserB)->instanceName;
  // Both lasers get the enabled behaviour first, so the first small hit has something to detach.
  world.addBehavior(*world.findObject(bossFight().laserA), "event_a2_goddEnabled");
  world.addBehavior(*world.findObject(bossFight().laserB), "event_a2_goddEnabled");
  // A small hit rumbles and then detaches the behaviour from laser A before laser B.
  const Trace offAgain = act(2, &PhaseActions::smallHit);
  EXPECT_EQ(offAgain, (Trace{"rumble 0.2 0.2 0.1 0 0.3", "event_a2_goddEnabled:detach " + a,
                             "event_a2_goddEnabled:detach " + b}));
  EXPECT_EQ(act(2, &PhaseActions::smallHit), Trace{"rumble 0.2 0.2 0.1 0 0.3"}) << "a second one changes nothing";
  EXPECT_EQ(act(2, &PhaseActions::bigHit),
            (Trace{"now robot robot_goddtell", "then robot robot_godd", "rumble 0.4 0.4 0 0.6 0",
                   "sound laser_charge robot", "sound robot_melted robot", "event_a2_goddEnabled:attach " + a,
                   "event_a2_goddEnabled:attach " + b}));
  // The second big hit only replays the clips and sounds, because laser A already has the
  // behaviour again.
  EXPECT_EQ(act(2, &PhaseActions::bigHit),
            (Trace{"now robot robot_goddtell", "then robot robot_godd", "rumble 0.4 0.4 0 0.6 0",
                   "sound laser_charge robot", "sound robot_melted robot"}))
      << "put back only when laser A lacks it";
}

TEST_F(BossPhasesTest, LaserIntroChainTakesFourteenSecondsToTheWait) {
  robotCreate();
  bossFight().phase = 1;
  // nextPhase moves from index 1 to index 2, phase 3. Its intro fires on the next frame, which is
  // why the first step has 0 seconds.
  nextPhase();  // phase 3's intro, armed for 0 s
  // Every due frame below is computed from the fight's start frame as well as the previous due
  // frame.
  const uint32_t start = bossFight().fightStartFrame;
  struct Step {
    float seconds;  // since the step before
    Trace effects;
    // The quadrant expected once the step has run: 0 until the first drop, then 3.
    int quadrant;
  };
  const Step steps[] = {
      {0, {"camera camera_a2orbit.nut", "make a2goddLaser 9", "make a2laser 10", "sound phase3 robot"}, 0},
      {2, Trace{"now robot robot_smash", "sound rapid robot"} + rapid(6) + Trace{"now a2platformbl a2platformbl_shake"},
       0},
      {3,
       {"now robot robot_idle", "now a2platformbl a2platformbl_fall", "sound platform_clank robot",
        "then a2platformbl a2platformbl_hang"},
       3},
      {2, Trace{"now robot robot_smash", "sound rapid robot"} + rapid(6) + Trace{"now a2platformbr a2platformbr_shake"},
       3},
      {3,
       {"now robot robot_idle", "now a2platformbr a2platformbr_fall", "sound platform_clank robot",
        "then a2platformbr a2platformbr_hang"},
       3},
      {2, {"now robot robot_goddtell", "then robot robot_godd", "sound laser_charge robot"}, 3},
  };
  // Ids restart at 9 so the intro's lasers are made as objects 9 and 10.
  world.nextId = 9;
  uint32_t due = now();
  float total = 0;
  for (const Step& step : steps) {
    // expiryFrame gives the frame on which a timer of step.seconds, armed at due, fires.
    due = expiryFrame(start, due, step.seconds);
    total += step.seconds;
    while (now() < due - 1) frame();
    // All frames except the due one run first. The trace is cleared and then only the due frame
    // runs, so the trace holds that step's effects alone.
    world.trace.clear();
    frame();
    EXPECT_EQ(world.only({"now", "then", "sound", "rumble", "camera", "make"}), step.effects) << total << " s";
    // Every step of the chain keeps the fight in the intro state; only the final 2 s reach the
    // wait.
    EXPECT_EQ(bossFight().stateCode, kStateIntro);
    EXPECT_EQ(bossFight().quadrant, step.quadrant) << total << " s";
  }
  // After the laser tell, facing hands over to faceTarget with a slow 0.02 blend toward +z.
  EXPECT_FLOAT_EQ(bossFight().turnBlend, 0.02f);
  EXPECT_EQ(bossFight().facing, (Vec3{0, 0, 1}));
  EXPECT_EQ(bossFight().facingHook, &faceTarget);
  due = expiryFrame(start, due, 2);
  while (now() < due) frame();
  EXPECT_EQ(bossFight().stateCode, kStateWait);
  // The steps add 0 + 2 + 3 + 2 + 3 + 2 = 12 s, and the final 2 s make 14.
  EXPECT_FLOAT_EQ(total + 2, 14);
}

TEST_F(BossPhasesTest, IdleAttackAndPound) {
  robot->position = {10, 0, 20};
  player->position = {100, 0, 200};
  world.trace.clear();
  // Idle makes the robot vulnerable, faces the player and arms the attack for 2.5 s later.
  stateIdle();
  EXPECT_EQ(world.trace, Trace{"now robot robot_idle"});
  EXPECT_TRUE(bossFight().vulnerable);
  EXPECT_EQ(bossFight().facingHook, &facePlayer);
  EXPECT_EQ(bossFight().onTimer, &stateAttack);
  EXPECT_FLOAT_EQ(bossFight().stateDuration, 2.5f);

  world.trace.clear();
  stateAttack();  // 41 / 10923: the first taunt
  EXPECT_EQ(world.trace, (Trace{"sound crush robot", "send robot_fistMineToggle in 2", "now robot robot_pound",
                                "rumble 0.5 0.7 1.5 0.1 0.8 at 100 0 200"}));
  EXPECT_TRUE(robotData().getbool("handsBlowMines"));
  // The player is at (90, 180) relative to the robot, both positive, which is quadrant 2. Facing
  // is then held still until the impact 1.3 s later.
  EXPECT_EQ(bossFight().quadrant, 2);
  EXPECT_EQ(bossFight().facingHook, &faceHold);
  EXPECT_EQ(bossFight().onTimer, &poundImpact);
  EXPECT_FLOAT_EQ(bossFight().stateDuration, 1.3f);

  // Facing (0, 0, 1): launcher 1 fires, platform "fr" shakes; dust 500
  // along the model's forward from the robot, at height 25.
  bossFight().facing = {0, 0, 1};
  // Yaw 0 gives the model forward (0, 0, -1), so the dust lands at x = 10 and z = 20 - 500 = -480.
  world.yaws[robot->id] = 0;  // forward (0, 0, -1)
  world.nextId = 9;
  world.trace.clear();
  poundImpact();
  EXPECT_EQ(world.trace, (Trace{"sound onepound robot", "make a2mine 9", "make a2mine 10", "make a2mine 11",
                                "now a2platformfr a2platformfr_shake", "then a2platformfr a2platformfr_static",
                                "dust 10 25 -480"}));
  // Three mines from launcher 1 are both counted there and added to numMines. Idle follows after
  // 0.92 s.
  EXPECT_EQ(bossFight().mineCount[1], 3);
  EXPECT_EQ(robotData().gets32("numMines"), 3);
  EXPECT_EQ(bossFight().onTimer, &stateIdle);
  EXPECT_FLOAT_EQ(bossFight().stateDuration, 0.92f);

  // Without a model, no dust; the mines fly at rand() x 2^-15 x 11 + 1.
  world.models.erase(robot->id);
  // Launcher 1's count is reset so the second pound can launch again.
  bossFight().mineCount[1] = 0;
  seedRandom(5);
  const std::vector<int> draws = randoms(5, 2);
  world.trace.clear();
  poundImpact();
  EXPECT_EQ(world.only({"dust"}), Trace{});
  // Ids 9 to 11 went to the first pound, so object 12 is the first mine of this one. Its speed
  // uses draws[1], the second value after seed 5.
  EXPECT_FLOAT_EQ(RecordingWorld::data(*world.findObject(12)).getf32("shootVel"),
                  static_cast<float>(draws[1]) * (1.0f / 32768.0f) * 11 + 1);
}

TEST_F(BossPhasesTest, TauntsByTheGeneratorsDrawAndPhase) {
  const char* const taunts[2][3] = {{"crush", "dontmove1", "dontmove2"},
                                    {"robot_crush", "robot_donot_move", "robot_dontmove_mineral"}};
  std::set<int> seen;
  for (uint32_t i = 1; i < 40; ++i) {
    // Multiplying i by a fixed constant spreads the 39 seeds, so the first draws land in all three
    // taunt bands.
    const uint32_t seed = i * 2654435761u;
    // Draws reach at most 32767, and 32767 / 10923 is 2, so k lies in 0..2.
    const int k = firstRandom(seed) / 10923;
    seen.insert(k);
    for (int phase : {0, 1, 2}) {
      bossFight().phase = phase;
      seedRandom(seed);
      world.trace.clear();
      stateAttack();
      // Phases 0 and 1 use the first taunt row and phase 2 the second, with k choosing the column.
      EXPECT_EQ(world.trace.front(), std::string("sound ") + taunts[phase == 2][k] + " robot") << seed;
    }
  }
  // The seeds must cover every taunt, or some column would go untested.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(BossPhasesTest, PoundOrPoundFarAt525UnitsOverAllThreeAxes) {
  robot->position = {0, 0, 0};
  const std::pair<Vec3, const char*> cases[] = {
      {{524.99f, 0, 0}, "now robot robot_pound"},
      {{525, 0, 0}, "now robot robot_poundfar"},
      {{420, 315, 0}, "now robot robot_poundfar"},  // 525 with y
      {{420, 314, 0}, "now robot robot_pound"},
      {{0, 0, -600}, "now robot robot_poundfar"},
  };
  // The cutoff is the full 3D distance. (420, 315, 0) has length sqrt(176400 + 99225) = 525, so it
  // gets the far clip. With y = 314 the sum is 274996, under 525^2, so it gets the near pound.
  for (const auto& [at, clip] : cases) {
    player->position = at;
    world.trace.clear();
    stateAttack();
    EXPECT_EQ(world.only({"now"}), Trace{clip}) << vec(at);
  }
}

TEST_F(BossPhasesTest, PoundLaunchesWithinTheListAndQuadrantLimits) {
  // (mines listed, launcher 1's count) -> mines launched
  struct Case {
    int listed, count, launched;
  };
  // The rows fit launched = min(3, 10 - listed, 4 - count). For example, {9, 3} gives min(3, 1, 1)
  // = 1, and {8, 3} gives min(3, 2, 1) = 1.
  const Case cases[] = {{0, 0, 3}, {7, 0, 3}, {8, 0, 2}, {9, 0, 1}, {10, 0, 0}, {12, 0, 0},
                        {0, 1, 3}, {0, 2, 2}, {0, 3, 1}, {0, 4, 0}, {9, 3, 1}, {8, 3, 1}};
  bossFight().facing = {0, 0, 1};
  for (const Case& c : cases) {
    bossFight().mineList.assign(c.listed, 555);  // stale ids count too
    bossFight().mineCount[1] = c.count;
    // numMines is set to 20 so the expectation shows pounding adds to it rather than replacing it.
    robotData().sets32("numMines", 20);
    poundImpact();
    EXPECT_EQ(static_cast<int>(bossFight().mineList.size()), c.listed + c.launched) << c.listed << "/" << c.count;
    EXPECT_EQ(bossFight().mineCount[1], c.count + c.launched);
    EXPECT_EQ(robotData().gets32("numMines"), 20 + c.launched);
  }
  // A mine that cannot be made is neither listed nor counted.
  world.unmakeable.insert("a2mine");
  bossFight().mineList.clear();
  bossFight().mineCount[1] = 0;
  robotData().sets32("numMines", 0);
  poundImpact();
  EXPECT_TRUE(bossFight().mineList.empty());
  EXPECT_EQ(bossFight().mineCount[1], 0);
  EXPECT_EQ(robotData().gets32("numMines"), 0);
}

TEST_F(BossPhasesTest, PlayerHitTableByPhaseAndState) {
  robot->position = {0, 0, 0};
  // u is the unit direction from the robot at the origin toward the player, and n is its opposite.
  // The phase 1 counter push is built from n's perpendicular, less half of n, scaled by 5.
  const float l = length(Vec3{100, 0, 200});
  const Vec3 u{100 / l, 0, 200 / l};
  const Vec3 n = u * -1.0f;
  const Vec3 sideways = (Vec3{-n.z, 0, n.x} - n * 0.5f) * 5.0f;
  struct Case {
    int phase, state;
    Vec3 push;
    const char* rumble;
    int health;
  };
  const Case hurting[] = {
      {0, kStateAttack, u * 25.0f, "rumble 0.7 0.2 0 0 0.3", -400},
      {0, kStateCounter, sideways, "rumble 0.5 0.2 0 0 0.6", -50},
      {1, kStateAttack, u * 25.0f, "rumble 0.7 0.2 0 0 0.3", -500},
      {1, kStateCounter, u * 5.0f, "rumble 0.9 0.3 0 0 0.33", -250},
      {2, kStateAttack, u * 25.0f, "rumble 0.7 0.2 0 0 0.3", -500},
      {2, kStateExposed, u * 5.0f, "rumble 0.7 0.2 0 0 0.3", -250},
  };
  // Every phase 0..3 and state 0..11 is tried. Any pair missing from hurting, including every
  // state of index 3, must leave the trace, position and health untouched.
  for (int phase = 0; phase < 4; ++phase) {
    for (int state = 0; state <= 11; ++state) {
      const Case* hit = nullptr;
      for (const Case& c : hurting)
        if (c.phase == phase && c.state == state) hit = &c;
      player->position = {100, 0, 200};
      playerData().sets32("health", 1000);
      bossFight().phase = phase;
      bossFight().stateCode = state;
      world.trace.clear();
      robotHitPlayer();
      SCOPED_TRACE("phase " + std::to_string(phase) + " state " + std::to_string(state));
      if (!hit) {
        EXPECT_EQ(world.trace, Trace{});
        EXPECT_EQ(player->position, (Vec3{100, 0, 200}));
        EXPECT_EQ(playerData().gets32("health"), 1000);
        continue;
      }
      EXPECT_EQ(world.trace, (Trace{hit->rumble, "to player p1_hit"}));
      EXPECT_EQ(player->position, (Vec3{100, 0, 200} + hit->push));
      EXPECT_EQ(playerData().gets32("health"), 1000 + hit->health);
    }
  }
  // A missing "health" counts as 0 and is created.
  playerData().s32s.erase("health");
  bossFight().phase = 0;
  bossFight().stateCode = kStateAttack;
  robotHitPlayer();
  // Starting from a missing health, the phase 1 attack leaves 0 - 400 = -400.
  EXPECT_EQ(playerData().gets32("health"), -400);
}

TEST_F(BossPhasesTest, FingerSparksEverySixthFrameFromARandomFingertip) {
  const char* const bones[3] = {"Bone_Finger_MidTip_L", "Bone_Finger_PinkyTip_L", "Bone_Finger_PointerTip_L"};
  // Only the fingertip chosen by the first draw after seed 1 gets a position. The check below
  // expects the spark to use that bone.
  world.bones[bones[firstRandom(1) % 3]] = {30, 80, 40};
  robot->position = {0, 0, 0};
  bossFight().sparksOn = true;
  bossFight().lastSparkFrame = now();
  const uint32_t from = now();
  std::vector<uint32_t> at;
  for (int i = 0; i < 30; ++i) {
    // The frame counter is advanced by hand, so only fingerSparksTick runs and the spacing of
    // sparks can be measured exactly.
    ++Core::instance().frameNumber;
    const size_t before = world.only({"sparks"}).size();
    fingerSparksTick();
    if (world.only({"sparks"}).size() > before) at.push_back(now() - from);
  }
  // Sparks land every sixth frame after lastSparkFrame: five of them in 30 frames.
  EXPECT_EQ(at, (std::vector<uint32_t>{6, 12, 18, 24, 30}));
  const Vec3 b{30, 80, 40};
  // The spark starts at the bone's x and z but at height 25. Its direction is a turn of that
  // point's normal, scaled by 20; here the length is sqrt(900 + 625 + 1600) = sqrt(3125).
  const float l = length(Vec3{b.x, 25, b.z});
  const Vec3 n{b.x / l, 25 / l, b.z / l};
  const Trace first = world.only({"bone", "sparks"});
  EXPECT_EQ(first[0], std::string("bone ") + bones[firstRandom(1) % 3]);
  EXPECT_EQ(first[1], "sparks 30 25 40 dir " + vec(Vec3{-n.z, -n.y, n.x} * 20.0f));
  bossFight().sparksOn = false;
  world.trace.clear();
  // With sparks off, twelve frames span two spark intervals and must still produce none.
  frames(12);
  EXPECT_EQ(world.only({"sparks"}), Trace{});
}

TEST_F(BossPhasesTest, SirenByQuadrantAndAway) {
  const std::pair<int, Vec3> spots[] = {{0, {-390, 120, -595}}, {1, {-435, 105, 550}}, {2, {425, 105, 545}},
                                        {3, {390, 120, -595}}, {9, {390, 120, -595}}};
  for (const auto& [q, spot] : spots) {
    bossFight().quadrant = q;
    placeSiren(true);
    EXPECT_EQ(sirenAt(), spot) << q;
  }
  placeSiren(false);
  EXPECT_EQ(sirenAt(), (Vec3{0, 100000, 0}));
  // With the robot's "siren" entry at 0, placeSiren(true) leaves the siren where placeSiren(false)
  // sent it.
  robotData().sets32("siren", 0);
  placeSiren(true);
  EXPECT_EQ(sirenAt(), (Vec3{0, 100000, 0})) << "no siren named: nothing moves";
}

}  // namespace
