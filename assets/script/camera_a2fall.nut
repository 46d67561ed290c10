// The fall: the camera stays above the edge the player went over and looks
// down the pit after it.
camera.setup <- function(c) {
  print("camera: camera_a2fall.nut\n");
  c.setCameraMode(1);
  local player = g.getPlayer1();
  local p = player != null ? player.getPosition() : vec3(0, 0, 300);
  ::camera.edge <- vec3(p.x, p.y + 260.0, p.z + 320.0);
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  local player = g.getPlayer1();
  if (player == null) return;
  c.setPosition(::camera.edge);
  c.setTarget(player.getPosition());
}
