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

xvfb_game_start_display
xvfb_game_start "$game"
# The game starts in full screen once its graphics are up; keys wait for that.
for _ in $(seq 400); do
  xdotool getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 1920x1080' && break
  sleep 0.05
done
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the game ended before the key was pressed"

xvfb_game_focus
# Held until the game ends: the game reads keys once a frame, and a press and
# release within one frame (a tap on a busy machine) would be lost.
timeout 10 xdotool keydown --window "$window" q >/dev/null 2>&1
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
timeout 10 xdotool keyup --window "$window" q >/dev/null 2>&1
xvfb_game_expect_exit "Q was held"
echo "the bound key ended the game; status 0"
