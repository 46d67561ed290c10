#pragma once
// The arena objects the boss fight acts on besides the robot and the player:
// the mines and their four launchers, the four floor platforms, the two
// phase-3 lasers and the two behaviours that give the player control; and
// the quadrant rules that tie a position or a facing to a platform.
//
// Quadrants: 0 "bl", 1 "fl", 2 "fr", 3 "br". The two rules differ only on an
// x or z of exactly 0: for the facing (0, 0, 1) quadrantOf gives 2 and
// launchQuadrantOf gives 1.
#include <cstdint>
#include <string>

#include "core/math/Vector.h"

namespace Thornwick {

class Object;

// For positions and for the facing's platform.
int quadrantOf(float x, float z);
// For the facing's mine launcher only.
int launchQuadrantOf(float x, float z);

struct MineLauncher {
  Vec3 position;
  float fromX, toX;  // range of the shot direction's x
  float z;           // the shot direction's z
};
extern const MineLauncher kMineLaunchers[4];

constexpr int kMaxListedMines = 10;
constexpr int kMaxMinesPerQuadrant = 4;

// Launches one "a2mine" from launcher q with the speed factor f: made and
// started, listed, placed, then given "startPos", "shootDir" and "shootVel".
// False, with nothing listed or drawn from the generator, when the archetype
// cannot be made. The caller checks the limits and keeps the counts.
bool launchMine(int q, float speedFactor);
// k = 3: the phase-3 pair from launchers 2 then 1, within both limits and
// counted per quadrant (not in "numMines"). Any other k: one mine from each
// launcher but the faced one, within both limits, counted per quadrant and
// in the robot's "numMines".
void launchMines(int k);

// "a2platform" + the quadrant's suffix for the robot's facing; stores that
// quadrant in the fight's record.
std::string platformName();
// The platform the robot faces (the robot's s32 under platformName()).
Object* findPlatformObject();
// The platform animation `platformName() + suffix`, at once or queued.
void platformNow(const std::string& suffix);
void platformThen(const std::string& suffix);

// Phase 3's two laser objects, made from "a2goddLaser" and "a2laser".
void makeLasers();

// on: lists "event_p1_animManager" then "event_a2_p1_input" on the player
// without a hook, each only when not listed yet; off: detaches the input
// behaviour first, then the animation one.
void setPlayerControl(bool on);
// Its "detach" hook, its subscriptions, its entry; nothing when not listed.
void detachBehavior(Object& object, const std::string& name);

Object* findPlayerObject();
Object* findRobotObject();

}  // namespace Thornwick
