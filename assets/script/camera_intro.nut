// The camera behind the main menu: a slow circle high over the quarry,
// looking at the robot's pedestal. Every camera script moves by the update,
// not by the frame time: the game's clock counts frames.
camera.setup <- function(c) {
  print("camera: camera_intro.nut\n");
  c.setCameraMode(1);
  ::camera.angle <- 0.35;
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  ::camera.angle += 0.0015;
  local a = ::camera.angle;
  c.setPosition(vec3(1350.0 * sin(a), 620.0, -60.0 + 1350.0 * cos(a)));
  c.setTarget(vec3(0, 180, -80));
}
