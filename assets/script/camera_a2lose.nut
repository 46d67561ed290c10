// The death: the camera looks down on the fallen player and slowly rises.
camera.setup <- function(c) {
  print("camera: camera_a2lose.nut\n");
  c.setCameraMode(1);
  ::camera.rise <- 0.0;
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  local player = g.getPlayer1();
  local p = player != null ? player.getPosition() : vec3(0, 30, 300);
  if (::camera.rise < 300.0) ::camera.rise += 0.8;
  c.setPosition(vec3(p.x, p.y + 160.0 + ::camera.rise, p.z + 170.0));
  c.setTarget(vec3(p.x, p.y + 10.0, p.z));
}
