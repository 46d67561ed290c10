// A mine. The fight makes it at a launcher and writes where it starts, its
// direction and its speed ("startPos", "shootDir", "shootVel"); from its
// next update it flies, lands and rests until the player picks it up. It
// rides over the player's head while carried, flies at the robot when
// thrown, and blows up when it reaches the robot (the fight counts the hit)
// or the floor, or when the robot's fists come down on it after a blow.
// Its "state" in its Data tells the player's controls what it is doing:
// "flying", "resting", "carried", "thrown".

on.create <- function(o) {
  ::scene.mines[o.getID()] <- true;
}

// However it goes, it leaves the fight's list first.
on.destroy <- function(o) {
  local id = o.getID();
  if (id in ::scene.mines) {
    delete ::scene.mines[id];
    robot.removeMineFromList(mineQuadrant(o), id);
  }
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
  } else if (state == "carried") {
    local player = g.getPlayer1();
    if (player == null || gFactory.getData(player).gets32("input_heldObject") != o.getID()) {
      data.settext("state", "flying");  // dropped: it falls where it is
      data.setvec3("velocity", vec3(0, 0, 0));
      return;
    }
    local p = player.getPosition();
    p.y += 80.0;
    o.setPosition(p);
  }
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
  if (p.y <= q.mineRest) {
    p.y = q.mineRest;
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
  local player = g.getPlayer1();
  if (player != null) {
    local playerData = gFactory.getData(player);
    if (playerData.gets32("input_heldObject") == o.getID()) playerData.sets32("input_heldObject", 0);
  }
  local id = o.getID();
  if (id in ::scene.mines) {
    delete ::scene.mines[id];
    robot.removeMineFromList(mineQuadrant(o), id);
  }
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
