// The win: the camera circles the cheering player where the fight put it.
camera.setup <- function(c) {
  print("camera: camera_a2win.nut\n");
  c.setCameraMode(1);
  ::camera.angle <- 0.0;
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  local player = g.getPlayer1();
  local p = player != null ? player.getPosition() : vec3(0, 30, 300);
  ::camera.angle += 0.006;
  local a = ::camera.angle;
  c.setPosition(vec3(p.x + 260.0 * sin(a), p.y + 110.0, p.z + 260.0 * cos(a)));
  c.setTarget(vec3(p.x, p.y + 45.0, p.z));
}
