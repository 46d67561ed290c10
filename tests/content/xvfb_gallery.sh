#!/usr/bin/env bash
# The real game in a real window (Xvfb) shows a gallery of the shipped models:
# a level of this test's own (not one of the game's) that places the arena
# as the fight has it, three robots (one on the pedestal, one each side of
# the arena), each held in the first frame of another clip (slumped, fists
# raised, sweeping), and on the platforms the player, a mine (three times
# its size), a launcher and both lasers, with a siren on a pillar. The
# screenshot must show each model's colours where the projection puts its
# parts, and the robots' poses: fists over the middle one's head, sky over
# the slumped one's, the sweeping one's arm out to its side.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool convert import identify

a="$dir/assets"
mkdir -p "$a/script" "$a/levels" "$a/objects"
for folder in mesh texture; do ln -sfn "$xvfb_game_root/assets/$folder" "$a/$folder"; done
xvfb_game_scene_level "$a" camera_gallery.nut
# The camera: from above the arena's front, looking at the robots.
eye="0 420 1500" target="0 200 -100"
read -r ex ey ez <<<"$eye"
read -r tx ty tz <<<"$target"
cat > "$a/script/camera_gallery.nut" <<NUT
camera.setup <- function(c) {
  local eye = ScriptVec3(); eye.x = $ex; eye.y = $ey; eye.z = $ez;
  local at = ScriptVec3(); at.x = $tx; at.y = $ty; at.z = $tz;
  c.setPosition(eye);
  c.setTarget(at);
  print("camera set up\n");
}
camera.update <- function(c, dt) {}
NUT
# Each robot holds the first key of its clip: the clip starts now and its
# clock stands still.
cat > "$a/script/event_gallery_pose.nut" <<'NUT'
frames <- 0;
poses <- { robot_left = "robot_off", robot_middle = "robot_smash", robot_right = "robot_sweep" };
on.create <- function(o) {
  local m = gFactory.getgfxModel(o);
  local name = o.getInstanceName();
  if (name in ::poses) {
    m.ChangeAnimNOW(::poses[name]);
    m.setAnimSpeed(0);
  }
  // The beam runs from its origin to its direction, which it is stretched to.
  if (name == "laser") m.setDirection(200, 0, 0);
}
on.update <- function(o, dt) {
  if (o.getInstanceName() == "robot_middle") { ::frames++; if (::frames <= 20) print("gallery frame " + ::frames + "\n"); }
}
NUT

# archetype NAME MODEL POSITION [extra gfxModel lines]: one archetype a model,
# placed by the level.
archetype() {
  local name=$1 model=$2 position=$3; shift 3
  {
    printf '%s\r\n{\r\n' "$name"
    printf '  behaviors|Text\r\n  {\r\n    event_gallery_pose\r\n  }\r\n'
    printf '  Transform\r\n  {}\r\n'
    # Every placed object has a body; these stand still and touch nothing.
    printf '  Body\r\n  {\r\n    u1:motionEnabled = 0\r\n    u1:collisionEnabled = 0\r\n  }\r\n'
    printf '  gfxModel\r\n  {\r\n    Text:modelfile = %s\r\n    u1:hasd = 1\r\n' "$model"
    for line in "$@"; do printf '    %s\r\n' "$line"; done
    printf '  }\r\n}\r\n'
  } > "$a/objects/$name.gof"
  printf '%s\r\n{\r\n  Text:instance=%s\r\n  vec3:position=%s\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
    "$name" "$name" "$position" >> "$a/levels/intro"
}
: > "$a/levels/intro"
lists='u1:hasmultanims = 1'
facing='vec3:startDir = 0, 0, 1'
archetype floor arenafloor_0.bin "0, 0, 0"
archetype wall arenawall_0.bin "0, 0, 0"
archetype pedestal pedestal_0.bin "0, 0, 0"
for q in bl fl fr br; do archetype "platform_$q" "a2platform$q.txt" "0, 0, 0" "$lists"; done
archetype robot_left robot.txt "-560, 0, -150" "$lists" 'u1:hase = 1' 'u1:hass = 1' "$facing"
archetype robot_middle robot.txt "0, 40, -150" "$lists" 'u1:hase = 1' 'u1:hass = 1' "$facing"
archetype robot_right robot.txt "560, 0, -150" "$lists" 'u1:hase = 1' 'u1:hass = 1' "$facing"
archetype gearbox gearbox_0.bin "0, 40, -150"
archetype miner miner.txt "-160, 0, 250" "$lists" 'u1:hase = 1' "$facing"
archetype mine mine_0.bin "-60, 42, 280" 'u1:hase = 1' 'vec3:scale = 3, 3, 3'
archetype launcher launcher_0.bin "60, 0, 260" "$facing"
archetype siren siren_0.bin "-435, 105, 550" 'u1:hase = 1'
archetype goddlaser goddlaser_0.bin "300, 0, 150" 'u1:hase = 1' 'u1:hasa = 1' 'f32:scrollSpeed = 0.5'
archetype laser laser_0.bin "160, 60, 250" 'u1:hase = 1' 'u1:hasa = 1' 'f32:scrollSpeed = 0.5'

xvfb_game_start_display
xvfb_game_start_wm
xvfb_game_start "$game"

