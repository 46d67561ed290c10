#!/usr/bin/env bash
# The main menu in the real game window: a virtual X display (Xvfb), the game
# on it with a content folder of its own, and xdotool holding keys as a
# player would.
#
# The configuration binds Down to "menu_next" and Enter to "menu_active" and
# ends with "event startupComplete", so the factory loads the one level,
# "title", whose load function opens "menu_main". The menu is a blue
# backdrop with two buttons, "start" over "quit": grey, or yellow (start)
# and green (quit) while selected. The test reads the window's pixels: the
# backdrop and a yellow start button first; once Down has been held, a grey
# start button and a green quit button. Holding Enter then activates quit,
# whose callback prints a line and sends "exit_game": the game ends with
# status 0 only when the key reached the menu through the binding.
#
# A key is held down until the game shows or says that it took it, then
# released: the game reads keys once a frame, and a press and release
# within one frame would be lost.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool import convert

mkdir -p "$dir/assets/script" "$dir/assets/levels" "$dir/assets/texture"
printf 'bind INPUT_KB_DOWN menu_next\r\nbind INPUT_KB_ENTER menu_active\r\nevent startupComplete\r\n' \
  > "$dir/assets/userconfig.cfg"
printf 'on <- {};\nlevel <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'title\r\n' > "$dir/assets/levels/_levels"
: > "$dir/assets/levels/title"
printf 'level.load <- function() { gUserInterface.openBaseMenu("menu_main"); }\n' > "$dir/assets/levels/title.nut"
printf 'menu_main\r\n' > "$dir/assets/script/_menus"
cat > "$dir/assets/script/menu_main.nut" <<'EOF'
menu <- {
  priority = function() { return 0; },
  setup = function(ui) {
    ui.addStatic("backdrop.png", 0.5, 0.5, 1.0, 1.0, 1.0);
    ui.addDynamic("button.png", "start_selected.png", "onStart", 0.5, 0.35, 0.3, 0.15, 1.0);
    ui.addDynamic("button.png", "quit_selected.png", "onQuit", 0.5, 0.65, 0.3, 0.15, 1.0);
  },
  gainFocus = function() { print("menu_main has the focus\n"); },
  onStart = function() { print("start activated\n"); },
  onQuit = function() {
    print("quit activated\n");
    gCore.send("exit_game");
  }
};
EOF
for texture in backdrop:blue button:gray50 start_selected:yellow quit_selected:lime; do
  convert -size 16x16 "xc:${texture#*:}" "PNG24:$dir/assets/texture/${texture%%:*}.png" \
    || fail "could not make the texture ${texture%%:*}.png"
done

# The menu is laid out in screen units: a small screen keeps frames and
# screenshots quick.
xvfb_game_screen=800x600x24
xvfb_game_start_display
xvfb_game_start_wm
xvfb_game_start "$game"

# The colour (blue, grey, yellow, green or other) at a point of the newest
# screenshot given in screen units (0 to 1 from the top-left).
shot="$dir/shot.png"
colour_at() {
  convert "$shot" -format "%[fx:int(255*p{$1*w,$2*h}.r+0.5)] %[fx:int(255*p{$1*w,$2*h}.g+0.5)] %[fx:int(255*p{$1*w,$2*h}.b+0.5)]" info: 2>/dev/null |
    awk '{ r = $1; g = $2; b = $3
      if (b > 200 && r < 60 && g < 60) print "blue"
      else if (r > 200 && g > 200 && b < 60) print "yellow"
      else if (g > 200 && r < 60 && b < 60) print "green"
      else if (r > 100 && r < 155 && g > 100 && g < 155 && b > 100 && b < 155) print "grey"
      else print "other(" r "," g "," b ")" }'
}
# Whether the three points show the wanted colours (backdrop, start button,
# quit button).
menu_shows() {
  timeout 60 import -window "$window" "$shot" 2>/dev/null || { xvfb_game_seen="no screenshot"; return 1; }
  xvfb_game_seen="backdrop, start, quit = $(colour_at 0.1 0.1) $(colour_at 0.5 0.35) $(colour_at 0.5 0.65)"
  [ "${xvfb_game_seen#*= }" = "$1" ]
}

xvfb_game_wait "the level did not open the main menu" xvfb_game_said '^menu_main has the focus$'
xvfb_game_wait "the main menu was not drawn" menu_shows "blue yellow grey"

xvfb_game_focus
xvfb_game_hold Down "Down was held to move the highlight" menu_shows "blue grey green"
grep -q 'activated' "$dir/game.log" && fail "a button was activated before Enter was pressed"

quit_ran() { xvfb_game_said '^quit activated$' || xvfb_game_ended; }
xvfb_game_hold Return "Enter was held on the quit button" quit_ran
xvfb_game_expect_exit "Enter was held on the quit button"
[ "$(grep -c '^quit activated$' "$dir/game.log")" -eq 1 ] || fail "the quit button's callback did not run exactly once"
grep -q '^start activated$' "$dir/game.log" && fail "the start button's callback ran, though it was not selected"
echo "the menu showed its sprites, Down moved the highlight, Enter ran the selected button's callback; status 0"
