// The lasers switched on (the fight adds this behaviour to both laser
// objects and removes it again; removing it runs "detach"). The column
// starts in front of the robot and creeps after the player, burning it where
// they meet; the beam runs from the robot's visor to the column. The fight's
// phase-3 wait ends once the column has come within 300 of the player.

on.attach <- function(o) {
  if (o.getArchetype() != "a2goddLaser") return;
  local boss = g.getBoss();
  local start = boss != null ? boss.getPosition() : vec3(0, 0, 0);
  o.setPosition(vec3(start.x, 0, start.z + 180.0));
  gSound.PostEvent("laser_hum_play", o.getID(), 0);
}

on.detach <- function(o) {
  o.setPosition(vec3(0, -5000, 0));
  if (o.getArchetype() == "a2goddLaser") gSound.PostEvent("laser_hum_stop", o.getID(), 0);
}

on.update <- function(o, args) {
  if (g.isGamePaused()) return;
  if (o.getArchetype() == "a2goddLaser") {
    local player = g.getPlayer1();
    if (player == null) return;
    local p = o.getPosition(), target = player.getPosition();
    local dx = target.x - p.x, dz = target.z - p.z;
    local distance = sqrt(dx * dx + dz * dz);
    local step = ::quarry.laserSpeed;
    if (distance > step) {
      p.x += dx / distance * step;
      p.z += dz / distance * step;
    }
    p.y = 0.0;
    o.setPosition(p);
    return;
  }
  local column = sceneFind("laserA");
  if (column == null) return;
  // From the robot's visor, above its chest (the miner has a head bone too).
  local from = gFactory.getBonePos("Bone_Chest");
  from.y += 180.0;
  local to = column.getPosition();
  to.y += 120.0;
  o.setPosition(from);
  local model = gFactory.getgfxModel(o);
  if (model != null) model.setDirection(to.x - from.x, to.y - from.y, to.z - from.z);
}

// The column meets the player.
on.collide_p1_dmg <- function(o, args) {
  if (o.getArchetype() == "a2goddLaser") hurtPlayer(::quarry.laserHurt);
}
