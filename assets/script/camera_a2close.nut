// The fight's playing camera: behind and above the player at the front of
// the arena, looking past the player at the robot, and following smoothly.
// Forward on the screen is -z, toward the robot.
camera.setup <- function(c) {
  print("camera: camera_a2close.nut\n");
  c.setCameraMode(1);
  ::camera.eye <- null;
  ::camera.look <- null;
}

function closeCameraEase(from, to, k) {
  if (from == null) return to;
  return vec3(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, from.z + (to.z - from.z) * k);
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  local player = g.getPlayer1();
  if (player == null) return;
  local p = player.getPosition();
  local boss = g.getBoss();
  local b = boss != null ? boss.getPosition() : vec3(0, 40, -120);
  local eye = vec3(p.x * 0.8, p.y + 330.0, p.z + 560.0);
  local look = vec3(p.x + (b.x - p.x) * 0.3, p.y + 130.0, p.z + (b.z - p.z) * 0.3);
  ::camera.eye = closeCameraEase(::camera.eye, eye, 0.08);
  ::camera.look = closeCameraEase(::camera.look, look, 0.12);
  c.setPosition(::camera.eye);
  c.setTarget(::camera.look);
}
