// The menu the fight opens when it is won: fight again, leave for the main
// menu, or quit. Closing it any other way ("menu_back", "menu_pause") also
// leaves for the main menu: the fight, unpaused under it, would only send
// its end again and open this menu once more.
menu <- {
  priority = function() { return 0; },

  setup = function(ui) {
    ui.addStatic("ui/menu_backdrop.png", 0.5, 0.5, 1.0, 1.0, 1.0);
    ui.addStatic("ui/menu_win.png", 0.5, 0.25, 0.45, 0.2, 1.0);
    ui.addDynamic("ui/button_retry.png", "ui/button_retry_hl.png", "onRetry", 0.5, 0.45, 0.2, 0.09, 1.0);
    ui.addDynamic("ui/button_mainmenu.png", "ui/button_mainmenu_hl.png", "onMainMenu", 0.5, 0.56, 0.2, 0.09, 1.0);
    ui.addDynamic("ui/button_quit.png", "ui/button_quit_hl.png", "onQuit", 0.5, 0.67, 0.2, 0.09, 1.0);
  },

  open = function() { ::menu_win_chosen <- false; },

  close = function() {
    if (!::menu_win_chosen) toMainMenu();
  },

  onRetry = function() {
    ::menu_win_chosen <- true;
    retryFight();
  },
  onMainMenu = function() {
    ::menu_win_chosen <- true;
    toMainMenu();
  },
  onQuit = function() {
    ::menu_win_chosen <- true;
    gCore.send("exit_game");
  }
};
