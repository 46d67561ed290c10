// The fight's clock, its state machine and the end of the fight; see
// BossFight.h. The phase actions that the generic states run are in
// BossPhases.cpp, the mines, platforms and lasers in Arena.cpp.
#include "game/BossFight.h"

#include <algorithm>
#include <cmath>

#include "core/Core.h"
#include "game/Arena.h"
#include "game/FightSteps.h"

namespace Thornwick {

using namespace fight;

namespace {

constexpr const char* kLaserBehavior = "event_a2_goddEnabled";

const PhaseActions& actions() { return currentPhaseActions(); }

}  // namespace

void fightNothing() {}

BossFight& bossFight() {
  static BossFight record;
  return record;
}

const PhaseActions& currentPhaseActions() {
  const int phase = bossFight().phase;
  return BossStateTable[phase >= 0 && phase < 3 ? phase : 3];
}

float fightTime() {
  // In float throughout: see the file comment of BossFight.h.
  const uint32_t frames = Core::instance().frameNumber - bossFight().fightStartFrame;
  return static_cast<float>(frames) * kSecondsPerFrame;
}

void setStateTimer(FightFunction state, float seconds) {
  BossFight& f = bossFight();
  f.stateDuration = seconds;
  f.onTimer = state;
  f.stateStart = fightTime();
}

bool stateTimerExpired() {
  const BossFight& f = bossFight();
  return fightTime() - f.stateStart > f.stateDuration;
}

void robotCreate() {
  BossFight& f = bossFight();
  f.phase = -1;
  std::fill(std::begin(f.mineCount), std::end(f.mineCount), 0);
  std::fill(std::begin(f.platformDown), std::end(f.platformDown), false);
  f.turnBlend = 1.0f;
  f.facingHook = &faceTarget;
  f.quadrant = 0;
  f.falling = false;
  f.laserA = 0;
  f.facing = {0, 0, 1};
  f.yaw = kPi;
  f.pauseStore = 99999;
  f.lastSparkFrame = f.fightStartFrame = Core::instance().frameNumber;
  f.stateStart = f.stateDuration = 0;
  f.laserB = 0;
  f.fallSpeed = -3;
  f.sparksOn = f.chainOwnsTimer = f.vulnerable = false;
  f.bigHits = 0;
  f.letterboxOn = true;
  f.actionDone = false;
  f.waitRepeats = 0;
  f.onHit = f.onTimer = &fightNothing;
  f.stateCode = 0;
  nextPhase();
}

void nextPhase() {
  BossFight& f = bossFight();
  f.phase += 1;
  f.vulnerable = false;
  f.bigHits = 0;
  f.onHit = &stateSmallHit;
  if (f.phase == 3) {
    stateVictory();
    return;
  }
  setStateTimer(&stateIntro, 0);
}

void stateIntro() {
  BossFight& f = bossFight();
  if (f.phase == 0) robotSound("a2_music_play");
  f.stateCode = kStateIntro;
  f.letterboxOn = true;
  setPlayerControl(false);
  actions().intro();
  f.actionDone = false;
  f.waitRepeats = 0;
  if (!f.chainOwnsTimer) setStateTimer(&stateWait, actions().introTime);
}

void stateWait() {
  BossFight& f = bossFight();
  f.stateCode = kStateWait;
  actions().wait();
  // Without actionDone the timer stays expired and the wait runs again at
  // every update until its action says it may end.
  if (f.actionDone)
    setStateTimer(&stateReady, actions().waitTime);
  else
    f.waitRepeats += 1;
}

void stateReady() {
  BossFight& f = bossFight();
  f.stateCode = kStateReady;
  actions().ready();
  f.vulnerable = true;
  setPlayerControl(true);
  setStateTimer(&stateIdle, actions().readyTime);
  f.letterboxOn = false;
}

void stateCounter() {
  bossFight().stateCode = kStateCounter;
  actions().counter();
  setStateTimer(&stateExposed, actions().counterTime);
}

void stateExposed() {
  BossFight& f = bossFight();
  f.vulnerable = true;
  f.stateCode = kStateExposed;
  f.onHit = &stateBigHit;
  actions().exposed();
  setStateTimer(&stateRecover, actions().exposedTime);
}

void stateSmallHit() {
  BossFight& f = bossFight();
  f.stateCode = kStateSmallHit;
  f.vulnerable = false;
  actions().smallHit();
  setStateTimer(&stateCounter, actions().smallHitTime);
}

void stateBigHit() {
  BossFight& f = bossFight();
  f.vulnerable = false;
  f.stateCode = kStateBigHit;
  f.onHit = &stateSmallHit;
  actions().bigHit();
  f.bigHits += 1;
  if (f.bigHits == 3)
    nextPhase();
  else
    setStateTimer(&stateIdle, actions().bigHitTime);
}

void stateRecover() {
  BossFight& f = bossFight();
  f.vulnerable = false;
  f.stateCode = kStateRecover;
  f.onHit = &stateSmallHit;
  actions().recover();
  setStateTimer(&stateIdle, actions().recoverTime);
}

void stateVictory() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  f.mineList.clear();
  f.stateCode = kStateVictory;
  f.letterboxOn = true;
  setPlayerControl(false);
  if (Object* player = world.player()) {
    player->setPositionVector({0, 30, 300});
    world.yawTo(*player, kPi);
  }
  camera("camera_a2win.nut");
  playerNow("_win");
  playerThen("_idle");
  f.onHit = f.onTimer = &fightNothing;
  robotNow("robot_off");
  laserShutOff();
  setStateTimer(&sendPlayerWin, 3.0f);
}

void endFight() {
  BossFight& f = bossFight();
  f.mineList.clear();  // the mines themselves stay
  f.onHit = &fightNothing;
  setStateTimer(&sendGameOver, 0);
}

