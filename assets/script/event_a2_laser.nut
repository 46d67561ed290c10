// The two laser objects the fight makes in phase 3: the column of light
// ("a2goddLaser") and the beam that feeds it from the robot's visor
// ("a2laser"). They stand out of sight until the fight switches them on
// with "event_a2_goddEnabled", and again whenever it switches them off.

on.create <- function(o) {
  sceneAdd(o.getArchetype() == "a2goddLaser" ? "laserA" : "laserB", o);
  o.setPosition(vec3(0, -5000, 0));
}
