// The scene behind the main menu: the quarry at rest, the robot idling on its
// pedestal and a miner looking up at it, seen from a slowly circling camera.
// The engine loads this level by name once the first scene is ready, and
// again whenever a player leaves the arena for the main menu.

level.load <- function() {
  gGraphics.getSceneCamera().switchScript("camera_intro.nut");
  gUserInterface.openBaseMenu("menu_main");
}

level.unload <- function() {
  sceneClear();
}