# The frame after the level's second load draws the 3D scene; updates run
# after the frame's drawing, so by the fifth the scene has been shown.
xvfb_game_wait "the gallery did not run five frames" xvfb_game_said '^gallery frame 5$'
grep -q '^camera set up$' "$dir/game.log" || fail "the camera script was not set up"
grep -qi "not loaded\|could not\|not placed" "$dir/game.log" && fail "a model, texture or object did not load"

# The game is held still while its window is read, so that reading it does
# not compete with drawing it; the pixels are kept raw for the patches.
shot="$dir/shot.png"
kill -STOP "$pid"
timeout 60 import -window "$window" "$shot" 2>"$dir/import.log" || fail "no screenshot: $(cat "$dir/import.log")"
kill -CONT "$pid"
read -r width height < <(identify -format '%w %h\n' "$shot")
[ "${width:-0}" -gt 0 ] || fail "the screenshot has no size"
convert "$shot" -depth 8 "rgb:$dir/shot.rgb"
[ -n "${OSTREL_GALLERY_SHOT:-}" ] && cp "$shot" "$OSTREL_GALLERY_SHOT"

# Pixel (column, row) of world point (x, y, z) through the camera's look-at
# view and the projection (x by 1 / tan(0.75), y by aspect / tan(0.75)).
pixel_of() {
  awk -v x="$1" -v y="$2" -v z="$3" -v w="$width" -v h="$height" -v e="$eye" -v t="$target" 'BEGIN {
    split(e, E, " "); split(t, T, " ");
    fx = E[1] - T[1]; fy = E[2] - T[2]; fz = E[3] - T[3]; l = sqrt(fx*fx + fy*fy + fz*fz); fx /= l; fy /= l; fz /= l;
    rx = fz; ry = 0; rz = -fx; l = sqrt(rx*rx + rz*rz); rx /= l; rz /= l;         # up x back
    ux = fy*rz - fz*ry; uy = fz*rx - fx*rz; uz = fx*ry - fy*rx;                  # back x right
    dx = x - E[1]; dy = y - E[2]; dz = z - E[3];
    cx = dx*rx + dy*ry + dz*rz; cy = dx*ux + dy*uy + dz*uz; d = -(dx*fx + dy*fy + dz*fz);
    f = 1 / (sin(0.75) / cos(0.75));
    printf "%d %d\n", (f * cx / d + 1) * 0.5 * w, (1 - (w / h) * f * cy / d) * 0.5 * h }'
}
# The colours of a 5x5 patch around the point, one "r g b" a line.
patch_at() {
  local col row y
  read -r col row < <(pixel_of "$1" "$2" "$3")
  for y in $(seq $((row - 2)) $((row + 2))); do
    od -An -v -tu1 -w3 -j $(((y * width + col - 2) * 3)) -N 15 "$dir/shot.rgb"
  done
}
# The colours under the game's lights: dim, and tinted blue by the sky.
# check NAME x y z KIND: some pixel of the patch is of that kind; "clear"
# wants none of it yellow (no robot there). A failed check is said and the others still run.
failed=""
check() {
  local found
  found=$(patch_at "$2" "$3" "$4" | awk -v k="$5" '
    function max3(a, b, c) { return a > b ? (a > c ? a : c) : (b > c ? b : c) }
    function min3(a, b, c) { return a < b ? (a < c ? a : c) : (b < c ? b : c) }
    { r = $1; g = $2; b = $3; yellow = r > 45 && g > 0.45 * r && g < 0.85 * r && b < 0.6 * g }
    k == "yellow" && yellow { n++ }
    k == "clear" && !yellow { n++ }
    k == "blue" && b > r + 25 && g > r && b > 40 { n++ }
    k == "tiles" && b > r + 30 && r > g { n++ }
    k == "red" && r > 150 && g < 0.6 * r && b < 0.6 * r { n++ }
    k == "darkred" && r > 45 && g < 0.3 * r && b < 0.45 * r { n++ }
    k == "grey" && r > 25 && max3(r, g, b) - min3(r, g, b) < 30 { n++ }
    END { print n + 0 }')
  local want=1
  [ "$5" = "clear" ] && want=25
  if [ "$found" -lt "$want" ]; then
    echo "$1 at ($2, $3, $4) is not $5: $(patch_at "$2" "$3" "$4" | sort | uniq -c | sort -rn | head -3 | tr -s ' \n' ' ,')"
    failed=1
  fi
}
check "the middle robot's chest" 0 400 -150 yellow
check "the left robot's chest" -560 260 -150 yellow
check "the right robot's chest" 560 280 -150 yellow
check "the middle robot's fists, raised" -215 790 -110 yellow
check "the sky over the slumped robot" -775 790 -110 clear
check "the right robot's arm, swept out" 780 150 50 yellow
check "the right robot's arm, not before it" 270 150 50 clear
check "the gearbox" 0 55 -100 grey
check "the pedestal's front" 0 30 40 grey
check "the rim wall" 0 25 455 grey
check "a platform's tiles" -250 0 250 tiles
check "the player's overalls" -160 30 250 blue
check "the mine's band" -80 42 310 yellow
check "the launcher's dome" 60 50 260 darkred
check "the siren's glow" -435 125 550 red
check "the laser column" 300 100 150 red
check "the laser beam" 200 60 250 red
[ -z "$failed" ] || fail "the gallery does not show what it placed"
echo "every model is where the gallery put it, the robots in three poses (${width}x${height})"
