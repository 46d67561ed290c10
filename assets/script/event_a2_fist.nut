// An invisible block riding on one of the robot's hands ("fist_L" on
// Bone_Hand_L, "fist_R" on Bone_Hand_R): where it meets the player the robot
// has struck (the player's behaviour tells the fight), and while the robot's
// "handsBlowMines" is set the mines it touches blow up (the mine's
// behaviour sees to that). It goes when the robot goes.

on.create <- function(o) {
  local name = o.getInstanceName();
  local side = name.slice(name.len() - 1);
  gFactory.attachObjectToBone(o, "Bone_Hand_" + side, true);
  sceneAdd(name, o);
}
