#pragma once
// A scripted player for the shipped fight that plays only by keys, as a
// person at the keyboard does: W A S D to run (Shift to sprint), Space to
// pick up the nearest mine and to throw the one it carries. Each frame it
// looks at what a player sees (where it stands, the mines and whether they
// lie still, the robot's pose and fists, what the robot is doing, the
// platforms that are down, the laser column) and holds the keys for that
// frame through the window procedure's entry, so the game's own key table,
// bindings and controls do the rest.
//
// How it plays: it carries a mine whenever it can and throws it from far
// off while the robot can be hurt: the hit opens the robot up, and a second
// mine while it is open is the big hit. It keeps out of what hurts: the
// ground under a pound, the sweep's reach, the platform the robot smashes
// (which then drops), a platform that is down, the laser column; it waits
// where nothing reaches, at the front corners of the arena (in phase 3 also
// at its sides, away from the laser).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/math/Vector.h"
#include "game/Arena.h"
#include "game/BossFight.h"
#include "graphics/Graphics.h"
#include "input/Input.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "platform/window/Messages.h"
#include "quarrymoor/GameRun.h"
#include "script/ScriptGlobal.h"

namespace quarrymoortest {

using namespace Thornwick;

struct MineSeen {
  int32_t id;
  Vec3 position;
  std::string state;
};

inline std::vector<MineSeen> minesInPlay() {
  std::vector<MineSeen> out;
  if (!Factory::instance) return out;
  for (const auto& [id, object] : Factory::instance->objects) {
    if (object->getArchetype() != "a2mine") continue;
    Data* data = object->getComponent<Data>();
    out.push_back({id, object->position, data ? data->gettext("state") : std::string()});
  }
  return out;
}

// The quadrant a listed mine is counted in: its launcher's.
inline int launchedFrom(int32_t mineId) {
  Object* mine = Factory::instance ? Factory::instance->getObjectByID(mineId) : nullptr;
  Data* data = mine ? mine->getComponent<Data>() : nullptr;
  if (!data || !data->exists("startPos", "vec3")) return -1;
  const Vec3 start = data->getvec3("startPos");
  return quadrantOf(start.x, start.z);
}

class KeyPlayer {
 public:
  // Holds this frame's keys; called before every frame.
  void play() {
    Object* me = self();
    if (!me || !me->hasBehavior("event_a2_p1_input")) {
      letGoOfEverything();
      return;
    }
    const Vec3 p = me->position;
    Data* data = me->getComponent<Data>();
    const int32_t held = data ? data->gets32("input_heldObject") : 0;
    const std::vector<MineSeen> mines = minesInPlay();
    bool carrying = false;
    for (const MineSeen& m : mines) carrying = carrying || (m.id == held && m.state == "carried");

    bool space = false;
    Vec3 target = safeSpot(p);
    if (carrying) {
      if (throwPaysOff(p)) space = true;
    } else if (held == 0) {
      // The nearest mine lying still where the player may go.
      const MineSeen* best = nullptr;
      float bestWay = 1e9f;
      for (const MineSeen& m : mines) {
        if (m.state != "resting" || harm(m.position).any()) continue;
        const float way = wayTo(p, m.position);
        if (way < bestWay) best = &m, bestWay = way;
      }
      if (best) {
        target = best->position;
        if (flat(best->position - p) < 55) space = true;
      }
    }
    // Space is held across one frame boundary, then let go for one: a press
    // and a release within one frame would not be seen.
    if (spaceDown) space = false;
    hold(win::VK_SPACE, space);
    spaceDown = space;

    steer(p, waypoint(p, target), carrying);
  }

  // Presses or lets go of a key; unset, the key's message goes straight to
  // the window procedure's entry.
  std::function<void(win::WParam key, bool down)> press;

  void letGoOfEverything() {
    for (win::WParam key : std::set<win::WParam>(down)) hold(key, false);
    spaceDown = false;
  }

 private:
  static constexpr float kReachOfTheSweep = 720;  // from the robot, of the sweep and the smashes
  static constexpr float kLaserRoom = 120;

