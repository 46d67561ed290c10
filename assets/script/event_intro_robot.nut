// The robot behind the main menu: idling on its pedestal, looking slowly
// from side to side over the quarry, its gearbox turning with it.

on.create <- function(o) {
  sceneAdd("robot", o);
  gFactory.getData(o).setf32("intro_clock", 0.0);
  local model = gFactory.getgfxModel(o);
  if (model != null) model.ChangeAnimNOW("robot_idle");
}

on.update <- function(o, args) {
  if (g.isGamePaused()) return;
  local data = gFactory.getData(o);
  local t = data.getf32("intro_clock") + 1.0;
  data.setf32("intro_clock", t);
  // Facing +z (yaw pi), swinging 0.45 either way over about nine seconds.
  local yaw = g.pi() + 0.45 * sin(t / 90.0);
  foreach (part in [o, sceneFind("gearbox")]) {
    if (part == null) continue;
    local model = gFactory.getgfxModel(part);
    if (model != null) model.YawTo(yaw);
  }
}
