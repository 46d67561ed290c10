#!/usr/bin/env bash
# A key bound by the configuration, pressed in the real game window: a
# virtual X display (Xvfb), the game on it with a configuration that binds Q
# to "exit_game", and xdotool pressing Q in the window as a player would. The
# action must travel from the key state through the binding to the game
# layer and end the game with status 0; nothing else in the run ends it.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool

mkdir -p "$dir/assets"
printf 'bind INPUT_KB_Q exit_game\r\nevent startupComplete\r\n' > "$dir/assets/userconfig.cfg"

# Nothing here reads the window's pixels: a small screen keeps the frames,
# which the game draws at the desktop's size, quick.
xvfb_game_screen=800x600x24
xvfb_game_start_display
xvfb_game_start "$game"
# The keyboard is given to the game once it is full screen.
xvfb_game_await_full_screen
xvfb_game_focus
# Q is held until the game ends: nothing else in the run ends it.
xvfb_game_hold q "Q was held to end the game" xvfb_game_ended
xvfb_game_expect_exit "Q was held"
echo "the bound key ended the game; status 0"
