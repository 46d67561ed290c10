// The arena: the player against the robot, in three phases. The objects have
// filed themselves by role in their create hooks (see _SQVMSetup.nut); this
// script wires them into the fight and tidies up after it.

level.load <- function() {
  local boss = sceneFind("robot");
  local player = sceneFind("player");
  if (boss == null || player == null) {
    print("arena: the level has no robot or no player; there is no fight\n");
    return;
  }
  // The fight finds the parts it moves through the robot's Data.
  local data = gFactory.getData(boss);
  foreach (key in ["gearbox", "siren", "a2platformbl", "a2platformfl", "a2platformfr", "a2platformbr"]) {
    if (key in ::scene.ids)
      data.sets32(key, ::scene.ids[key]);
    else
      print("arena: the level has no " + key + "; the fight goes on without it\n");
  }
  ::fight.paused = false;
  robot.create();
  // A new fight's pause store is full: the first call empties it (moving the
  // running state's start back, which only ends the zero-second wait before
  // the first intro), so that every "gamePause" afterwards stores on the way
  // in and restores on the way out.
  robot.pause();
}

level.unload <- function() {
  // The fight's list of mines outlives the arena, and a list full of mines
  // that are gone would stop every launch of the next fight: take ours out.
  foreach (id, held in ::scene.mines) {
    local mine = gFactory.getObjectByID(id);
    if (mine != null) robot.removeMineFromList(mineQuadrant(mine), id);
  }
  // With no mine left to point at, the pick-up billboard (which lives as
  // long as the program) goes out instead of hanging over the next scene.
  local player = sceneFind("player");
  if (player != null) {
    gFactory.getData(player).sets32("input_heldObject", 0);
    update.a2_pickup_indicator(player);
  }
  local boss = sceneFind("robot");
  if (boss != null) gSound.PostEvent("a2_music_stop", boss.getID(), 0);
  local column = sceneFind("laserA");
  if (column != null) gSound.PostEvent("laser_hum_stop", column.getID(), 0);
  // Rumbles the fight queued (and a pause left by a menu that went straight
  // to another level) do not follow the player out.
  gInput.vibrateReset();
  ::fight.paused = false;
  g.clearPlayer1();
  g.clearBoss();
  sceneClear();
}
