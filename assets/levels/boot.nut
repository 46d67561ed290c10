// The first level listed: it holds nothing. Loading it brings in the game's
// sound bank and asks the graphics system for the first scene ("LoadReady"),
// which then sets up the menus and loads "intro" with the main menu.
level.load <- function() {
  if ("booted" in getroottable()) return;
  ::booted <- true;
  if (!gSound.LoadBank("Quarrymoor.bnk"))
    print("boot: the sound bank Quarrymoor.bnk did not load; the fight plays silent\n");
  gCore.send("LoadReady");
}
