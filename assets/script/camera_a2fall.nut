// The fall: the camera goes down the pit with the player, above it and a
// little toward the middle of its quadrant, looking down at it. The
// player's platform dropped faster than the player falls, so the column
// over its quadrant is open: an eye inside it sees the player all the way
// down, and no other platform's edge can come between.
camera.setup <- function(c) {
  print("camera: camera_a2fall.nut\n");
  c.setCameraMode(1);
  // Placed at once: the frame after the switch already shows the fall.
  fallCameraPlace(c);
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  fallCameraPlace(c);
}

function fallCameraPlace(c) {
  local player = g.getPlayer1();
  if (player == null) return;
  local p = player.getPosition();
  // The middle of the player's quadrant (see quadrantOf): the platforms lie
  // between x -490 and 490 and z -505 and 450, 10 apart.
  local q = quadrantOf(p.x, p.z);
  local mx = q < 2 ? -247.5 : 247.5;
  local mz = (q == 0 || q == 3) ? -255.0 : 227.5;
  // Toward the middle, and toward the front of the arena, so that the
  // screen's up stays toward the robot as in the fight.
  c.setPosition(vec3(p.x + (mx - p.x) * 0.3, p.y + 300.0, p.z + (mz - p.z) * 0.3 + 40.0));
  c.setTarget(vec3(p.x, p.y + 30.0, p.z));
}
