// Parts of the arena that the fight moves by id: the robot's gearbox (turned
// with it) and the siren (put on a pillar while a platform is in danger).
// Each files itself under its archetype's name; the siren's lamp turns
// while it stands on a pillar.

on.create <- function(o) {
  sceneAdd(o.getArchetype(), o);
}

on.update <- function(o, args) {
  if (o.getArchetype() != "siren" || g.isGamePaused()) return;
  if (o.getPosition().y > 10000) return;  // put away
  local model = gFactory.getgfxModel(o);
  if (model != null) model.Yaw(0.12);
}
