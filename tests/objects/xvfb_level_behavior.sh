#!/usr/bin/env bash
# A key bound by the configuration reaching a behaviour of an object that
# the first level placed, in the real game window: a virtual X display
# (Xvfb), the game on it, and xdotool pressing J as a player would.
#
# The configuration binds J to "jump", registers the hook "create" and ends
# with "event startupComplete", which makes the factory read the level list
# and load the level "arena". Its one object, made from the archetype
# "beacon", lists the behaviour "event_beacon": its create hook prints a
# line (the level is in place), and its "jump" prints a line and sends
# "exit_game" through gCore. Nothing else in the run binds a key to
# "exit_game" or sends it, so the game ends with status 0 only when the key
# travelled from the window through the binding to the behaviour.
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

mkdir -p "$dir/assets/script" "$dir/assets/levels" "$dir/assets/objects"
printf 'bind INPUT_KB_J jump\r\nevent create\r\nevent startupComplete\r\n' > "$dir/assets/userconfig.cfg"
# The tables every behaviour and level script fills.
printf 'on <- {};\nlevel <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'arena\r\n' > "$dir/assets/levels/_levels"
printf 'level.load <- function() { print("level arena loaded\\n"); }\n' > "$dir/assets/levels/arena.nut"
printf 'beacon\r\n{\r\n  Text:instance=beacon1\r\n  vec3:position=0,1,0\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
  > "$dir/assets/levels/arena"
printf 'beacon\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_beacon\r\n  }\r\n  Data\r\n  {\r\n    s32:health=3\r\n  }\r\n}\r\n' \
  > "$dir/assets/objects/beacon.gof"
cat > "$dir/assets/script/event_beacon.nut" <<'EOF'
on.create <- function(o) { print(o.getInstanceName() + " created\n"); }
on.jump <- function(o, args) {
  print(o.getInstanceName() + " heard jump\n");
  gCore.send("exit_game");
}
EOF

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

# The level is in place once the beacon's create hook and the level's load
# function have printed.
for _ in $(seq 400); do
  grep -q '^level arena loaded$' "$dir/game.log" && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before the level loaded"
  sleep 0.05
done
grep -q '^beacon1 created$' "$dir/game.log" || fail "the level's object did not run its create hook"
grep -q '^level arena loaded$' "$dir/game.log" || fail "the first level did not load within 20 seconds"
grep -q 'heard jump' "$dir/game.log" && fail "the behaviour heard jump before the key was pressed"

xdotool windowfocus --sync "$window" >/dev/null 2>&1
xdotool key --window "$window" --delay 100 j >/dev/null 2>&1
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then fail "the game was still running 10 seconds after J was pressed"; fi
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ "$(grep -c '^beacon1 heard jump$' "$dir/game.log")" -eq 1 ] || fail "the behaviour did not hear jump exactly once"
echo "the bound key reached the level object's behaviour, which ended the game; status 0"
