// The player's controls, which the fight attaches to the player between a
// phase's ready state and its next intro (and takes away for the intros,
// the death, the fall and the win). The bound actions add up this frame's
// wanted direction; the update turns and moves the player through the
// engine's "update" table. The screen looks at the robot from the front of
// the arena, so forward is -z.

function addInput(o, x, z) {
  local data = gFactory.getData(o);
  local d = data.getvec3("input_dir");
  d.x += x;
  d.z += z;
  data.setvec3("input_dir", d);
}

on.p1_forward <- function(o, args) { addInput(o, 0.0, -1.0); }
on.p1_back <- function(o, args) { addInput(o, 0.0, 1.0); }
on.p1_left <- function(o, args) { addInput(o, -1.0, 0.0); }
on.p1_right <- function(o, args) { addInput(o, 1.0, 0.0); }

// The pad's left stick: up is forward.
on.p1_stick <- function(o, args) {
  addInput(o, args.getF("lstick_x"), -args.getF("lstick_y"));
}

on.p1_sprint <- function(o, args) {
  gFactory.getData(o).setbool("input_sprint", true);
}

// Picks up the nearest resting mine within reach, or throws the one held.
on.p1_action <- function(o, args) {
  local data = gFactory.getData(o);
  local held = data.gets32("input_heldObject");
  if (held != 0) {
    local mine = gFactory.getObjectByID(held);
    data.sets32("input_heldObject", 0);
    if (mine != null) throwMine(o, mine);
    return;
  }
  local best = null, bestDistance = ::quarry.reach;
  local here = o.getPosition();
  foreach (id, known in ::scene.mines) {
    local mine = gFactory.getObjectByID(id);
    if (mine == null || gFactory.getData(mine).gettext("state") != "resting") continue;
    local distance = flatDistance(mine.getPosition(), here);
    if (distance < bestDistance) {
      best = mine;
      bestDistance = distance;
    }
  }
  if (best == null) return;
  gFactory.getData(best).settext("state", "carried");
  data.sets32("input_heldObject", best.getID());
  playGlobal("player_pickup");
}

// A thrown mine flies in an arc that comes down on the robot's chest: the
// player faces the robot while carrying, and the throw goes where it faces.
function throwMine(o, mine) {
  local boss = g.getBoss();
  local from = mine.getPosition();
  local to = boss != null ? boss.getPosition() : vec3(0, 0, 0);
  to.y += 150.0;
  local distance = flatDistance(from, to);
  local steps = distance / ::quarry.throwSpeed;
  if (steps < 8.0) steps = 8.0;
  local velocity = vec3((to.x - from.x) / steps,
                        (to.y - from.y + 0.5 * ::quarry.gravity * steps * steps) / steps,
                        (to.z - from.z) / steps);
  local mineData = gFactory.getData(mine);
  mineData.setvec3("velocity", velocity);
  mineData.settext("state", "thrown");
  local model = gFactory.getgfxModel(o);
  local data = gFactory.getData(o);
  if (model != null) model.ChangeAnimNOW(data.gettext("character") + "_catchstance");
  data.sets32("anim_priority", 12);
  playGlobal("player_throw");
}

on.update <- function(o, args) {
  if (g.isGamePaused()) return;
  local data = gFactory.getData(o);
  data.setf32("p1_sprint_speed", data.getbool("input_sprint") ? ::quarry.sprintSpeed : ::quarry.runSpeed);
  data.setbool("input_sprint", false);

  // Carrying, the player faces the robot: the run animation follows the
  // direction relative to it.
  local d = data.getvec3("input_dir");
  local boss = g.getBoss();
  if (boss != null && (d.x != 0 || d.z != 0)) {
    local p = o.getPosition(), b = boss.getPosition();
    local bx = b.x - p.x, bz = b.z - p.z;
    local length = sqrt(bx * bx + bz * bz);
    local dl = sqrt(d.x * d.x + d.z * d.z);
    if (length > 0 && dl > 0) {
      local ahead = (d.x * bx + d.z * bz) / (length * dl);
      local aside = (d.x * -bz + d.z * bx) / (length * dl);
      local mov = 0;
      if (ahead > 0.7) mov = 0;
      else if (ahead < -0.7) mov = 2;
      else mov = aside > 0 ? 3 : 1;
      data.sets32("input_mov", mov);
    }
  }
  update.a2_p1_input(o);
}
