// The miner behind the main menu, standing in the arena and facing the robot.

on.create <- function(o) {
  local model = gFactory.getgfxModel(o);
  if (model == null) return;
  model.ChangeAnimNOW("miner_idle");
  local boss = sceneFind("robot");
  if (boss == null) return;
  local p = o.getPosition(), b = boss.getPosition();
  local dx = b.x - p.x, dz = b.z - p.z;
  local length = sqrt(dx * dx + dz * dz);
  if (length == 0) return;
  // The yaw that turns the model's forward (-z) toward (dx, dz).
  local yaw = g.acos(-dz / length);
  if (dx > 0) yaw = 2 * g.pi() - yaw;
  model.YawTo(yaw);
}
