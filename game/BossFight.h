#pragma once
// The boss fight: a timed state machine over three phases, driven by the
// scripts through the root table "robot" (create once, update once a frame,
// hit and hitPlayer on contact, pause on "gamePause", removeMineFromList when
// a mine goes). Its whole state is one record, `BossFight`, of plain fields;
// the states are free functions without arguments, armed on a timer.
//
// What it keeps true:
// - The clock is the frame counter: fightTime is the frames since the fight
//   started, as float, times the float 1/60, formed afresh at every use, and
//   every timer sum and comparison is done in float. A timer armed in one
//   frame therefore never expires in that frame, not even with 0 s (mixing a
//   double clock with a float start breaks that at some frames).
// - A timer expires strictly after its duration and stays expired until it
//   is armed again, so a state that does not re-arm runs at every update.
// - Object references are ids (the mines, the two lasers), looked up at every
//   use: a level unload deletes every object, and a mine's script may die
//   before it is taken off the list. A stale id is skipped by every reader;
//   the launch limits count it until it is removed.
// - While the game is paused the states stand still; the letterbox bars and
//   a falling player still move, and the menus update once more.
//
// The program-start values are not those `robot.create` sets: before the
// first create the bars are closing in, the robot turns with faceTarget and
// the death and fall checks already run, so content sets the player's
// "health" before its first `robot.update`.
//
// `robot.pause` stores the running state's elapsed time on one call and
// restores it on the next; the store starts at 99999, not empty, so the
// first call after `robot.create` moves the state start 99999 s into the
// past. Content calls `robot.pause()` once right after `robot.create()`
// (harmless: the intro is armed for 0 s then) and from then on once per
// "gamePause".
#include <cstdint>
#include <vector>

#include "core/Message.h"  // kSecondsPerFrame, the float 1/60
#include "core/math/Vector.h"

namespace Thornwick {

class Object;

using FightFunction = void (*)();

// The empty function: what an unarmed timer or an inert hit runs.
void fightNothing();
void faceTarget();

// State codes.
enum FightState : int {
  kStateIdle = 0,
  kStateAttack = 1,  // also during the pound impact
  kStateIntro = 2,   // also during the phase-3 intro chain
  kStateWait = 3,
  kStateReady = 4,
  kStateSmallHit = 5,
  kStateBigHit = 6,
  kStateCounter = 7,
  kStateExposed = 8,
  kStateRecover = 9,
  kStateVictory = 10,
  kStatePlayerLost = 11,  // dead or falling
};

struct BossFight {
  int phase = 0;  // 0, 1, 2: phases 1 to 3; 3: the fight is over
  int stateCode = 0;
  FightFunction onTimer = &fightNothing;  // runs once the state timer expired
  FightFunction onHit = &fightNothing;    // runs on robot.hit while vulnerable
  float stateStart = 0;                   // fightTime when the timer was armed
  float stateDuration = 0;
  bool vulnerable = false;
  int bigHits = 0;  // in the current phase
  bool actionDone = false;  // a wait may end
  int waitRepeats = 0;
  bool chainOwnsTimer = false;  // the phase-3 intro chain arms its own steps
  float pauseStore = 99999;     // robot.pause: 0 means nothing stored
  bool letterboxOn = true;
  float letterboxHeight = 0;  // each bar's, in screen units; create keeps it
  FightFunction facingHook = &faceTarget;
  Vec3 facing;           // where the robot turns to
  float yaw = 0;         // radians, applied to the robot and its gearbox
  float turnBlend = 1.0f;  // share of the yaw gap closed per faceTarget
  int quadrant = 0;        // 0 "bl", 1 "fl", 2 "fr", 3 "br"
  bool platformDown[4] = {false, false, false, false};
  int mineCount[4] = {0, 0, 0, 0};  // live mines per launcher
  std::vector<int32_t> mineList;    // live mine ids in launch order; create keeps it
  bool falling = false;
  float fallSpeed = 0;  // the falling player's step per update
  bool sparksOn = false;
  uint32_t lastSparkFrame = 0;
  int32_t laserA = 0, laserB = 0;  // "a2goddLaser" and "a2laser" ids; 0 none
  uint32_t fightStartFrame = 0;
};

// The program's one record.
BossFight& bossFight();

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The fight clock, in seconds.
float fightTime();
// Arms the state timer: `state` runs once `seconds` have passed.
void setStateTimer(FightFunction state, float seconds);
bool stateTimerExpired();

// The "robot" table.
void robotCreate();
void robotUpdate();
void robotHit();
void robotPause();
void robotHitPlayer();
// Takes every entry of the id off the mine list, then lowers the quadrant's
// count (0 to 3 only), whether or not anything was listed.
void robotRemoveMineFromList(int quadrant, int32_t mineId);

// The machine.
void nextPhase();
void stateIntro();
void stateWait();
void stateReady();
void stateCounter();
void stateExposed();
void stateSmallHit();
void stateBigHit();
void stateRecover();
void stateVictory();
void endFight();
void sendGameOver();
void sendPlayerWin();
void deathSequence();
void fallSequence();
// Takes the laser behaviour off both lasers when laser A holds it.
void laserShutOff();

// Facing hooks, run once per update.
void facePlayer();
void facePlatform();
void faceHold();

// The letterbox bars, at the start of every update.
void drawFadeQuad();

// The phase actions and the steps shared by every phase (BossPhases.cpp).
void stateIdle();
void stateAttack();
void poundImpact();
void fingerSparksTick();
void placeSiren(bool on);

// The constant tables, by phase; index 3 holds the empty entries used once
// the fight is over.
struct PhaseActions {
  float introTime, waitTime, readyTime, smallHitTime, bigHitTime, counterTime, exposedTime, recoverTime;
  FightFunction intro, wait, ready, smallHit, bigHit, counter, exposed, recover, tick, hitPlayer;
};
extern const PhaseActions BossStateTable[4];
// The table entry for the current phase (the empty one outside 0 to 2).
const PhaseActions& currentPhaseActions();

}  // namespace Thornwick
