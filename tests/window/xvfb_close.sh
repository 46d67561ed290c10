#!/usr/bin/env bash
# The real game in a real window: a virtual X display (Xvfb, 1920 x 1080)
# with a window manager (openbox). The window must appear titled
# "Quarrymoor" with a 1280 x 720 client area; the window manager's close
# request (wmctrl -c, as the close button does) must end the game with
# status 0. The configuration has no "exit", so only the close can end it.
set -u
game=$(realpath "$1")
for tool in Xvfb openbox wmctrl xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

dir=$(mktemp -d)
xvfb="" wm="" pid=""
cleanup() {
  for p in $pid $wm $xvfb; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "$*"; [ -s "$dir/game.log" ] && sed 's/^/  game: /' "$dir/game.log"; exit 1; }

mkdir -p "$dir/assets"
: > "$dir/assets/userconfig.cfg"

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
export DISPLAY=:$(cat "$dir/display")

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start"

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
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "1280x720" ] || fail "the client area is $geometry, not 1280x720"
kill -0 "$pid" 2>/dev/null || fail "the game ended before it was closed"

wmctrl -c Quarrymoor
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then fail "the game was still running 10 seconds after the close request"; fi
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo "closed through the window manager; status 0"
