// The main menu, over the intro scene: start the fight or quit. Its script
// runs once for every function the menu system takes from it, so it only
// defines the table.
menu <- {
  priority = function() { return 0; },

  setup = function(ui) {
    ui.addStatic("ui/menu_backdrop.png", 0.5, 0.5, 1.0, 1.0, 1.0);
    ui.addStatic("ui/menu_title.png", 0.5, 0.2, 0.5, 0.22, 1.0);
    ui.addDynamic("ui/button_start.png", "ui/button_start_hl.png", "onStart", 0.5, 0.45, 0.2, 0.09, 1.0);
    ui.addDynamic("ui/button_quit.png", "ui/button_quit_hl.png", "onQuit", 0.5, 0.56, 0.2, 0.09, 1.0);
    ui.addStatic("ui/menu_controls.png", 0.5, 0.8, 0.32, 0.28, 1.0);
  },

  // The intro is a level, but the main menu stands on its own: not a pause
  // of the scene behind it, and no pause menu opens over it.
  open = function() { gUserInterface.UIOnly(); },

  onStart = function() {
    gUserInterface.openBaseMenu("");
    gFactory.switchLevel("arena");
  },

  onQuit = function() { gCore.send("exit_game"); }
};
