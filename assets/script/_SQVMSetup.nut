// Run once when the script machine opens, before the engine binds anything:
// only the standard libraries exist yet, so nothing here may touch an engine
// class at load time. The helpers below reach the engine when they are
// called, from the levels', behaviours', menus' and cameras' scripts.

// The root tables the engine takes functions from and then empties
// ("on.clear();", "level.clear();", "menu.clear();", "camera.clear();").
on <- {};
level <- {};
menu <- {};
camera <- {};

// The game's numbers, in one place for whoever tunes them.
quarry <- {
  // The player's health at the start of every fight. The health bar keeps
  // the first value it sees as its maximum for the whole run, so this must
  // not change between fights.
  playerHealth = 2000,
  runSpeed = 6.0,        // units per update
  sprintSpeed = 9.0,
  carrySpeed = 4.5,
  turnRate = 0.3,        // fraction of the remaining turn per update
  reach = 75.0,          // how near a mine must be to be picked up
  hurtGuard = 60,        // updates without further hurt after a hit
  gravity = 0.1,         // units per update per update, for mines in the air
  mineRest = 14.0,       // a resting mine's centre above the floor
  pitDepth = -150.0,     // a mine below this height has gone down the pit
  pitBottom = -11990.0,  // the top of a dropped platform, lying on the pit's bottom
  throwSpeed = 14.0,     // horizontal units per update of a thrown mine
  laserSpeed = 2.6,      // how fast the laser column follows the player
  laserHurt = 150,

  // The arena: the platforms' tops at y 0 between these bounds, and the
  // robot's pedestal, which nothing may enter.
  minX = -490.0, maxX = 490.0, minZ = -505.0, maxZ = 450.0,
  blockZ = 40.0, blockMinX = -95.0, blockMaxX = 80.0
};

// A new ScriptVec3 (the class comes with the engine's bindings).
function vec3(x, y, z) {
  local v = ScriptVec3();
  v.x = x.tofloat();
  v.y = y.tofloat();
  v.z = z.tofloat();
  return v;
}

// The arena quadrant of a point (x, z), as the fight counts them:
// 0 back left, 1 front left, 2 front right, 3 back right.
function quadrantOf(x, z) {
  if (x < 0) return z < 0 ? 0 : 1;
  return z > 0 ? 2 : 3;
}

// The horizontal distance between two positions.
function flatDistance(a, b) {
  local dx = a.x - b.x, dz = a.z - b.z;
  return sqrt(dx * dx + dz * dz);
}

// The level's objects, filed by role by their behaviours' create hooks (a
// level script cannot look objects up by name), and the live mines by id.
scene <- { ids = {}, mines = {} };

function sceneAdd(role, o) { ::scene.ids[role] <- o.getID(); }

function sceneId(role) { return (role in ::scene.ids) ? ::scene.ids[role] : -1; }

function sceneFind(role) {
  if (!(role in ::scene.ids)) return null;
  return gFactory.getObjectByID(::scene.ids[role]);
}

function sceneClear() {
  ::scene.ids = {};
  ::scene.mines = {};
}

// Whether the fight is paused by a menu: "gamePause" arrives once when the
// first menu opens over the arena and once when the last one closes.
fight <- { paused = false };

// Plays a sound event that belongs to no object (menus, the player's own
// noises, music).
function playGlobal(event) { gSound.PostGlobalEvent(event, 0); }

// Hurts the player unless a recent hit still guards it; the reaction itself
// (the guard, the sound) comes with the "p1_hit" message, as for the
// robot's blows.
function hurtPlayer(amount) {
  local player = g.getPlayer1();
  if (player == null) return;
  local data = gFactory.getData(player);
  if (data == null || data.gets32("hurt_guard") > 0) return;
  data.sets32("health", data.gets32("health") - amount);
  data.sets32("hurt_guard", ::quarry.hurtGuard);
  gCore.sendTo("p1_hit", player);
}

// Leaves the arena (or wherever) for the main menu over the intro scene.
function toMainMenu() {
  gUserInterface.openBaseMenu("");
  gFactory.loadObjectLibrary();
}

// A fresh fight in a fresh arena.
function retryFight() {
  gUserInterface.openBaseMenu("");
  gFactory.switchLevel("arena");
}

// The quadrant whose launcher fired a mine, which the fight counts it under:
// the launch position the fight wrote into its Data tells.
function mineQuadrant(mine) {
  local data = gFactory.getData(mine);
  if (data == null) return 0;
  local start = data.getvec3("startPos");
  return quadrantOf(start.x, start.z);
}
