// The fight's cinematic camera for the intro of each phase: it circles the
// robot from the front of the arena, looking up at it.
camera.setup <- function(c) {
  print("camera: camera_a2orbit.nut\n");
  c.setCameraMode(1);
  ::camera.angle <- -0.5;
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  ::camera.angle += 0.003;
  local a = ::camera.angle;
  local boss = g.getBoss();
  local centre = boss != null ? boss.getPosition() : vec3(0, 40, -120);
  c.setPosition(vec3(centre.x + 1150.0 * sin(a), 560.0, centre.z + 1150.0 * cos(a)));
  c.setTarget(vec3(centre.x, centre.y + 220.0, centre.z));
}
