// Mines, platforms, lasers and the player's controls; see Arena.h.
#include "game/Arena.h"

#include <algorithm>

#include "core/Random.h"
#include "game/BossFight.h"
#include "game/FightSteps.h"

namespace Thornwick {

using namespace fight;

namespace {

const char* const kQuadrantSuffixes[4] = {"bl", "fl", "fr", "br"};

// rand() x 2^-15: 0 up to 32767/32768.
float randomShare() { return static_cast<float>(nextRandom()) * (1.0f / 32768.0f); }

}  // namespace

const MineLauncher kMineLaunchers[4] = {
    {{-409, 65, -505}, -0.5f, 3, 1},
    {{-430, 65, 450}, -0.1f, 5, -1},
    {{434, 65, 450}, -5, 0.1f, -1},
    {{404, 65, -505}, -3, 0.5f, 1},
};

int quadrantOf(float x, float z) {
  if (x < 0) return z < 0 ? 0 : 1;
  return z > 0 ? 2 : 3;
}

int launchQuadrantOf(float x, float z) {
  if (x <= 0) return z > 0 ? 1 : 0;
  return z > 0 ? 2 : 3;
}

Object* findPlayerObject() { return fightWorld().player(); }
Object* findRobotObject() { return fightWorld().robot(); }

bool launchMine(int q, float speedFactor) {
  FightWorld& world = fightWorld();
  const MineLauncher& launcher = kMineLaunchers[q];
  // Its start-up hooks run before it has a position or its Data.
  const int32_t id = world.createObject("a2mine");
  if (!id) return false;
  bossFight().mineList.push_back(id);
  const float x = launcher.fromX + randomShare() * (launcher.toX - launcher.fromX);
  const Vec3 direction = normalized({x, 0.4f, launcher.z});
  const float speed = randomShare() * speedFactor + 1;
  // A hook may already have destroyed it; the list keeps its id until its
  // script takes it off.
  Object* mine = world.findObject(id);
  if (!mine) return true;
  mine->setPositionVector(launcher.position);
  if (Data* data = dataOf(mine)) {
    data->setvec3("startPos", launcher.position);
    data->setvec3("shootDir", direction);
    data->setf32("shootVel", speed);
  }
  return true;
}

void launchMines(int k) {
  BossFight& f = bossFight();
  auto listFull = [&f] { return static_cast<int>(f.mineList.size()) >= kMaxListedMines; };
  if (k == 3) {
    // Counted in their quadrants like every other launch: their scripts
    // uncount them when they go, and an uncounted pair would take those
    // counts below 0 and let the two front launchers pass their limit.
    for (int q : {2, 1})
      if (!listFull() && f.mineCount[q] < kMaxMinesPerQuadrant && launchMine(q, 17)) f.mineCount[q] += 1;
    return;
  }
  Data* data = dataOf(fightWorld().robot());
  if (data && !data->exists("numMines", "s32")) data->sets32("numMines", 0);
  int32_t n = data ? data->gets32("numMines") : 0;
  const int skipped = launchQuadrantOf(f.facing.x, f.facing.z);
  for (int q = 0; q < 4; ++q) {
    if (q == skipped || listFull() || f.mineCount[q] >= kMaxMinesPerQuadrant) continue;
    if (!launchMine(q, 17)) continue;
    f.mineCount[q] += 1;
    n += 1;
  }
  // Looked up again: the mines' hooks ran in between.
  if (Data* robotData = dataOf(fightWorld().robot())) robotData->sets32("numMines", n);
}

void robotRemoveMineFromList(int quadrant, int32_t mineId) {
  BossFight& f = bossFight();
  // By id, so a mine whose object is already gone still leaves the list.
  std::erase(f.mineList, mineId);
  if (quadrant >= 0 && quadrant < 4) f.mineCount[quadrant] -= 1;
}

std::string platformName() {
  BossFight& f = bossFight();
  f.quadrant = quadrantOf(f.facing.x, f.facing.z);
  return std::string("a2platform") + kQuadrantSuffixes[f.quadrant];
}

Object* findPlatformObject() { return robotLinked(platformName()); }

void platformNow(const std::string& suffix) {
  const std::string name = platformName();
  objectNow(robotLinked(name), name + suffix);
}

void platformThen(const std::string& suffix) {
  const std::string name = platformName();
  objectThen(robotLinked(name), name + suffix);
}

void makeLasers() {
  BossFight& f = bossFight();
  f.laserA = fightWorld().createObject("a2goddLaser");
  f.laserB = fightWorld().createObject("a2laser");
}

void setPlayerControl(bool on) {
  FightWorld& world = fightWorld();
  if (on) {
    for (const char* name : {"event_p1_animManager", "event_a2_p1_input"}) {
      Object* player = world.player();
      if (!player) return;
      // Listing it again would add its handlers a second time.
      if (player->hasBehavior(name)) continue;
      if (IBehavior* behavior = world.behavior(name)) {
        // Loading the script may have run it: find the player again.
        if (Object* again = world.player()) again->insertBehavior(behavior);
      }
    }
    return;
  }
  for (const char* name : {"event_a2_p1_input", "event_p1_animManager"})
    if (Object* player = world.player()) detachBehavior(*player, name);
}

void detachBehavior(Object& object, const std::string& name) {
  // The object's own removal: the "detach" hook, the subscriptions only it
  // needed, the entry, and the mark that stops a running dispatch.
  object.removeBehavior(name);
}

}  // namespace Thornwick
