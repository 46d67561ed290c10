// What the robot does in each state: the idle, attack and pound steps every
// phase shares, the player-hit table, the phase-1 finger sparks, the siren,
// and one short, fixed sequence of effects per state and phase (phase 1
// sweeps, phase 2 smashes and sinks the player's platform, phase 3 drops
// two platforms for good and brings in the lasers). Every sequence runs in
// the order written; rumbles, delayed messages and queued animations are
// not cancelled when a state is cut short.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "core/Core.h"
#include "core/Random.h"
#include "game/Arena.h"
#include "game/BossFight.h"
#include "game/FightSteps.h"

namespace Thornwick {

using namespace fight;

namespace {

// Must match the name laserShutOff removes in BossFight.cpp; that function tests laser A for it
// before touching either laser.
constexpr const char* kLaserBehavior = "event_a2_goddEnabled";

// Looked up by id at every call, so a laser deleted by a level unload gives null, not a stale
// pointer; every caller here checks for null.
Object* laserA() { return fightWorld().findObject(bossFight().laserA); }
Object* laserB() { return fightWorld().findObject(bossFight().laserB); }

// Whether laser A holds the laser behaviour decides for both lasers.
// Each only when it lacks it: a behaviour listed twice would run twice.
void lasersOn() {
  if (Object* a = laserA(); a && !a->hasBehavior(kLaserBehavior)) fightWorld().addBehavior(*a, kLaserBehavior);
  if (Object* b = laserB(); b && !b->hasBehavior(kLaserBehavior)) fightWorld().addBehavior(*b, kLaserBehavior);
}
// Unlike laserShutOff, each laser is handled on its own, so laser B loses the behaviour even when
// laser A is gone.
void lasersOff() {
  if (Object* a = laserA()) a->removeBehavior(kLaserBehavior);
  if (Object* b = laserB()) b->removeBehavior(kLaserBehavior);
}
// Phase 3's small and big hits test this one laser to decide whether to switch both lasers.
bool laserAHasBehavior() {
  Object* a = laserA();
  return a && a->hasBehavior(kLaserBehavior);
}

// The quadrant of the platform the robot faces.
int facedQuadrant() { return quadrantOf(bossFight().facing.x, bossFight().facing.z); }

// Both the phase-2 intro and every attack send it, and nothing here cancels a queued one, so two
// sends within 2 s both arrive.
void sendFistMineToggle() { fightWorld().broadcastDelayed("robot_fistMineToggle", 2.0f); }

// ---- Phase 1: the sweep phase ----

void introPhase1() {
  camera("camera_a2orbit.nut");
  robotNow("robot_sweep");
  // Facing +z gives faceTarget the yaw acos(-1) = pi, and a blend of 1 sets it in one update
  // instead of turning toward it.
  bossFight().facing = {0, 0, 1};
  bossFight().turnBlend = 1.0f;
  bossFight().facingHook = &faceTarget;
  rumble(0.2f, 7.3f, 2.5f, 0, 0.25f);
  robotSound("phase1");
}

void waitPhase1() {
  robotNow("robot_powerdown");
  robotThen("robot_off");
  // Set at once, so the wait runs only once; stateReady follows after phase 1's waitTime of 4 s.
  bossFight().actionDone = true;
  robotSound("robot_f_evalcomp");
}

void readyPhase1() {
  // Queued behind the "robot_off" that the wait queued, so the robot powers up only once that
  // animation ends.
  robotThen("robot_powerup");
  camera("camera_a2close.nut");
  rumble(1.0f, 1.0f, 0, 0.1f, 0.7f);
  robotSound("robot_f_resistant");
}

void counterPhase1() {
  bossFight().facingHook = &faceTarget;
  bossFight().facing = {0, 0, 1};
  // A blend of 0.2 turns the robot toward +z over several updates instead of snapping, as the
  // intro does.
  bossFight().turnBlend = 0.2f;
  rumble(0.2f, 7.3f, 2.5f, 0, 0.25f);
  robotNow("robot_sweep");
  setRobotBool("robotsweep", true);
  robotSound("robot_f_restest");
  bossFight().sparksOn = true;
  // Starting the spark clock now keeps fingerSparksTick from spraying on this very update; the
  // first sparks come after 0.1 s.
  bossFight().lastSparkFrame = Core::instance().frameNumber;
}

void exposedPhase1() {
  robotSound("robot_f_evalcomp");
  robotSound("powerdown");
  robotNow("robot_powerdown");
  robotThen("robot_off");
  setRobotBool("robotsweep", false);
  rumble(0.3f, 0.2f, 0.3f, 0, 0.9f);
  // The phase-1 tick still runs at every update but returns at once while this is false.
  bossFight().sparksOn = false;
}

// Shared by phases 1 and 2 through the table; phase 3 has its own.
void smallHitPhase12() {
  robotNow("robot_ouchsm");
  rumble(0.2f, 0.2f, 0.1f, 0, 0.3f);
}

void bigHitPhase1() {
  robotNow("robot_ouchlg");
  rumble(0.4f, 0.4f, 0, 0.6f, 0);
  robotSound("bighit");
}

void recoverPhase1() {
  robotThen("robot_powerup");
  // The recover leaves the robot tracking the player slowly (blend 0.02); stateIdle, which
  // follows, sets the same hook.
  bossFight().facingHook = &facePlayer;
  robotSound("robot_f_resistant");
  robotSound("powerup");
}

// ---- Phase 2: the platform phase ----

void introPhase2() {
  camera("camera_a2orbit.nut");
  robotNow("robot_smashclosed");
  robotSound("phase2");
  setRobotBool("handsBlowMines", true);
  sendFistMineToggle();
  // Away from the player's full position, y included.
  if (Object* player = fightWorld().player())
    bossFight().facing = normalized({-player->position.x, -player->position.y, -player->position.z});
  // Normalising with y included shortens x and z but keeps their signs, so this is the quadrant of
  // the player's position mirrored through the origin. Without a player the previous facing is
  // used.
  bossFight().quadrant = quadrantOf(bossFight().facing.x, bossFight().facing.z);
  // From the next update facePlatform replaces that facing with the quadrant's fixed direction;
  // the shake below still uses the mirrored facing set above.
  bossFight().facingHook = &facePlatform;
  placeSiren(true);
  robotSound("rapid");
  rapidRumble(6);
  platformNow("_shake");
}

void waitPhase2() {
  robotNow("robot_fall");
  robotThen("robot_stuck");
  platformNow("_fall");
  platformThen("_hang");
  robotSound("platform_clank");
  fallRumble();
  // Set at once, so the wait runs once and ready follows 6.59 s later, when the sunk platform has
  // hung for that long.
  bossFight().actionDone = true;
}

void readyPhase2() {
  // Phase 2's readyTime is 0, so idle follows at the next update while this "_up" animation is
  // still playing.
  platformNow("_up");
  platformThen("_static");
  robotSound("platform_clank");
  camera("camera_a2close.nut");
  placeSiren(false);
}

void counterPhase2() {
  static const char* const voices[3] = {"platform1", "platform2", "platform3"};
  // The draw is always taken, and only a quotient below 3 picks a voice; a larger one leaves the
  // counter silent.
  const int k = nextRandom() / 8192;
  if (k < 3) robotSound(voices[k]);
  // The platform under the player, measured 50 units toward -z.
  if (Object* player = fightWorld().player()) bossFight().quadrant = quadrantOf(player->position.x, player->position.z - 50);
  // Called at once rather than left to the hook, so the facing, and with it the platform that
  // platformNow names below, is the new quadrant's on this very update.
  facePlatform();
  bossFight().facingHook = &facePlatform;
  placeSiren(true);
  robotSound("rapid");
  robotNow("robot_smashclosed");
  rapidRumble(11);
  platformNow("_shake");
}

void exposedPhase2() {
  // Any k other than 3 launches from every launcher except the faced one, so the mines come from
  // the other three sides.
  launchMines(2);
  platformNow("_fall");
  robotSound("platform_clank");
  platformThen("_hang");
  // While this is set, robotUpdate starts the fall sequence for a player whose quadrant is this
  // one.
  bossFight().platformDown[facedQuadrant()] = true;
  robotNow("robot_fall");
  robotThen("robot_stuck");
  fallRumble();
}

void bigHitPhase2() {
  robotNow("robot_ouchlg");
  rumble(0.4f, 0.4f, 0, 0.6f, 0);
  placeSiren(false);
  robotSound("bighit");
  // The exposed state ends either here, through onHit, or in recoverPhase2 on the timer, and both
  // clear the flag and raise the platform again.
  bossFight().platformDown[facedQuadrant()] = false;
  platformNow("_up");
  robotSound("platform_clank");
  platformThen("_static");
}

void recoverPhase2() {
  robotNow("robot_idle");
  bossFight().facingHook = &facePlayer;
  placeSiren(false);
  bossFight().platformDown[facedQuadrant()] = false;
  platformNow("_up");
  robotSound("platform_clank");
  platformThen("_static");
}

// ---- Phase 3: the laser phase ----

// The intro chain keeps the intro's state code and arms its own steps:
// 2 + 3 + 2 + 3 + 2 + 2 = 14 s from the intro to the wait.
void laserIntroStep2();
void laserIntroStep3();
void laserIntroStep4();
void laserIntroStep5();

// Each chain step runs from the state timer, but stateCode stays kStateIntro, so a hit on the
// robot does nothing until ready sets vulnerable.
void laserIntroStep1() {
  bossFight().quadrant = 0;
  bossFight().facingHook = &facePlatform;
  robotNow("robot_smash");
  robotSound("rapid");
  rapidRumble(6);
  // Named directly rather than through platformName, so the "bl" platform moves whatever quadrant
  // the robot's facing gives.
  objectNow(robotLinked("a2platformbl"), "a2platformbl_shake");
  setStateTimer(&laserIntroStep2, 3.0f);
}

void laserIntroStep2() {
  bossFight().turnBlend = 0.2f;
  robotNow("robot_idle");
  objectNow(robotLinked("a2platformbl"), "a2platformbl_fall");
  robotSound("platform_clank");
  objectThen(robotLinked("a2platformbl"), "a2platformbl_hang");
  bossFight().facing = normalized({1, 0, -1});
  // Recomputed so that the quadrant matches the facing faceTarget now turns to; step 3 overwrites
  // it with 3.
  bossFight().quadrant = quadrantOf(bossFight().facing.x, bossFight().facing.z);
  bossFight().facingHook = &faceTarget;
  setStateTimer(&laserIntroStep3, 2.0f);
}

void laserIntroStep3() {
  bossFight().quadrant = 3;
  bossFight().facingHook = &facePlatform;
  robotNow("robot_smash");
  robotSound("rapid");
  rapidRumble(6);
  objectNow(robotLinked("a2platformbr"), "a2platformbr_shake");
  setStateTimer(&laserIntroStep4, 3.0f);
}

void laserIntroStep4() {
  // 0.02 closes 2 % of the yaw gap per update: after 60 updates (1 s) 0.98^60 ≈ 0.30 of the gap to
  // pi is left.
  bossFight().turnBlend = 0.02f;
  robotNow("robot_idle");
  objectNow(robotLinked("a2platformbr"), "a2platformbr_fall");
  robotSound("platform_clank");
  objectThen(robotLinked("a2platformbr"), "a2platformbr_hang");
  bossFight().facing = {0, 0, 1};
  bossFight().facingHook = &faceTarget;
  setStateTimer(&laserIntroStep5, 2.0f);
}

void laserIntroStep5() {
  robotNow("robot_goddtell");
  robotThen("robot_godd");
  robotSound("laser_charge");
  // Hands over to the generic wait. introPhase3 arms the 2 s to step 1, so 2 + 3 + 2 + 3 + 2 + 2 =
  // 14 s pass from the intro to the wait, and phase 3's introTime of 2.5 is never armed.
  setStateTimer(&stateWait, 2.0f);
}

void introPhase3() {
  camera("camera_a2orbit.nut");
  // Must be set before stateIntro tests it after this action returns; otherwise stateIntro would
  // arm stateWait and cut the chain off.
  bossFight().chainOwnsTimer = true;
  makeLasers();
  bossFight().quadrant = 0;
  bossFight().facingHook = &facePlatform;
  robotSound("phase3");
  // Moves the player to x 350, z 300 and keeps their height.
  if (Object* player = fightWorld().player()) player->setPositionVector({350, player->position.y, 300});
  setStateTimer(&laserIntroStep1, 2.0f);
}

// A layout in which laser A never comes within 300 of the player keeps the
// fight in this wait.
void waitPhase3() {
  // stateIntro zeroes waitRepeats and each unfinished wait raises it, so the lasers are switched
  // on only by the first run of the wait; later runs only measure the distance.
  if (bossFight().waitRepeats == 0) lasersOn();
  Object* player = fightWorld().player();
  Object* a = laserA();
  if (player && a && length(player->position - a->position) < 300.0f) bossFight().actionDone = true;
}

void readyPhase3() {
  robotNow("robot_idle");
  camera("camera_a2close.nut");
  // The two platforms the intro chain sank. No phase-3 action clears these, so for the rest of the
  // phase a player entering either quadrant falls.
  bossFight().platformDown[3] = true;
  bossFight().platformDown[0] = true;
}

void exposedPhase3() {
  static const float lateDelays[6] = {11.8f, 12.4f, 12.0f, 13.6f, 13.2f, 14.8f};
  if (Object* player = fightWorld().player()) bossFight().quadrant = quadrantOf(player->position.x, player->position.z);
  bossFight().facingHook = &facePlatform;
  robotSound("robot_decimate");
  robotNow("robot_smash");
  robotSound("rapid");
  rapidRumble(19);
  for (float delay : lateDelays) rumble(0.5f, 0.3f, delay, 0, 0.33f);
  // The phase-3 pair comes from launchers 2 then 1 and is counted per quadrant only, not in the
  // robot's "numMines".
  launchMines(3);
}

void smallHitPhase3() {
  rumble(0.2f, 0.2f, 0.1f, 0, 0.3f);
  // A small hit switches the lasers off and the next big hit switches them back on; laser A's
  // state decides for both.
  if (laserAHasBehavior()) lasersOff();
}

void bigHitPhase3() {
  robotNow("robot_goddtell");
  robotThen("robot_godd");
  rumble(0.4f, 0.4f, 0, 0.6f, 0);
  robotSound("laser_charge");
  robotSound("robot_melted");
  if (laserA() && !laserAHasBehavior()) lasersOn();
}

void recoverPhase3() {
  robotNow("robot_idle");
  bossFight().facingHook = &facePlayer;
}

// ---- The player hit ----

enum class Push { Away25, Away5, Sideways5 };

// stateCode picks the state in which the entry applies. The five floats go to world.rumble in this
// order, and healthChange is added to "health".
struct PlayerHit {
  int stateCode;
  Push push;
  float strength, duration, delay, attack, release;
  int32_t healthChange;
};

void hitPlayerWith(const PlayerHit (&hits)[2]) {
  FightWorld& world = fightWorld();
  const PlayerHit* hit = nullptr;
  for (const PlayerHit& h : hits)
    if (h.stateCode == bossFight().stateCode) hit = &h;
  Object* player = world.player();
  if (!hit || !player) return;
  Object* robot = world.robot();
  // u: from the robot to the player in the ground plane; n the other way.
  const Vec3 u = robot ? horizontalToward(robot->position, player->position) : Vec3{};
  const Vec3 n = u * -1.0f;
  Vec3 push;
  switch (hit->push) {
    case Push::Away25: push = u * 25.0f; break;
    case Push::Away5: push = u * 5.0f; break;
    // A sideways shove with a slight pull away: when u is (0, 0, 1), n is (0, 0, -1) and the push
    // is ((1, 0, 0) - (0, 0, -0.5)) * 5 = (5, 0, 2.5).
    case Push::Sideways5: push = (Vec3{-n.z, 0, n.x} - n * 0.5f) * 5.0f; break;
  }
  player->setPosition(player->position + push);
  world.rumble(Vec3{}, hit->strength, hit->duration, hit->delay, hit->attack, hit->release);
  if (Data* data = dataOf(player)) {
    // Saturating: a script's extreme health never overflows.
    const int64_t health = int64_t(data->gets32("health")) + hit->healthChange;
    // Only the lower bound is clamped; every healthChange in the tables is negative, so the sum
    // can only fall.
    data->sets32("health", static_cast<int32_t>(std::max<int64_t>(health, INT32_MIN)));
  }
  // Sent only after the new health is stored.
  world.sendImmediateTo("p1_hit", *player);
}

constexpr PlayerHit kPhase1Hits[2] = {{kStateAttack, Push::Away25, 0.7f, 0.2f, 0, 0, 0.3f, -400},
                                      {kStateCounter, Push::Sideways5, 0.5f, 0.2f, 0, 0, 0.6f, -50}};
constexpr PlayerHit kPhase2Hits[2] = {{kStateAttack, Push::Away25, 0.7f, 0.2f, 0, 0, 0.3f, -500},
                                      {kStateCounter, Push::Away5, 0.9f, 0.3f, 0, 0, 0.33f, -250}};
// Phase 3's counter is empty and lasts 0 s: it hurts while exposed instead.
constexpr PlayerHit kPhase3Hits[2] = {{kStateAttack, Push::Away25, 0.7f, 0.2f, 0, 0, 0.3f, -500},
                                      {kStateExposed, Push::Away5, 0.7f, 0.2f, 0, 0, 0.3f, -250}};

void hitPlayerPhase1() { hitPlayerWith(kPhase1Hits); }
void hitPlayerPhase2() { hitPlayerWith(kPhase2Hits); }
void hitPlayerPhase3() { hitPlayerWith(kPhase3Hits); }

}  // namespace

// Times follow the field order of PhaseActions; a 0 s timer runs its state at the next update, so
// phase 2's ready and phase 3's counter last one update.
const PhaseActions BossStateTable[4] = {
    {5.2f, 4, 2, 0.3f, 1, 5.2f, 6, 3.1f, &introPhase1, &waitPhase1, &readyPhase1, &smallHitPhase12, &bigHitPhase1,
     &counterPhase1, &exposedPhase1, &recoverPhase1, &fingerSparksTick, &hitPlayerPhase1},
    {3, 6.59f, 0, 0.3f, 1, 6, 6.59f, 3.5f, &introPhase2, &waitPhase2, &readyPhase2, &smallHitPhase12, &bigHitPhase2,
     &counterPhase2, &exposedPhase2, &recoverPhase2, &fightNothing, &hitPlayerPhase2},
    {2.5f, 0, 0.5f, 0.3f, 3.5f, 0, 6, 0.5f, &introPhase3, &waitPhase3, &readyPhase3, &smallHitPhase3, &bigHitPhase3,
     &fightNothing, &exposedPhase3, &recoverPhase3, &fightNothing, &hitPlayerPhase3},
    {0, 0, 0, 0, 0, 0, 0, 0, &fightNothing, &fightNothing, &fightNothing, &fightNothing, &fightNothing, &fightNothing,
     &fightNothing, &fightNothing, &fightNothing, &fightNothing},
};

void stateIdle() {
  BossFight& f = bossFight();
  f.stateCode = kStateIdle;
  // onHit is left as it is: the hit handler last set, normally stateSmallHit, so a hit while idle
  // leads on to the counter.
  f.vulnerable = true;
  robotNow("robot_idle");
  setStateTimer(&stateAttack, 2.5f);
  f.facingHook = &facePlayer;
}

void stateAttack() {
  static const char* const taunts[2][3] = {{"crush", "dontmove1", "dontmove2"},
                                           {"robot_crush", "robot_donot_move", "robot_dontmove_mineral"}};
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  f.stateCode = kStateAttack;
  const int k = nextRandom() / 10923;  // 0, 1 or 2
  robotSound(taunts[f.phase >= 2 ? 1 : 0][k]);
  setRobotBool("handsBlowMines", true);
  sendFistMineToggle();
  Object* player = world.player();
  if (player) f.quadrant = quadrantOf(player->position.x, player->position.z);
  f.facingHook = &faceHold;  // the robot keeps its facing through the pound
  if (Object* robot = world.robot(); robot && player)
    robotNow(length(player->position - robot->position) < 525.0f ? "robot_pound" : "robot_poundfar");
  if (player) world.rumble({player->position.x, 0, player->position.z}, 0.5f, 0.7f, 1.5f, 0.1f, 0.8f);
  // The attack cycle is 2.5 s of idle, 1.3 s to the impact, then 0.92 s back to idle.
  setStateTimer(&poundImpact, 1.3f);
}

void poundImpact() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  robotSound("onepound");
  // Chosen by the launch rule; for the facing (0, 0, 1) this is launcher 1, while the platform
  // animated below belongs to quadrant 2.
  const int q = launchQuadrantOf(f.facing.x, f.facing.z);
  int launched = 0;
  for (int i = 0; i < 3; ++i) {
    // Up to three tries, stopping at either limit: with mineCount[q] at 2, two mines launch and
    // the third try stops.
    if (static_cast<int>(f.mineList.size()) >= kMaxListedMines || f.mineCount[q] >= kMaxMinesPerQuadrant) break;
    // A failed launch uses up its try but is not counted.
    if (!launchMine(q, 11)) continue;
    f.mineCount[q] += 1;
    launched += 1;
  }
  platformNow("_shake");
  platformThen("_static");
  // Only what actually launched is added, possibly 0.
  if (Data* data = dataOf(world.robot())) data->sets32("numMines", data->gets32("numMines") + launched);
  if (Object* robot = world.robot(); robot && world.hasModel(*robot)) {
    const Vec3 forward = world.modelForward(*robot);
    // Dust 500 units ahead along the model's forward direction, at the fixed height 25.
    world.dust({robot->position.x + 500 * forward.x, 25, robot->position.z + 500 * forward.z});
  }
  setStateTimer(&stateIdle, 0.92f);
}

