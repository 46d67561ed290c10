// A mine launcher at a corner of the arena: its barrel turns toward the
// arena from where it stands (the fight fires the mines from here).

on.create <- function(o) {
  local model = gFactory.getgfxModel(o);
  if (model == null) return;
  // The model's barrel points along -z; the back launchers look the other way.
  if (o.getPosition().z < 0) model.setDirection(0.0, 0.0, 1.0);
}