  static Object* self() {
    ScriptGlobal* global = ScriptGlobal::getInstance();
    return global && Factory::instance ? Factory::instance->getObjectByID(global->player1Id) : nullptr;
  }
  static Object* robotObject() {
    ScriptGlobal* global = ScriptGlobal::getInstance();
    return global && Factory::instance ? Factory::instance->getObjectByID(global->bossId) : nullptr;
  }
  static Object* laserColumn() {
    Object* laser = Factory::instance ? Factory::instance->getObjectByID(bossFight().laserA) : nullptr;
    return laser && laser->position.y > -100 ? laser : nullptr;
  }
  static Vec3 robotAt() {
    Object* robot = robotObject();
    return robot ? robot->position : Vec3{-7.5f, 40, -120};
  }
  static float flat(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  void hold(win::WParam key, bool on) {
    const bool isDown = down.count(key) > 0;
    if (on == isDown) return;
    if (press)
      press(key, on);
    else
      translateWindowMessage(on ? win::WM_KEYDOWN : win::WM_KEYUP, key);
    if (on)
      down.insert(key);
    else
      down.erase(key);
  }

  // From a point of quadrant q, how far the player runs to leave it: the
  // pedestal (x -95 to 80, z below 40) closes the border of the two back
  // quadrants and part of the others' borders.
  static float wayOut(int q, float x, float z) {
    switch (q) {
      case 0: return -z + std::max(0.0f, x + 95);
      case 3: return -z + std::max(0.0f, 80 - x);
      case 1: return std::min(z + std::max(0.0f, x + 95), -x + std::max(0.0f, 40 - z));
      default: return std::min(z + std::max(0.0f, 80 - x), x + std::max(0.0f, 40 - z));
    }
  }
  // From a point outside quadrant q, how far it is.
  static float distanceTo(int q, float x, float z) {
    const float dx = q < 2 ? std::max(0.0f, x) : std::max(0.0f, -x);
    const float dz = (q == 0 || q == 3) ? std::max(0.0f, z) : std::max(0.0f, -z);
    return std::sqrt(dx * dx + dz * dz);
  }

  // How deep the point lies inside what drops the player down the pit
  // (fall) and inside what hurts it (hurt), now or as soon as the mine in
  // the air lands; 0: nowhere. A fall ends the fight: no hurt is worse.
  struct Harm {
    float fall = 0, hurt = 0;
    bool any() const { return fall > 0 || hurt > 0; }
    float cost() const { return 100000 * fall + 40 * hurt; }
  };
  Harm harm(const Vec3& q) const {
    const BossFight& f = bossFight();
    const Vec3 r = robotAt();
    const float fromRobot = flat(q - r);
    Harm h;
    auto fall = [&h](float d) { h.fall = std::max(h.fall, d); };
    auto hurt = [&h](float d) { h.hurt = std::max(h.hurt, d); };
    // Keep 30 from the edge of a quadrant that drops the player; inside one,
    // the depth is the way out.
    auto quadrantDepth = [&q](int which) {
      return quadrantOf(q.x, q.z) == which ? wayOut(which, q.x, q.z) + 30
                                           : std::max(0.0f, 30 - distanceTo(which, q.x, q.z));
    };
    for (int i = 0; i < 4; ++i)
      if (f.platformDown[i]) fall(quadrantDepth(i));
    const bool phase1 = f.phase == 0, phase2 = f.phase == 1, phase3 = f.phase == 2;
    // The platform the robot smashes in phase 2 drops when it is done.
    if (phase2 && f.stateCode == kStateCounter) fall(quadrantDepth(f.quadrant));
    // The sweep, and the smash of phase 3's exposed state, reach this far.
    if (phase1 && f.stateCode == kStateCounter) hurt(kReachOfTheSweep - fromRobot);
    if (phase3 && f.stateCode == kStateExposed && quadrantOf(q.x, q.z) == f.quadrant)
      hurt(kReachOfTheSweep - fromRobot);
    // The pound comes down ahead of the robot, where it faced as it began.
    if (f.stateCode == kStateAttack) {
      Object* me = self();
      const bool near = me && length(me->position - r) < 525;
      const Vec3 landing = r + f.facing * (near ? 500.0f : 570.0f);
      hurt(260 - flat(q - landing));
    }
    // The fists themselves, low enough to strike.
    if (Graphics::instance && (f.stateCode == kStateAttack || f.stateCode == kStateCounter ||
                               (phase3 && f.stateCode == kStateExposed))) {
      for (const char* hand : {"Bone_Hand_L", "Bone_Hand_R"}) {
        const Vec3 at = Graphics::instance->getBoneWorldPos(hand);
        if (at.y < 260) hurt(180 - flat(q - at));
      }
    }
    if (Object* laser = laserColumn()) hurt(kLaserRoom - flat(q - laser->position));
    return h;
  }

  // Where to wait: the corner nearest to the player that nothing reaches,
  // the one farther from the laser column first.
  Vec3 safeSpot(const Vec3& p) const {
    static const Vec3 corners[4] = {{-460, 0, -480}, {-460, 0, 425}, {450, 0, 425}, {460, 0, -480}};
    Object* laser = laserColumn();
    const Vec3* best = nullptr;
    float bestScore = 1e9f;
    for (const Vec3& c : corners) {
      const Harm h = harm(c);
      float score = wayTo(p, c) + 3000 * (h.fall + h.hurt);
      if (laser) score -= std::min(flat(c - laser->position), 600.0f);
      if (score < bestScore) best = &c, bestScore = score;
    }
    return *best;
  }

  // A throw that lands while the robot can still be hurt.
  bool throwPaysOff(const Vec3& p) const {
    const BossFight& f = bossFight();
    Object* robot = robotObject();
    if (!f.vulnerable || !robot) return false;
    // The idle, attack and pound follow each other and can all be hurt;
    // any other state ends on its timer.
    if (f.stateCode == kStateIdle || f.stateCode == kStateAttack) return true;
    const float flight = std::max(8.0f, flat(robot->position - p) / 14.0f) / 60.0f;
    return f.stateStart + f.stateDuration - fightTime() > flight + 0.2f;
  }

  // The robot's pedestal (x -95 to 80, z below 40) stands between the two
  // back quadrants: a way that would cross it goes round its front corners.
  static bool crossesPedestal(const Vec3& a, const Vec3& b) {
    for (int i = 1; i < 32; ++i) {
      const Vec3 q = a + (b - a) * (float(i) / 32.0f);
      if (q.z < 40 && q.x > -94 && q.x < 79) return true;
    }
    return false;
  }
  // The way to the target: its length, and where to head for first.
  static float wayTo(const Vec3& p, const Vec3& target, Vec3* first = nullptr) {
    if (!crossesPedestal(p, target)) {
      if (first) *first = target;
      return flat(target - p);
    }
    static const Vec3 corners[2] = {{-110, 0, 58}, {96, 0, 58}};
    float best = 1e9f;
    for (int a = 0; a < 2; ++a)
      for (int b = -1; b < 2; ++b) {
        // Through corner a, then perhaps the other one.
        if (b == a) continue;
        const Vec3& c = corners[a];
        if (crossesPedestal(p, c)) continue;
        float way = flat(c - p);
        Vec3 last = c;
        if (b >= 0) {
          way += flat(corners[b] - c);
          last = corners[b];
        }
        if (crossesPedestal(last, target)) continue;
        way += flat(target - last);
        if (way < best) {
          best = way;
          // At the corner already: on to what comes after it.
          if (first) *first = flat(c - p) > 10 ? c : b >= 0 ? corners[b] : target;
        }
      }
    if (first && best == 1e9f) *first = target;
    return best;
  }
  static Vec3 waypoint(const Vec3& p, const Vec3& target) {
    Vec3 first = target;
    wayTo(p, target, &first);
    return first;
  }

  // Of the eight directions and standing still, the one that brings the
  // player nearest to the target without going into harm.
  void steer(const Vec3& p, const Vec3& target, bool carrying) {
    int bestX = 0, bestZ = 0;
    float bestCost = 1e9f;
    // Looking as far as the target at most: a step that would run past it
    // must not look worse than standing still.
    const float look = std::clamp(flat(target - p), 6.0f, 60.0f);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        const float l = (dx && dz) ? 0.70710678f : 1.0f;
        Vec3 q{p.x + dx * l * look, 0, p.z + dz * l * look};
        q.x = std::clamp(q.x, -490.0f, 490.0f);
        q.z = std::clamp(q.z, -505.0f, 450.0f);
        float cost = flat(q - target) + harm(q).cost();
        // Running into the pedestal goes nowhere.
        if (q.z < 40 && q.x > -95 && q.x < 80) cost += 1000;
        if (cost < bestCost - 0.01f) bestCost = cost, bestX = dx, bestZ = dz;
      }
    if (flat(target - p) < 8 && !harm(p).any()) bestX = bestZ = 0;
    hold('A', bestX < 0);
    hold('D', bestX > 0);
    hold('W', bestZ < 0);
    hold('S', bestZ > 0);
    hold(win::VK_SHIFT, !carrying && (bestX || bestZ));
  }

  std::set<win::WParam> down;
  bool spaceDown = false;
};

}  // namespace quarrymoortest
