// The robot of the arena. The fight itself runs in the engine ("robot"
// table); this behaviour names the robot to it, drives it once a frame and
// passes the menus' pauses on to it and to the pad's rumble.

on.create <- function(o) {
  sceneAdd("robot", o);
  g.setBoss(o);
}

on.update <- function(o, args) {
  robot.update();
}

// Arrives when the first menu opens over the arena and when the last one
// closes; the fight's pause call toggles, and so do the rumbles.
on.gamePause <- function(o, args) {
  robot.pause();
  if (::fight.paused)
    gInput.vibrateUnpause();
  else
    gInput.vibratePause();
  ::fight.paused = !::fight.paused;
}

// Two seconds after a blow the fists stop blowing up the mines they touch.
on.robot_fistMineToggle <- function(o, args) {
  gFactory.getData(o).setbool("handsBlowMines", false);
}
