// A mine. The fight makes it at a launcher and writes where it starts, its
// direction and its speed ("startPos", "shootDir", "shootVel"); from its
// next update it flies, lands and rests until the player picks it up. It
// rides over the player's head while carried, flies at the robot when
// thrown, and blows up when it reaches the robot (the fight counts the hit)
// or the floor, or when the robot's fists come down on it after a blow.
// Its "state" in its Data tells the player's controls what it is doing:
// "flying", "resting", "carried", "thrown".
//
// It rests on the platform of its quadrant and moves with it: shaken, or
// dropped down the pit, where it is gone for good. A mine that comes down
// where a platform has dropped falls on down the pit too, so no mine is left
// where the player cannot reach it, and every mine that goes leaves the
// fight's list at once (a full list stops every launch). A carried mine is
// dropped when the player loses its controls (a phase's intro, the fall, the
// death, the win).

on.create <- function(o) {
  ::scene.mines[o.getID()] <- true;
}

// However it goes, it leaves the fight's list first.
on.destroy <- function(o) { forgetMine(o); }

// Off the scene's and the fight's lists, and out of the player's hands.
function forgetMine(o) {
  local id = o.getID();
  local player = g.getPlayer1();
  if (player != null) {
    local playerData = gFactory.getData(player);
    if (playerData.gets32("input_heldObject") == id) playerData.sets32("input_heldObject", 0);
  }
  if (id in ::scene.mines) {
    delete ::scene.mines[id];
    robot.removeMineFromList(mineQuadrant(o), id);
  }
}

// The height of the floor under a point: the top of its quadrant's platform,
// 0 while it is up, lower while it drops or hangs down the pit.
function floorUnder(p) {
  return gFactory.getBonePos("Bone_Platform_" + ["bl", "fl", "fr", "br"][quadrantOf(p.x, p.z)]).y;
}

on.update <- function(o, args) {
  if (g.isGamePaused()) return;
  local data = gFactory.getData(o);
  local state = data.gettext("state");
  if (state == "") {
    // Launched: the fight has written the shot by now.
    if (!data.exists("startPos", "vec3")) return;
    local velocity = data.getvec3("shootDir").mulF(data.getf32("shootVel"));
    data.setvec3("velocity", velocity);
    data.settext("state", "flying");
    o.setPosition(data.getvec3("startPos"));
    gSound.PostEvent("mine_launch", o.getID(), 0);
  } else if (state == "flying" || state == "thrown") {
    flyMine(o, data, state);
  } else if (state == "resting") {
    restMine(o);
  } else if (state == "carried") {
    local player = g.getPlayer1();
    local playerData = player != null ? gFactory.getData(player) : null;
    local held = playerData != null && playerData.gets32("input_heldObject") == o.getID();
    if (!held || !player.hasBehavior("event_a2_p1_input")) {
      // Dropped: it falls where it is.
      if (held) playerData.sets32("input_heldObject", 0);
      data.settext("state", "flying");
      data.setvec3("velocity", vec3(0, 0, 0));
      return;
    }
    local p = player.getPosition();
    p.y += 80.0;
    o.setPosition(p);
  }
}

// On its platform, up or going down with it.
function restMine(o) {
  local p = o.getPosition();
  p.y = floorUnder(p) + ::quarry.mineRest;
  o.setPosition(p);
  if (p.y < ::quarry.pitDepth) sinkMine(o);
}

// Gone down the pit, out of everyone's reach.
function sinkMine(o) {
  local data = gFactory.getData(o);
  if (data.gettext("state") == "gone") return;
  data.settext("state", "gone");
  forgetMine(o);
  o.destroy();
}

function flyMine(o, data, state) {
  local v = data.getvec3("velocity");
  local p = o.getPosition();
  p.x += v.x;
  p.y += v.y;
  p.z += v.z;
  v.y -= ::quarry.gravity;
  // The rim walls and the pedestal stop it; it drops from there.
  local q = ::quarry;
  if (p.x < q.minX || p.x > q.maxX || p.z < q.minZ || p.z > q.maxZ) {
    p.x = p.x < q.minX ? q.minX : (p.x > q.maxX ? q.maxX : p.x);
    p.z = p.z < q.minZ ? q.minZ : (p.z > q.maxZ ? q.maxZ : p.z);
    v.x = 0.0;
    v.z = 0.0;
  }
  if (p.z < q.blockZ && p.x > q.blockMinX && p.x < q.blockMaxX && p.y < 60.0) {
    p.x = p.x < -7.5 ? q.blockMinX : q.blockMaxX;
    v.x = 0.0;
    v.z = 0.0;
  }
  local model = gFactory.getgfxModel(o);
  if (model != null) model.Yaw(0.15);
  // Where the platform has dropped it falls on, down the pit.
  local rest = floorUnder(p) + q.mineRest;
  if (rest < q.pitDepth) {
    o.setPosition(p);
    data.setvec3("velocity", v);
    if (p.y < q.pitDepth) sinkMine(o);
    return;
  }
  if (p.y <= rest) {
    p.y = rest;
    o.setPosition(p);
    if (state == "thrown") {
      blowMine(o);
      return;
    }
    data.settext("state", "resting");
    gSound.PostEvent("mine_land", o.getID(), 0);
    return;
  }
  o.setPosition(p);
  data.setvec3("velocity", v);
}

function blowMine(o) {
  local data = gFactory.getData(o);
  if (data.gettext("state") == "gone") return;
  data.settext("state", "gone");
  gGraphics.explosion(o.getPosition());
  gSound.PostEvent("mine_explode", o.getID(), 0);
  forgetMine(o);
  o.destroy();
}

// The robot (its body or a fist) meets the mine.
on.collide_boss_dmg <- function(o, args) {
  local state = gFactory.getData(o).gettext("state");
  if (state == "thrown") {
    robot.hit();
    blowMine(o);
    return;
  }
  local boss = g.getBoss();
  if (state == "resting" && boss != null && gFactory.getData(boss).getbool("handsBlowMines")) blowMine(o);
}
