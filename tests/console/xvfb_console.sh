#!/usr/bin/env bash
# The developer console in the real game window (Xvfb, 800x600), opened and
# typed into with xdotool as a developer would. The configuration is the
# shipped one's console lines (its "con_" variables and bindings, the
# backquote key among them) and the events of a one-level game whose level
# is one wide white shape filling the view, so that the console's band shows
# as a darkening of it.
#
# Held keys: the backquote opens the console, Enter runs a typed line; each is
# held until the window or a file shows that the game took it. Typed text is
# typed as such: characters reach the console as text, one message each, in
# order, however many arrive within one frame; only keys read as key states
# need to be seen down across frames.
#
# The band is dark, half-transparent and full-width across the top,
# (con_lines + 2) x the line height of the console font (from the shipped
# font's descriptor) + 5 pixels high, and holds green text: one line slot for
# each output line above the input line. The line "con_lines 10" shrinks
# it; "con_lines" alone has its usage reply shown; "con_savefile" writes
# console_dump.log in the working directory, whose whole text is checked;
# "exit" ends the game.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool import convert identify

shipped="$xvfb_game_root/assets/userconfig.cfg"
a="$dir/assets"
mkdir -p "$a/texture"
xvfb_game_scene_level "$a" camera_console.nut
grep -E '^(con_[a-z_]+ |bind [A-Z_]+ con_)' "$shipped" | tr -d '\r' | sed 's/$/\r/' >> "$a/userconfig.cfg"
grep -q '^bind INPUT_KB_TILDE con_toggle' "$a/userconfig.cfg" || fail "the shipped configuration binds no key to con_toggle"
# The console variables as the configuration sets them, and the console font's line height.
lines=$(sed -n 's/^con_lines \([0-9]*\).*/\1/p' "$shipped" | tail -n 1)
font=$(sed -n 's/^con_font \([0-9]*\).*/\1/p' "$shipped" | tail -n 1)
: "${lines:=24}" "${font:=0}"
fonts=(terminal8 terminal12 arialblack12 lucida12 comicsans24)
fnt="$xvfb_game_root/assets/font/${fonts[$font]}.fnt"
line_height=$(sed -n 's/^common .*lineHeight=\([0-9]*\).*/\1/p' "$fnt")
[ -n "$line_height" ] || fail "no line height in $fnt"
band_of() { echo $(( ($1 + 2) * line_height + 5 )); }

cat > "$a/script/camera_console.nut" <<'NUT'
camera.setup <- function(c) {
  local eye = ScriptVec3(); eye.z = 50;
  c.setPosition(eye);
  c.setTarget(ScriptVec3());
}
camera.update <- function(c, dt) {}
NUT
printf 'wall\r\n{\r\n  Text:instance=wall1\r\n  vec3:position=0,0,0\r\n  vec3:scale=400,400,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
  > "$a/levels/intro"
printf 'wall\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_wall\r\n  }\r\n  Transform\r\n  {}\r\n  Body\r\n  {\r\n    u1:motionEnabled = 0\r\n  }\r\n  gfxShape\r\n  {\r\n    Color:color = Blue\r\n  }\r\n}\r\n' \
  > "$a/objects/wall.gof"
cat > "$a/script/event_wall.nut" <<'NUT'
frames <- 0;
on.update <- function(o, dt) { ::frames++; if (::frames <= 10) print("wall update " + ::frames + "\n"); }
NUT
# The shape pass draws a blue shape with this texture: white, so the wall is
# a plain grey.
convert -size 4x4 xc:white "$a/texture/blue.jpg"
convert -size 4x4 xc:white "$a/texture/red.jpg"

xvfb_game_screen=800x600x24
xvfb_game_start_display
xvfb_game_start "$game"
# Updates run after the frame's drawing: by the wall's fifth the scene has been shown.
xvfb_game_wait "the level's wall did not run five frames" xvfb_game_said '^wall update 5$'

