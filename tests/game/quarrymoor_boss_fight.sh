#!/usr/bin/env bash
# The real game, headless, with the tables "robot" and "update" in place: a
# level of a robot and a player (each with a Body, as every placed object
# has) whose behaviours run the fight. The player
# starts without health, so the first robot.update runs the death sequence
# (the player is put at (0, 30, 300) and the lose camera script runs), and
# "game_over", sent 2 s later, opens the menus' lose screen, whose opening
# ends the game.
source "$(dirname "$0")/../support/headless_game.sh"
printf 'event create\r\nevent update\r\nevent game_over\r\nevent startupComplete\r\n' > "$dir/assets/userconfig.cfg"
printf 'on <- {};\nlevel <- {};\ncamera <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'arena\r\n' > "$dir/assets/levels/_levels"
printf 'level.load <- function() {}\nlevel.unload <- function() {}\n' > "$dir/assets/levels/arena.nut"
for name in robot player; do
  printf '%s\r\n{\r\n  Text:instance=%s1\r\n  vec3:position=0,0,0\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
    "$name" "$name" >> "$dir/assets/levels/arena"
  cat > "$dir/assets/objects/$name.gof" <<GOF
$name
{
  behaviors|Text
  {
    event_$name
  }
  Body
  {
    u1:motionEnabled = 0
  }
  Data
  {
  }
  Transform
  {
    vec3:position = 0, 0, 0
  }
}
GOF
done
cat > "$dir/assets/script/event_robot.nut" <<'NUT'
::updates <- 0;
on.create <- function(o) { g.setBoss(o); }
on.update <- function(o, args) {
  if (updates == 0) {
    local count = function(t) { local n = 0; foreach (k, v in t) n++; return n; };
    print("tables robot " + count(robot) + " update " + count(update) + "\n");
    robot.create();
    robot.pause();
  }
  robot.update();
  if (updates == 0) {
    local p = g.getPlayer1().getPosition();
    print("player at " + p.x + "," + p.y + "," + p.z + "\n");
  }
  updates++;
}
NUT
cat > "$dir/assets/script/event_player.nut" <<'NUT'
on.create <- function(o) { g.setPlayer1(o); gFactory.getData(o).settext("character", "hero"); }
NUT
printf 'menu_lose\r\n' > "$dir/assets/script/_menus"
cat > "$dir/assets/script/menu_lose.nut" <<'NUT'
menu <- {
  priority = function() { return 1; },
  setup = function(ui) {},
  open = function() { print("menu_lose\n"); gCore.send("exit_game"); }
};
NUT
cat > "$dir/assets/script/camera_a2lose.nut" <<'NUT'
camera.setup <- function(c) { print("camera lose\n"); }
camera.update <- function(c, dt) {}
NUT
headless_game_run
cd "$dir"
expected='tables robot 6 update 5
camera lose
player at 0,30,300
menu_lose'
actual=$(grep -E '^(tables|camera|player at|menu_lose)' game.log)
if [ "$actual" != "$expected" ]; then
  echo "the fight went another way:"
  echo "$actual" | sed 's/^/  /'
  tail -n 40 game.log | sed 's/^/  game: /'
  exit 1
fi
echo "the game's robot table ran the death sequence and game_over opened the lose menu"
