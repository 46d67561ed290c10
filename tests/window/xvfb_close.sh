#!/usr/bin/env bash
# The real game in a real window: a virtual X display (Xvfb, 1920 x 1080)
# with a window manager (openbox). The window must appear titled
# "Quarrymoor" with a 1280 x 720 client area; the window manager's close
# request (wmctrl -c, as the close button does) must end the game with
# status 0. The configuration has no "exit", and its one level loads
# nothing, so only the close can end it.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb openbox wmctrl xdotool

mkdir -p "$dir/assets/script" "$dir/assets/levels"
printf 'event startupComplete\r\n' > "$dir/assets/userconfig.cfg"
printf 'level <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'idle\r\n' > "$dir/assets/levels/_levels"
: > "$dir/assets/levels/idle"
printf 'level.load <- function() { print("level idle loaded\\n"); }\n' > "$dir/assets/levels/idle.nut"

xvfb_game_start_display
xvfb_game_start_wm
xvfb_game_start "$game"

# The window manager may still be framing the window when it first shows,
# so its size is read until it settles (a loaded machine is slow here).
client_area() {
  xvfb_game_seen=$(timeout 5 xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')
  [ "$xvfb_game_seen" = "1280x720" ]
}
xvfb_game_wait "the client area is not 1280x720" client_area
xvfb_game_wait "the level did not load" xvfb_game_said "level idle loaded"
kill -0 "$pid" 2>/dev/null || fail "the game ended before it was closed"

# A close request sent before the window manager has taken the window is
# lost, so it is repeated, a second apart, until the game ends.
close_ends_it() {
  wmctrl -c Quarrymoor 2>/dev/null
  for _ in $(seq 20); do xvfb_game_ended && return 0; sleep 0.05; done
  return 1
}
xvfb_game_wait "the close request did not end the game" close_ends_it
xvfb_game_expect_exit "the close request"
echo "closed through the window manager; status 0"
