#!/usr/bin/env bash
# A key bound by the configuration reaching a behaviour of an object that
# the first level placed, in the real game window: a virtual X display
# (Xvfb), the game on it, and xdotool pressing J as a player would.
#
# The configuration binds J to "jump", registers the hook "create" and ends
# with "event startupComplete", which makes the factory read the level list
# and load the level "arena". Its one object, made from the archetype
# "beacon" (with a Body, as every placed object has), lists the behaviour
# "event_beacon": its create hook prints a
# line (the level is in place), and its "jump" prints a line and sends
# "exit_game" through gCore. Nothing else in the run binds a key to
# "exit_game" or sends it, so the game ends with status 0 only when the key
# travelled from the window through the binding to the behaviour. The
# level script's load and unload functions print too: the level is loaded
# before the key is pressed and unloaded when the game shuts down.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool

mkdir -p "$dir/assets/script" "$dir/assets/levels" "$dir/assets/objects"
printf 'bind INPUT_KB_J jump\r\nevent create\r\nevent startupComplete\r\n' > "$dir/assets/userconfig.cfg"
# The tables every behaviour and level script fills.
printf 'on <- {};\nlevel <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'arena\r\n' > "$dir/assets/levels/_levels"
printf 'level.load <- function() { print("level arena loaded\\n"); }\nlevel.unload <- function() { print("level arena unloaded\\n"); }\n' \
  > "$dir/assets/levels/arena.nut"
printf 'beacon\r\n{\r\n  Text:instance=beacon1\r\n  vec3:position=0,1,0\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
  > "$dir/assets/levels/arena"
printf 'beacon\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_beacon\r\n  }\r\n  Data\r\n  {\r\n    s32:health=3\r\n  }\r\n  Body\r\n  {\r\n    u1:collisionEnabled=1\r\n  }\r\n}\r\n' \
  > "$dir/assets/objects/beacon.gof"
cat > "$dir/assets/script/event_beacon.nut" <<'EOF'
on.create <- function(o) { print(o.getInstanceName() + " created\n"); }
on.jump <- function(o, args) {
  print(o.getInstanceName() + " heard jump\n");
  gCore.send("exit_game");
}
EOF

# Nothing here reads the window's pixels: a small screen keeps the frames,
# which the game draws at the desktop's size, quick.
xvfb_game_screen=800x600x24
xvfb_game_start_display
xvfb_game_start "$game"

# The level is in place once the beacon's create hook and the level's load
# function have printed.
xvfb_game_wait "the first level did not load" xvfb_game_said '^level arena loaded$'
grep -q '^beacon1 created$' "$dir/game.log" || fail "the level's object did not run its create hook"
grep -q 'heard jump' "$dir/game.log" && fail "the behaviour heard jump before the key was pressed"

xvfb_game_focus
# J is held until the behaviour says it heard it.
xvfb_game_hold j "J was held for the behaviour" xvfb_game_said '^beacon1 heard jump$'
xvfb_game_expect_exit "J was pressed"
[ "$(grep -c '^beacon1 heard jump$' "$dir/game.log")" -eq 1 ] || fail "the behaviour did not hear jump exactly once"
# The game's shutdown unloads the level.
grep -q '^level arena unloaded$' "$dir/game.log" || fail "the level was not unloaded when the game ended"
echo "the bound key reached the level object's behaviour, which ended the game; status 0"