void fingerSparksTick() {
  static const char* const bones[3] = {"Bone_Finger_MidTip_L", "Bone_Finger_PinkyTip_L", "Bone_Finger_PointerTip_L"};
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  if (!f.sparksOn) return;
  const uint32_t now = Core::instance().frameNumber;
  // In float, every sixth frame.
  if (!(static_cast<float>(now - f.lastSparkFrame) * kSecondsPerFrame > 0.1f)) return;
  Object* robot = world.robot();
  if (!robot) return;
  // Any of the three fingertips, picked at random at each spray.
  const Vec3 b = world.boneWorldPos(bones[nextRandom() % 3]);
  const Vec3 n = normalized({b.x - robot->position.x, 25 - robot->position.y, b.z - robot->position.z});
  world.sparks({b.x, 25, b.z}, Vec3{-n.z, -n.y, n.x} * 20.0f);
  f.lastSparkFrame = now;
}

void placeSiren(bool on) {
  static const Vec3 spots[4] = {{-390, 120, -595}, {-435, 105, 550}, {425, 105, 545}, {390, 120, -595}};
  Object* siren = robotLinked("siren");
  if (!siren) return;
  if (!on) {
    // Parked far above the arena rather than deleted, so the linked siren can be placed again.
    siren->setPositionVector({0, 100000, 0});
    return;
  }
  const int q = bossFight().quadrant;
  // A quadrant outside 0 to 2 uses spot 3.
  siren->setPositionVector(spots[q >= 0 && q < 3 ? q : 3]);
}

}  // namespace Thornwick
