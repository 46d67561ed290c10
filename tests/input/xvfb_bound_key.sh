#!/usr/bin/env bash
# A key bound by the configuration, pressed in the real game window: a
# virtual X display (Xvfb), the game on it with a configuration that binds Q
# to "exit_game", and xdotool pressing Q in the window as a player would. The
# action must travel from the key state through the binding to the game
# layer and end the game with status 0; nothing else in the run ends it.
set -u
game=$(realpath "$1")
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

dir=$(mktemp -d)
xvfb="" pid=""
cleanup() {
  for p in $pid $xvfb; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "$*"; [ -s "$dir/game.log" ] && sed 's/^/  game: /' "$dir/game.log"; exit 1; }

mkdir -p "$dir/assets"
printf 'bind INPUT_KB_Q exit_game\r\nevent startupComplete\r\n' > "$dir/assets/userconfig.cfg"

Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
export DISPLAY=:$(cat "$dir/display")

(cd "$dir" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy OSTREL_NO_MODAL_BOX=1 exec "$game") >"$dir/game.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 400); do
  window=$(xdotool search --onlyvisible --name '^Quarrymoor$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.05
done
[ -n "$window" ] || fail "no visible window titled Quarrymoor appeared within 20 seconds"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the game ended before the key was pressed"

xdotool windowfocus --sync "$window" >/dev/null 2>&1
xdotool key --window "$window" --delay 100 q >/dev/null 2>&1
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then fail "the game was still running 10 seconds after Q was pressed"; fi
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo "the bound key ended the game; status 0"