// Neither end message re-arms the timer: it is queued again at every update
// until the menu that opens on it pauses the game.
void sendGameOver() { fightWorld().broadcast("game_over"); }
void sendPlayerWin() { fightWorld().broadcast("player_win"); }

void laserShutOff() {
  FightWorld& world = fightWorld();
  const BossFight& f = bossFight();
  Object* laserA = world.findObject(f.laserA);
  if (!laserA || !laserA->hasBehavior(kLaserBehavior)) return;
  laserA->removeBehavior(kLaserBehavior);
  // The detach hook may have changed anything: look laser B up afresh.
  if (Object* laserB = world.findObject(bossFight().laserB)) laserB->removeBehavior(kLaserBehavior);
}

void deathSequence() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  f.stateCode = kStatePlayerLost;
  f.phase = 3;
  f.vulnerable = false;
  f.bigHits = 0;
  f.onHit = &fightNothing;
  robotNow("robot_goddtell");
  robotThen("robot_godd");
  setPlayerControl(false);
  if (Object* player = world.player()) {
    player->setPositionVector({0, 30, 300});
    world.yawTo(*player, 0);
  }
  camera("camera_a2lose.nut");
  playerNow("_death");
  laserShutOff();
  setStateTimer(&endFight, 2.0f);
  f.letterboxOn = true;
}

void fallSequence() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  f.falling = true;
  f.vulnerable = false;
  f.bigHits = 0;
  f.onHit = &fightNothing;
  robotNow("robot_fall");
  robotThen("robot_winfall");
  f.phase = 3;
  if (Object* player = world.player()) f.quadrant = quadrantOf(player->position.x, player->position.z);
  f.facingHook = &facePlatform;
  robotSound("player_falls");
  setPlayerControl(false);
  camera("camera_a2fall.nut");
  playerNow("_fall");
  if (Object* player = world.player()) world.yawTo(*player, kPi);
  f.stateCode = kStatePlayerLost;
  laserShutOff();
  f.letterboxOn = true;
  setStateTimer(&endFight, 10.0f);
}

void robotUpdate() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  drawFadeQuad();
  // The falling player keeps falling through a pause.
  if (f.falling) {
    f.fallSpeed *= 1.06f;
    if (f.fallSpeed < -20.0f) f.fallSpeed = -10.0f;
    if (Object* player = world.player())
      player->setPositionVector({player->position.x, player->position.y + f.fallSpeed, player->position.z});
  }
  if (Core::instance().gamePaused) return;
  // Without a player there is nobody to lose: no death and no fall.
  if (Object* player = world.player(); player && f.stateCode != kStatePlayerLost) {
    Data* data = dataOf(player);
    const int32_t health = data ? data->gets32("health") : 0;
    if (health < 1)
      deathSequence();
    else if (!f.falling && f.platformDown[quadrantOf(player->position.x, player->position.z)])
      fallSequence();
  }
  f.facingHook();
  actions().tick();
  if (stateTimerExpired()) bossFight().onTimer();
}

void robotHit() {
  const BossFight& f = bossFight();
  if (f.vulnerable) f.onHit();
}

void robotPause() {
  BossFight& f = bossFight();
  if (f.pauseStore == 0) {
    f.pauseStore = fightTime() - f.stateStart;
  } else {
    f.stateStart = fightTime() - f.pauseStore;
    f.pauseStore = 0;
  }
}

void robotHitPlayer() { actions().hitPlayer(); }

void facePlayer() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  f.turnBlend = 0.02f;
  Object* robot = world.robot();
  Object* player = world.player();
  if (robot && player) f.facing = horizontalToward(robot->position, player->position);
  faceTarget();
}

void facePlatform() {
  static const Vec3 platformDirections[4] = {
      normalized({-1, 0, -0.65f}), normalized({-0.65f, 0, 1}), normalized({1, 0, 0.85f}), normalized({1, 0, -1})};
  BossFight& f = bossFight();
  if (f.quadrant < 0 || f.quadrant > 3) f.quadrant = 0;
  f.facing = platformDirections[f.quadrant];
  f.turnBlend = 0.7f;
  faceTarget();
}

void faceHold() { faceTarget(); }

void faceTarget() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  // Facings are divided by their length, so z stays within -1..1; the
  // clamp keeps a NaN out of the yaw for good should one ever not be.
  float target = std::acos(std::clamp(-f.facing.z, -1.0f, 1.0f));
  if (f.facing.x > 0) target = kTwoPi - target;
  // A plain blend of the two numbers: no wrap-around at 0 and 2 pi.
  f.yaw = f.yaw * (1 - f.turnBlend) + target * f.turnBlend;
  Object* robot = world.robot();
  if (!robot) return;
  world.yawTo(*robot, f.yaw);
  if (Object* gearbox = robotLinked("gearbox")) world.yawTo(*gearbox, f.yaw);
}

void drawFadeQuad() {
  BossFight& f = bossFight();
  FightWorld& world = fightWorld();
  bool draw = true;
  // 0.01 added in float reaches 0.29999998 after 30 updates: the bars open
  // in 31 updates to 0.31 and close in 31 to just below 0.
  if (f.letterboxOn) {
    if (f.letterboxHeight < 0.3f) f.letterboxHeight += 0.01f;
  } else if (f.letterboxHeight > 0) {
    f.letterboxHeight -= 0.01f;
  } else {
    draw = false;
  }
  if (draw) {
    world.drawLetterboxBar(0, f.letterboxHeight);
    world.drawLetterboxBar(1, f.letterboxHeight);
  }
  // The menus queue their sprites after the bars.
  if (Core::instance().gamePaused) world.updateUserInterface();
}

}  // namespace Thornwick
