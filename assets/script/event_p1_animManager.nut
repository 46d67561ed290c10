// The player's animations while it has its controls (the fight attaches and
// detaches this behaviour together with "event_a2_p1_input"): the engine's
// animation manager picks the clip from what the controls did this frame and
// turns the model to the direction they chose.

on.update <- function(o, args) {
  if (g.isGamePaused()) return;
  update.p1_animManager(o);
}