# A screenshot, kept raw (one byte a channel) in $1.rgb; $width and $height.
shoot() {
  timeout 60 import -window "$window" "$dir/$1.png" 2>"$dir/import.log" || fail "no screenshot: $(cat "$dir/import.log")"
  read -r width height < <(identify -format '%w %h\n' "$dir/$1.png")
  convert "$dir/$1.png" -depth 8 "rgb:$dir/$1.rgb"
}
# The "r g b" of pixel (column $2, row $3) of screenshot $1.
pixel() { od -An -v -tu1 -j $(( ($3 * width + $2) * 3 )) -N 3 "$dir/$1.rgb" | awk '{ print $1, $2, $3 }'; }
# Whether pixel ($1, $2) of the newest screenshot is the wall's own colour as
# the screenshot before the console opened has it ("same"), or that colour
# darkened by the band ("dark": every channel between a fifth and a half of
# it, neither untouched nor opaque).
looks() {
  local want=$1 x=$2 y=$3
  read -r r0 g0 b0 < <(pixel base "$x" "$y")
  read -r r g b < <(pixel now "$x" "$y")
  awk -v w="$want" -v a="$r0 $g0 $b0" -v c="$r $g $b" 'BEGIN {
    split(a, A, " "); split(c, C, " ")
    for (i = 1; i <= 3; i++) {
      if (w == "same" && (C[i] - A[i] > 8 || A[i] - C[i] > 8)) exit 1
      if (w == "dark" && (C[i] < 0.2 * A[i] || C[i] > 0.5 * A[i])) exit 1
    }
  }'
}
# The console's line slots from the top that hold green text, e.g. "9 10" for
# two lines at the bottom of an 11-slot band: a slot is one line height from
# 5 pixels down, and text is green where its green stands well over red and blue.
green_slots() {
  convert "$dir/now.png" -crop "$((width / 2))x$1+0+0" +repage -depth 8 "rgb:$dir/slots.rgb"
  od -An -v -tu1 -w3 "$dir/slots.rgb" |
    awk -v w=$((width / 2)) -v lh="$line_height" -v slots="$2" '
      { y = int((NR - 1) / w); if (y >= 5 && $2 > 80 && $2 > $1 + 40 && $2 > $3 + 40) seen[int((y - 5) / lh)] = 1 }
      END { s = ""; for (k = 0; k < slots; k++) if (k in seen) s = s (s == "" ? "" : " ") k; print s }'
}
# Whether the newest screenshot shows the band of con_lines $1 with its last
# $2 slots (the input line and the output above it) holding text: dark at
# both sides and in the middle just inside its lower edge, and the wall's own
# colour just below it.
band_shows() {
  local count=$1 filled=$2 h want="" k slots
  h=$(band_of "$count")
  shoot now
  xvfb_game_seen="no band of $count lines"
  for x in 0 $((width / 2)) $((width - 1)); do
    looks dark "$x" $((h - 2)) && looks same "$x" $((h + 1)) || return 1
  done
  for k in $(seq $((count + 1 - filled)) "$count"); do want="$want${want:+ }$k"; done
  slots=$(green_slots "$h" $((count + 1)))
  xvfb_game_seen="the band of $count lines, green text in slots '$slots' where '$want' belong"
  [ "$slots" = "$want" ]
}
# The number of green pixels below row $1 of the newest screenshot.
green_below() {
  convert "$dir/now.png" -crop "${width}x$((height - $1))+0+$1" +repage -depth 8 rgb:- |
    od -An -v -tu1 -w3 | awk '$2 > 80 && $2 > $1 + 40 && $2 > $3 + 40 { n++ } END { print n + 0 }'
}
# Whether the console is closed: no band at its top.
band_gone() {
  shoot now
  looks same 0 2 && looks same $((width - 1)) 2
}

shoot base
read -r r g b < <(pixel base $((width / 2)) 2)
[ "$r" -ge 60 ] && [ "$g" -ge 60 ] && [ "$b" -ge 60 ] || fail "the wall does not fill the window's top ($r, $g, $b): nothing to see the band on"
band_gone || fail "the top of the window changed before the console was opened"

xvfb_game_focus
# Opened: the band of the configured con_lines, only the input line in it.
xvfb_game_hold grave "the backquote was held to open the console" band_shows "$lines" 1
# Types a line into the console and holds Enter until the condition holds.
enter() {
  local text=$1
  shift
  timeout 60 xdotool type --window "$window" "$text" >/dev/null 2>&1 || fail "xdotool could not type $text"
  xvfb_game_hold Return "Enter was held on the line '$text'" "$@"
}
# The line sets the variable: the band shrinks to 10 lines, the echo above the input line.
enter "con_lines 10" band_shows 10 2
# The name alone: its echo and its usage reply.
enter "con_lines" band_shows 10 4
dumped() {
  [ -f "$dir/console_dump.log" ] && [ "$(tail -n 1 "$dir/console_dump.log")" = "con_savefile" ]
}
enter "con_savefile" dumped
expected=$(printf '%s\n' \
  "Ostrel Engine Development Console Dump" \
  "Log File: console_dump.log" \
  "Current Line: con_savefile" \
  "Newline Padding: 7" \
  "Displayed Console Lines: 10" \
  "Number of Lines in Buffer: 3" \
  "Up/Down Command Offset: 0" \
  "Left/Right Buffer Offset: 0" \
  "" \
  "*** Writing Console Buffer ***" \
  "" \
  "00000000 con_lines 10" \
  "00000001 con_lines" \
  "$(printf '00000002 USAGE: Number of lines to display in the console\tVALUE: 10\tMIN: 4\tMAX: 48')" \
  "" \
  "*** Writing Command Buffer ***" \
  "" \
  "con_lines 10" \
  "con_lines" \
  "con_savefile")
if [ "$(cat "$dir/console_dump.log")" != "$expected" ]; then
  diff <(echo "$expected") "$dir/console_dump.log" | sed 's/^/  /'
  fail "the console dump differs from what the console showed (above: < expected, > written)"
fi

# Closed and opened again: the band keeps the new height, and now holds the
# dump's report too.
xvfb_game_hold grave "the backquote was held to close the console" band_gone
xvfb_game_hold grave "the backquote was held to open the console again" band_shows 10 5
[ -n "${OSTREL_CONSOLE_SHOT:-}" ] && cp "$dir/now.png" "$OSTREL_CONSOLE_SHOT"
below=$(green_below $(( $(band_of 10) + 1 )))
[ "$below" -eq 0 ] || fail "$below green pixels below the console's band"
enter "exit" xvfb_game_ended
xvfb_game_expect_exit "exit was typed into the console"
echo "the backquote opened the console's band ($(band_of "$lines")px, then $(band_of 10)px for con_lines 10), typed lines set and read the variable, the dump holds them, exit ended the game"
