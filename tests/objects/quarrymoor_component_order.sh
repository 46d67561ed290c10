#!/usr/bin/env bash
# The real game, headless, places an object with one component of every
# kind, its nodes in a scrambled order, and its behaviour prints each
# "addComponent" hook. The hooks follow the component type ids, which the
# factory's start-up hands out in the order Transform, Body, gfxModel,
# gfxShape, Data, Speaker, whatever the other systems did before it. The
# behaviour's "attach" hook ends the game. The level's script makes the
# object (a script's "createObject" runs every start-up hook; placing an
# object in a level runs "create" and "attach" only).
source "$(dirname "$0")/../support/headless_game.sh"
printf 'event addComponent\r\nevent attach\r\nevent startupComplete\r\n' > "$dir/assets/userconfig.cfg"
printf 'on <- {};\nlevel <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'arena\r\n' > "$dir/assets/levels/_levels"
printf 'level.load <- function() { gFactory.createObject("probe"); }\nlevel.unload <- function() {}\n' \
  > "$dir/assets/levels/arena.nut"
printf 'marker\r\n{\r\n  Data\r\n  {\r\n  }\r\n}\r\n' > "$dir/assets/objects/marker.gof"
printf 'marker\r\n{\r\n  Text:instance=marker1\r\n  vec3:position=0,0,0\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
  > "$dir/assets/levels/arena"
cat > "$dir/assets/objects/probe.gof" <<'GOF'
probe
{
  behaviors|Text
  {
    event_probe
  }
  Speaker
  {
    vec3:direction = 0, 0, 1
  }
  Data
  {
    s32:health = 1
  }
  gfxShape
  {
    ShapeType:type = ShapeCube
  }
  Body
  {
    f32:mass = 1
  }
  gfxModel
  {
    Text:modelfile = none_1.bin
  }
  Transform
  {
    vec3:position = 0, 0, 0
  }
}
GOF
cat > "$dir/assets/script/event_probe.nut" <<'NUT'
on.addComponent <- function(o, type) { print("addComponent " + type + "\n"); }
on.attach <- function(o) { print("attach\n"); gCore.send("exit_game"); }
NUT
headless_game_run
cd "$dir"
expected='addComponent Transform
addComponent Body
addComponent ModelComponent
addComponent ShapeComponent
addComponent Data
addComponent Speaker
attach'
actual=$(grep -E '^(addComponent|attach)' game.log)
if [ "$actual" != "$expected" ]; then
  echo "the hooks ran in another order:"
  echo "$actual" | sed 's/^/  /'
  sed 's/^/  game: /' game.log
  exit 1
fi
echo "the six component kinds' hooks ran in type id order: Transform, Body, gfxModel, gfxShape, Data, Speaker"
