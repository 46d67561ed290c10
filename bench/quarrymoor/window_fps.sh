#!/usr/bin/env bash
# Frames a second of the shipped game in a real window: the game under a
# virtual display (Xvfb) of each size asked for, full screen at that size,
# drawn by Mesa's llvmpipe with its default threads. Enter on the main menu
# starts the fight; the frames are counted by the game itself (a probe
# appended to the player's behaviour, which runs once a frame, prints every
# 60th frame with the process's clock) through the fight's intro, a
# cut-scene, and then the fight. Prints frames a second for each, and the
# machine's load as it was. Nobody plays. The game keeps at most 60 frames a
# second where the display does not pace it.
#
#   bench/quarrymoor/window_fps.sh GAME [SIZE...]   SIZE as 1280x720 (default: 1280x720 1920x1080)
set -u
game=$(realpath "$1")
shift
if [ $# -gt 1 ] || [ $# -eq 0 ]; then
  for size in "${@:-1280x720 1920x1080}"; do
    for one in $size; do bash "$0" "$game" "$one" || exit 1; done
  done
  exit 0
fi
size=$1
source "$(dirname "$0")/../../tests/support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool openbox wmctrl

xvfb_game_copy_shipped
xvfb_game_probe_player <<'NUT'
  if (::probeFrames % 60 != 0) return;
  print("fps-probe " + ::probeFrames + " " + clock() + " " + (o.hasBehavior("event_a2_p1_input") ? "fight" : "intro") + "\n");
NUT

xvfb_game_screen=${size}x24
xvfb_game_start_display
xvfb_game_start_wm
xvfb_game_start_shipped "$game"
xvfb_game_wait "the intro did not start" xvfb_game_said '^camera: camera_intro.nut$'
xvfb_game_await_full_screen
xvfb_game_focus
xvfb_game_hold Return "Enter on Start did not start the fight" xvfb_game_said '^fps-probe '

# Frames a second between the first and the last probe of a stretch, the
# first probe of each left out (the frame it ends may hold a level's load).
probes_of() { grep "^fps-probe .* $1\$" "$dir/game.log"; }
enough() { [ "$(probes_of intro | wc -l)" -ge 5 ] && [ "$(probes_of fight | wc -l)" -ge 10 ]; }
xvfb_game_seen=""
xvfb_game_wait "the game did not reach the fight" enough
rate() {
  probes_of "$1" | awk 'NR == 2 { f = $2; t = $3 } { lf = $2; lt = $3 }
    END { if (lt > t) printf "%.1f", (lf - f) / (lt - t); else printf "?" }'
}
echo "$size: $(rate intro) frames a second in the fight's intro, $(rate fight) in the fight" \
  "(LP_NUM_THREADS ${LP_NUM_THREADS:-unset}, load $(cut -d' ' -f1-3 /proc/loadavg))"
