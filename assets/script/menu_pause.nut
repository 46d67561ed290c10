// The pause menu over the fight ("menu_pause" opens it and closes it again;
// so does "menu_back"): resume, leave for the main menu, or quit.
menu <- {
  priority = function() { return 0; },

  setup = function(ui) {
    ui.addStatic("ui/menu_backdrop.png", 0.5, 0.5, 1.0, 1.0, 1.0);
    ui.addStatic("ui/menu_paused.png", 0.5, 0.25, 0.4, 0.18, 1.0);
    ui.addDynamic("ui/button_resume.png", "ui/button_resume_hl.png", "onResume", 0.5, 0.45, 0.2, 0.09, 1.0);
    ui.addDynamic("ui/button_mainmenu.png", "ui/button_mainmenu_hl.png", "onMainMenu", 0.5, 0.56, 0.2, 0.09, 1.0);
    ui.addDynamic("ui/button_quit.png", "ui/button_quit_hl.png", "onQuit", 0.5, 0.67, 0.2, 0.09, 1.0);
  },

  onResume = function() { gUserInterface.closeThis(); },
  onMainMenu = function() { toMainMenu(); },
  onQuit = function() { gCore.send("exit_game"); }
};
