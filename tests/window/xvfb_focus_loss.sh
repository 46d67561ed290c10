#!/usr/bin/env bash
# A key held while the game window loses the keyboard: a virtual X display
# (Xvfb), the game on it, a second window (xev) to switch to, and xdotool
# holding keys as a player would. Each row holds its key in the game until
# the game reports the press, gives the keyboard to the other window, lets
# the key go there (xev reports the release), and gives the keyboard back.
# The release belongs to the other window, so a binding on it must not fire
# for the switch, nor may any other binding of the key fire once the game
# has taken in the focus change. The control row presses and releases inside
# the game window, where the release binding must fire.
#
# A behaviour of the level's one object prints every action it hears. On
# "focus_lost" it sends itself "probe", which reaches it after every action
# of the frame that saw the focus go: an action printed after "focus
# settled" was sent once the game knew it had lost the keyboard.
set -u
game=$(realpath "$1")
source "$(dirname "$0")/../support/xvfb_game.sh"
xvfb_game_require Xvfb xdotool xev

# The key (as xdotool names it), the engine's name for it, its binding, and
# the number of actions the hold may send before the focus changes ("+" for
# at least one). Alt is polled rather than told by messages; the switch
# lets go of it as Alt+Tab would.
rows=(
  "j INPUT_KB_J -act 0"
  "k INPUT_KB_K +act +"
  "l INPUT_KB_L act 1"
  "alt INPUT_KB_ALT -act 0"
)

mkdir -p "$dir/assets/script" "$dir/assets/levels" "$dir/assets/objects"
{
  # Each key also reports that it is held, so a row knows the game saw it.
  for row in "${rows[@]}"; do
    read -r key name binding _ <<<"$row"
    printf 'bind %s %s\r\nbind %s +seen_%s\r\n' "$name" "$binding" "$name" "$key"
  done
  printf 'bind INPUT_KB_Q exit_game\r\n'
  printf 'event create\r\nevent focus_lost\r\nevent focus_gained\r\nevent probe\r\nevent startupComplete\r\n'
} > "$dir/assets/userconfig.cfg"
printf 'on <- {};\nlevel <- {};\n' > "$dir/assets/script/_SQVMSetup.nut"
printf 'arena\r\n' > "$dir/assets/levels/_levels"
printf 'level.load <- function() { print("level arena loaded\\n"); }\n' > "$dir/assets/levels/arena.nut"
printf 'watcher\r\n{\r\n  Text:instance=watcher1\r\n  vec3:position=0,1,0\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n' \
  > "$dir/assets/levels/arena"
# A level places only objects with a Body.
printf 'watcher\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_watcher\r\n  }\r\n  Body\r\n  {\r\n    u1:motionEnabled = 0\r\n  }\r\n}\r\n' \
  > "$dir/assets/objects/watcher.gof"
cat > "$dir/assets/script/event_watcher.nut" <<'EOF'
on.create <- function(o) { print("watching\n"); }
on.act <- function(o, args) { print("heard act\n"); }
on.seen_j <- function(o, args) { print("saw j\n"); }
on.seen_k <- function(o, args) { print("saw k\n"); }
on.seen_l <- function(o, args) { print("saw l\n"); }
on.seen_alt <- function(o, args) { print("saw alt\n"); }
on.focus_lost <- function(o, args) { print("focus lost\n"); gCore.send("probe"); }
on.probe <- function(o, args) { print("focus settled\n"); }
on.focus_gained <- function(o, args) { print("focus gained\n"); }
EOF

count() { grep -c "^$1\$" "$dir/game.log"; }
# Whether the game printed line $1 at least $2 times.
printed() { [ "$(count "$1")" -ge "$2" ]; }
# Waits for the game to print line $1 at least $2 times.
wait_for() { xvfb_game_wait "the game did not print \"$1\" ($3)" printed "$1" "$2"; }
focus() {
  for _ in $(seq 10); do timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1 && return 0; done
  fail "the window $1 did not take the keyboard"
}

# Nothing here reads the window's pixels: a small screen keeps the frames,
# which the game draws at the desktop's size, quick.
xvfb_game_screen=800x600x24
xvfb_game_start_display
xev -name other -geometry 200x200+0+0 -event keyboard >"$dir/xev.log" 2>&1 &
wm=$!  # the harness ends it with the game and the display
other=""
for _ in $(seq 2400); do
  other=$(timeout 5 xdotool search --onlyvisible --name '^other$' 2>/dev/null | head -n 1)
  [ -n "$other" ] && break
  kill -0 "$wm" 2>/dev/null || fail "xev ended: $(cat "$dir/xev.log")"
  sleep 0.05
done
[ -n "$other" ] || fail "the other window did not appear"

xvfb_game_start "$game"
wait_for "level arena loaded" 1 "the level did not load"
wait_for "watching" 1 "the object was not created"
# The keyboard is given to the game once it is full screen.
xvfb_game_await_full_screen
focus "$other"
focus "$window"
wait_for "focus gained" 1 "the game did not report the keyboard"

# Whether the other window saw at least $1 key releases.
released_there() { [ "$(grep -c '^KeyRelease event' "$dir/xev.log")" -ge "$1" ]; }

# After each row nothing more may come of its key: the count is read again
# before the next row presses its key, and before the control row.
releases=0 total=0 previous=""
unchanged() {
  [ -z "$previous" ] || [ "$(count "heard act")" -eq "$total" ] || fail "$previous: the binding fired after the focus change"
}
for row in "${rows[@]}"; do
  read -r key _ binding expected <<<"$row"
  what="$key bound to $binding"
  unchanged
  before=$(count "heard act")
  gained=$(count "focus gained")
  lost=$(count "focus lost")
  settled=$(count "focus settled")
  seen=$(count "saw $key")
  timeout 10 xdotool keydown "$key" >/dev/null 2>&1
  wait_for "saw $key" $((seen + 1)) "$what: the press did not arrive"
  [ "$expected" = "0" ] || wait_for "heard act" $((before + 1)) "$what: the held key sent nothing"
  focus "$other"
  wait_for "focus lost" $((lost + 1)) "$what: the focus change did not arrive"
  wait_for "focus settled" $((settled + 1)) "$what: the probe did not arrive"
  sent=$(( $(count "heard act") - before ))
  timeout 10 xdotool keyup "$key" >/dev/null 2>&1
  releases=$((releases + 1))
  xvfb_game_wait "$what: the other window saw no release" released_there "$releases"
  focus "$window"
  wait_for "focus gained" $((gained + 1)) "$what: the game did not get the keyboard back"
  if [ "$expected" = "+" ]; then
    [ "$sent" -ge 1 ] || fail "$what: the held key sent nothing before the focus change"
  else
    [ "$sent" -eq "$expected" ] || fail "$what: $sent actions where $expected belong (the switch fired the binding)"
  fi
  total=$((before + sent)) previous=$what
done

# The control row: J pressed and released inside the game window, where its
# release binding fires.
unchanged
total=$(count "heard act")
xvfb_game_hold j "control: the press did not arrive" printed "saw j" $(( $(count "saw j") + 1 ))
wait_for "heard act" $((total + 1)) "control: a release inside the window fired nothing"

# Q, held until the game ends, ends it through its binding.
xvfb_game_hold q "Q was held to end the game" xvfb_game_ended
xvfb_game_expect_exit "Q was held"
echo "no binding fired for a key let go in another window; a release in the game window fired its binding"
