#!/usr/bin/env bash
# The shipped game in a real window (Xvfb), played by xdotool as a person
# would, from a scratch copy of assets/: the main menu shows over the intro
# scene; Enter starts the fight (the log names the orbit camera script, then
# the close one); holding W moves the player; Escape pauses the fight (W then
# moves nothing) and Escape again resumes it; the HUD bar is drawn.
#
# The copy's player behaviour gets a probe appended (the only change to the
# content): every tenth update it prints the player's position, whether the
# game is paused and whether the player has its controls.
#
# A key is held down until the game shows or says that it took it, then
# released: the game reads keys once a frame, and a press and release
# within one frame would be lost.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool import convert openbox wmctrl

xvfb_game_copy_shipped
xvfb_game_probe_player <<'NUT'
  if (::probeFrames % 10 != 0) return;
  local p = o.getPosition();
  print("probe " + p.x + " " + p.z + " " + (g.isGamePaused() ? "paused" : "running") + " " +
        (o.hasBehavior("event_a2_p1_input") ? "controls" : "intro") + "\n");
NUT

# The game draws its 3D scene at the desktop's size, in software here: a
# small screen keeps the screenshots quick.
xvfb_game_screen=800x600x24
xvfb_game_start_display
xvfb_game_start_wm
xvfb_game_start_shipped "$game"

shot="$dir/shot.png"
# The colour at points of the window (screen units from the top-left) in one
# new screenshot, each as "r,g,b".
colours_at() {
  timeout 10 import -window "$window" "$shot" 2>/dev/null || { echo none; return; }
  local out="" point
  for point in "$@"; do
    local x=${point%,*} y=${point#*,}
    out="$out $(convert "$shot" -format "%[fx:int(255*p{$x*w,$y*h}.r)],%[fx:int(255*p{$x*w,$y*h}.g)],%[fx:int(255*p{$x*w,$y*h}.b)]" info: 2>/dev/null)"
  done
  echo $out
}
# Whether an "r,g,b" is the highlighted button's orange or the plain
# button's dark grey (the menu's own textures).
is_orange() { local IFS=,; set -- $1; [ "$1" -gt 200 ] && [ "$2" -gt 110 ] && [ "$2" -lt 190 ] && [ "$3" -lt 70 ]; }
is_dark_grey() {
  local IFS=,; set -- $1
  [ "$1" -lt 70 ] && [ "$2" -lt 70 ] && [ "$3" -lt 70 ] && [ $(( $1 - $3 )) -lt 15 ] && [ $(( $3 - $1 )) -lt 15 ]
}
# Waits for a line of the log matching the pattern.
wait_log() { xvfb_game_wait "$2 (no log line matching '$1')" xvfb_game_said "$1"; }
probes() { grep -c '^probe ' "$dir/game.log"; }
last_probe() { grep '^probe ' "$dir/game.log" | tail -n 1; }
# Whether the last probe satisfies the awk condition $1 on its fields ($2 x,
# $3 z, $4 paused or running, $5 controls or intro; "x0"/"z0" are $2 and $3).
probe_shows() {
  xvfb_game_seen="the last probe was '$(last_probe)'"
  last_probe | awk -v x0="$2" -v z0="$3" "{ exit !($1) }"
}
# Holds the key until the last probe satisfies the condition, then releases it.
hold_until() { xvfb_game_hold "$1" "$5" probe_shows "$2" "$3" "$4"; }
# Whether at least $1 probes were printed.
probes_reach() { [ "$(probes)" -ge "$1" ]; }

# The main menu over the intro scene: Start highlighted, Quit plain. The
# intro's camera script runs as its level loads, the menu's first frame
# right after.
wait_log '^camera: camera_intro.nut$' "the intro's camera script did not run behind the menu"
menu_shows() {
  local seen
  seen=$(colours_at 0.42,0.45 0.42,0.56)
  xvfb_game_seen="start, quit: $seen"
  set -- $seen
  [ $# -eq 2 ] && is_orange "$1" && is_dark_grey "$2"
}
xvfb_game_wait "the main menu's buttons did not show" menu_shows

xvfb_game_focus
xvfb_game_hold Return "Enter on Start did not bring the arena's orbit camera" \
  xvfb_game_said '^camera: camera_a2orbit.nut$'
wait_log '^camera: camera_a2close.nut$' "the fight's intro did not hand over to the close camera"
wait_log '^probe .* running controls$' "the player did not get its controls"

# Forward is toward the robot, -z.
set -- $(last_probe)
hold_until w '$4 == "running" && $3 < z0 - 30' "$2" "$3" "W was held"

# The HUD's bar in the top-left corner: the green of its fill's right part
# (the player is still well), found nowhere else up there (sky, walls).
# Waited for: the fight's letterbox covers the top of the screen for its
# first frames, and on a busy machine W may have moved the player 30 units
# in fewer frames than that.
hud_shows() {
  local seen colour r g b
  seen=$(colours_at 0.2,0.035 0.24,0.035)
  xvfb_game_seen="colours there: $seen"
  for colour in $seen; do
    IFS=, read -r r g b <<<"$colour"
    [ "$g" -gt $(( r + 20 )) ] && [ "$g" -gt $(( b + 50 )) ] && return 0
  done
  return 1
}
xvfb_game_wait "no HUD bar in the top-left corner" hud_shows

# Escape pauses: holding W then moves nothing.
hold_until Escape '$4 == "paused"' 0 0 "Escape was held to pause"
set -- $(last_probe)
paused_at="$2 $3"
count=$(probes)
xvfb_game_hold w "W was held while paused (the game stopped reporting)" probes_reach $((count + 6))
while read -r _ x z state _; do
  [ "$state" = "paused" ] || fail "the game resumed by itself while W was held"
  [ "$x $z" = "$paused_at" ] || fail "the paused player moved from $paused_at to $x $z"
done < <(grep '^probe ' "$dir/game.log" | tail -n +$(( count + 1 )))

# Escape again resumes, and W moves the player again.
hold_until Escape '$4 == "running"' 0 0 "Escape was held to resume"
set -- $(last_probe)
hold_until w '$4 == "running" && $3 < z0 - 30' "$2" "$3" "W was held after the pause"
echo "the main menu showed over the intro, Enter started the fight, W moved the player, Escape paused and resumed it, the HUD bar was drawn"
