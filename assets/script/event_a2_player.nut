// The player, a miner, for the whole fight. Moving, picking up and throwing
// belong to the controls the fight hands over between its intros
// ("event_a2_p1_input" and "event_p1_animManager", attached and detached by
// the fight); this behaviour keeps what holds all the time: the health and
// tunables the fight and the player functions read, the arena's edges, the
// pick-up marker over the nearest mine, and being hit.

on.create <- function(o) {
  local data = gFactory.getData(o);
  // The same health in every fight: the health bar's maximum is the first
  // value it ever saw.
  data.sets32("health", ::quarry.playerHealth);
  data.settext("character", "miner");
  data.setf32("tweak_anim_rot", ::quarry.turnRate);
  data.setf32("p1_sprint_speed", ::quarry.runSpeed);
  data.setf32("p1_carry_speed", ::quarry.carrySpeed);
  data.sets32("input_heldObject", 0);
  data.sets32("input_mov", 0);
  data.sets32("anim_priority", 0);
  data.sets32("hurt_guard", 0);
  sceneAdd("player", o);
  g.setPlayer1(o);
}

on.update <- function(o, args) {
  // A player who fell lands on the platform that dropped before it, at the
  // pit's bottom (the fight keeps it falling, under the menus too).
  local at = o.getPosition();
  if (at.y < ::quarry.pitBottom) {
    at.y = ::quarry.pitBottom;
    o.setPosition(at);
  }
  if (g.isGamePaused()) return;
  local data = gFactory.getData(o);
  local guard = data.gets32("hurt_guard");
  if (guard > 0) data.sets32("hurt_guard", guard - 1);
  local priority = data.gets32("anim_priority");
  if (priority > 0) data.sets32("anim_priority", priority - 1);

  update.a2_boundary(o);
  update.a2_pickup_indicator(o);

  // Without its controls (a phase's intro) a player standing on the floor
  // stops running; the fight's own poses (the fall, the death, the win) put
  // it elsewhere and are left alone.
  if (!o.hasBehavior("event_p1_animManager") && data.gets32("health") > 0) {
    local y = o.getPosition().y;
    local base = data.gettext("anim_base");
    if (y > -1 && y < 1 && base != "_idle" && base != "_catchstance") {
      local model = gFactory.getgfxModel(o);
      local idle = data.gets32("input_heldObject") != 0 ? "_catchstance" : "_idle";
      if (model != null) model.ChangeAnimNOW(data.gettext("character") + idle);
      data.settext("anim_base", idle);
    }
  }
}

// The robot's body or fists reach the player: the fight decides what that
// costs in the state it is in, and answers with "p1_hit" when it hurts.
on.collide_boss_p1 <- function(o, args) {
  if (gFactory.getData(o).gets32("hurt_guard") > 0) return;
  robot.hitPlayer();
}

// Hurt (by the robot, or by the laser through hurtPlayer): a short guard
// against the same blow landing again while the bodies still touch.
on.p1_hit <- function(o, args) {
  gFactory.getData(o).sets32("hurt_guard", ::quarry.hurtGuard);
  playGlobal("player_hit");
}
