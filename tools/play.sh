#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the project
# folder (it reads everything from ./assets). With no display it runs the game
# under a virtual display for a few seconds and saves a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh

build=build/game
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
game="$root/$build/quarrymoor"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$game"
fi

echo "No display found: running the game under a virtual display (Xvfb) for a few seconds."
display=:77
Xvfb "$display" -screen 0 1920x1080x24 -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$game_pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export OSTREL_NO_MODAL_BOX=1
mkdir -p out
log="$root/out/game.log"
DISPLAY=$display "$game" >"$log" 2>&1 &
game_pid=$!
# The main menu opens with the intro scene behind it; the shot is taken a
# few seconds after the intro's camera script starts (or after 60 seconds).
for _ in $(seq 600); do
  grep -q '^camera: camera_intro.nut$' "$log" && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
sleep "${QUARRYMOOR_SECONDS:-3}"
shot="$root/out/screenshot.png"
DISPLAY=$display import -window root "$shot"
echo "Screenshot saved to $shot (the main menu over the intro scene); the game's output is in $log"
if kill -0 "$game_pid" 2>/dev/null; then
  kill "$game_pid"
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
else
  wait "$game_pid" && echo "The game ended by itself." || echo "The game ended with status $?."
fi
