#!/usr/bin/env bash
# The real game in a real window (Xvfb) shows a level's shape and model
# through a camera script. The scratch content folder holds a level "intro"
# whose script switches the camera to "camera_e2e.nut" (from (0, 0, 50),
# looking at the origin) and sends "LoadReady" once; its objects are a blue
# cube shape at (-10, 0, 0) and a converted cube model at (10, 0, 0) with a
# green diffuse map, both ten units wide. The model's behaviour prints its
# updates; once it has run a few frames the scene is drawn, and the
# screenshot must show blue and green where the projection puts the two
# front faces, and the dark sky between them and around.
set -u
game=$(realpath "$1")
converter=$(realpath "$2")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool convert import

a="$dir/assets"
mkdir -p "$a/script" "$a/levels" "$a/objects" "$a/mesh" "$a/texture"
xvfb_game_scene_level "$a" camera_e2e.nut
cat > "$a/script/camera_e2e.nut" <<'NUT'
camera.setup <- function(c) {
  local eye = ScriptVec3(); eye.z = 50;
  c.setPosition(eye);
  c.setTarget(ScriptVec3());
  print("camera set up\n");
}
camera.update <- function(c, dt) {}
NUT
# A level places objects with a Body, whose placement becomes the Transform's.
place() { printf '%s\r\n{\r\n  Text:instance=%s\r\n  vec3:position=%s\r\n  vec3:scale=%s\r\n  Quat:orient=1,0,0,0\r\n}\r\n' "$1" "$2" "$3" "$4"; }
{ place block block1 -10,0,0 10,10,10; place box box1 10,0,0 1,1,1; } > "$a/levels/intro"
printf 'block\r\n{\r\n  Transform\r\n  {\r\n    vec3:position = -10, 0, 0\r\n    vec3:scale = 10, 10, 10\r\n  }\r\n  Body\r\n  {\r\n    u1:motionEnabled = 0\r\n  }\r\n  gfxShape\r\n  {\r\n    Color:color = Blue\r\n  }\r\n}\r\n' \
  > "$a/objects/block.gof"
printf 'box\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_box\r\n  }\r\n  Transform\r\n  {\r\n    vec3:position = 10, 0, 0\r\n  }\r\n  Body\r\n  {\r\n    u1:motionEnabled = 0\r\n  }\r\n  gfxModel\r\n  {\r\n    Text:modelfile = box_1.bin\r\n    u1:hasd = 1\r\n    vec3:scale = 10, 10, 10\r\n  }\r\n}\r\n' \
  > "$a/objects/box.gof"
cat > "$a/script/event_box.nut" <<'NUT'
frames <- 0;
on.create <- function(o) { print("box created\n"); }
on.update <- function(o, dt) { ::frames++; if (::frames <= 40) print("box update " + ::frames + "\n"); }
NUT
"$converter" "$xvfb_game_root/tools/fbxconverter/cube.obj" "$a/mesh/box_1.bin" || fail "the converter failed"
convert -size 4x4 xc:'#00ff00' "$a/texture/box_d.png"
convert -size 4x4 xc:'#0000ff' "$a/texture/blue.jpg"
convert -size 4x4 xc:'#ff0000' "$a/texture/red.jpg"

xvfb_game_start_display
xvfb_game_start_wm
xvfb_game_start "$game"

# The frame after the level's second load draws the 3D scene; the box's
# updates run after the frame's drawing, so by its fifth the scene has been
# shown several times.
xvfb_game_wait "the level's model did not run five frames" xvfb_game_said '^box update 5$'
grep -q '^camera set up$' "$dir/game.log" || fail "the camera script was not set up"

shot="$dir/shot.png"
timeout 60 import -window "$window" "$shot" 2>"$dir/import.log" || fail "no screenshot: $(cat "$dir/import.log")"
read -r width height < <(identify -format '%w %h\n' "$shot")
[ "${width:-0}" -gt 0 ] || fail "the screenshot has no size"

# Pixel (column, row) of world point (x, y, z): the view moves by -50 along
# z; the projection scales x by 1 / tan(0.75) and y by aspect / tan(0.75).
pixel_of() {
  awk -v x="$1" -v y="$2" -v z="$3" -v w="$width" -v h="$height" 'BEGIN {
    f = 1 / (sin(0.75) / cos(0.75)); d = 50 - z;
    nx = f * x / d; ny = (w / h) * f * y / d;
    printf "%d %d\n", (nx + 1) * 0.5 * w, (1 - ny) * 0.5 * h }'
}
colour_at() {
  read -r col row < <(pixel_of "$1" "$2" "$3")
  convert "$shot" -format "%[fx:int(255*p{$col,$row}.r)] %[fx:int(255*p{$col,$row}.g)] %[fx:int(255*p{$col,$row}.b)]" info:
}
expect() {  # expect NAME x y z CHANNEL(r|g|b|dark)
  read -r r g b < <(colour_at "$2" "$3" "$4")
  case "$5" in
    b) ok=$(( b > 60 && r < 40 && g < 40 )) ;;
    g) ok=$(( g > 30 && r < 20 && b < 20 )) ;;
    dark) ok=$(( r < 20 && g < 20 && b < 20 )) ;;
  esac
  [ "$ok" -eq 1 ] || fail "$1 at ($2, $3, $4) is ($r, $g, $b) in the ${width}x${height} screenshot"
}
expect "the blue shape" -10 0 5 b
expect "the shape's corner" -13.5 4 5 b
expect "the green model" 10 0 5 g
expect "the model's corner" 13.5 -4 5 g
expect "the sky between them" 0 0 5 dark
expect "the sky left of the shape" -17 0 5 dark
expect "the sky above" 0 12 0 dark
echo "the shape and the model are where the camera script put them (${width}x${height})"
