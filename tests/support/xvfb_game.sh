# Shared steps of the end-to-end runs of the real game in a real window,
# sourced by their scripts: a scratch working directory ($dir), a virtual X
# display of its own (Xvfb), the game started in $dir on it ($pid, its
# output in $dir/game.log), and its window found by title ($window).
# Everything started here is ended, and $dir removed, when the script exits.

# Skips the run (status 77) unless every named tool is installed.
xvfb_game_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (tools/setup.sh installs it)"
      exit 77
    fi
  done
}

dir=$(mktemp -d)
xvfb_game_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
xvfb="" pid="" wm=""
xvfb_game_cleanup() {
  for p in $pid $wm $xvfb; do kill "$p" 2>/dev/null; done
  # A process that does not end on the signal within two seconds is killed,
  # so a failed run never waits for ever.
  for _ in $(seq 40); do
    alive=""
    for p in $pid $wm $xvfb; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.05
  done
  for p in $pid $wm $xvfb; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap xvfb_game_cleanup EXIT
fail() {
  echo "$*"
  [ -s "$dir/game.log" ] && sed 's/^/  game: /' "$dir/game.log"
  [ -n "$xvfb" ] && ! kill -0 "$xvfb" 2>/dev/null && tail -n 5 "$dir/xvfb.log" | sed 's/^/  Xvfb (gone): /'
  exit 1
}

# Xvfb picks a free display and writes its number; DISPLAY names it. The
# screen is 1920x1080 unless $xvfb_game_screen names another (a smaller one
# for a full 3D scene, which the game draws at the desktop's size). The
# server listens only on its abstract socket, which no other server can take
# over: a server on the file socket of a number another one also chose would
# take that number's file away, and one test's game would start on another's
# display (or on none). A number that is taken is skipped. A server that goes
# before it takes clients is started again. Without -noreset the server
# resets when its last client leaves (xdpyinfo here, each xdotool call while
# the game starts) and drops a client it accepted in that same pass: the
# game's connection, on a busy machine, which then starts without a display.
xvfb_game_start_display() {
  local deadline
  for _ in $(seq 5); do
    : > "$dir/display"
    Xvfb -displayfd 5 -screen 0 "${xvfb_game_screen:-1920x1080x24}" -nolisten tcp -nolisten unix -noreset \
      5>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb=$!
    # A server that lives on is waited for; two minutes only end one that hangs.
    deadline=$((SECONDS + 120))
    while [ ! -s "$dir/display" ] && kill -0 "$xvfb" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    if [ -s "$dir/display" ]; then
      export DISPLAY=:$(cat "$dir/display")
      until xdpyinfo >/dev/null 2>&1; do
        kill -0 "$xvfb" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.05
      done
      xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb" 2>/dev/null && return 0
    fi
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  done
  fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
}

# Starts a window manager (openbox) on the display and waits for it.
xvfb_game_start_wm() {
  local deadline
  # Started again if it gives up on the display (seen when many servers start
  # at once); one that lives on is waited for, two minutes only ending a hang.
  for _ in $(seq 5); do
    openbox --sm-disable >"$dir/wm.log" 2>&1 &
    wm=$!
    deadline=$((SECONDS + 120))
    until wmctrl -m >/dev/null 2>&1; do
      kill -0 "$wm" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || break
      sleep 0.05
    done
    wmctrl -m >/dev/null 2>&1 && return 0
    kill "$wm" 2>/dev/null
  done
  fail "the window manager did not start: $(cat "$dir/wm.log")"
}

# A scratch copy of the shipped game in $dir: what a run may change
# (levels, objects, scripts, the key bindings) copied, the rest linked.
xvfb_game_copy_shipped() {
  local shipped="$xvfb_game_root/assets" folder
  mkdir -p "$dir/assets"
  cp -rL "$shipped/levels" "$shipped/objects" "$shipped/script" "$shipped/userconfig.cfg" "$dir/assets/"
  for folder in mesh texture sound shader font; do ln -s "$shipped/$folder" "$dir/assets/$folder"; done
}

# Appends to the copied player's behaviour a probe that runs after its
# update, once a frame: the Squirrel read from stdin, with the player as o
# and the frames counted so far (this one included) in ::probeFrames.
xvfb_game_probe_player() {
  {
    printf '\nprobeFrames <- 0;\nprobeShipped <- on.update;\non.update <- function(o, args) {\n'
    printf '  probeShipped(o, args);\n  ++::probeFrames;\n'
    cat
    printf '}\n'
  } >> "$dir/assets/script/event_a2_player.nut"
}

# Starts the game (the path in $1) in $dir and waits for its visible window
# titled "Quarrymoor".
xvfb_game_start() {
  mkdir -p "$dir/assets/sound" && printf 'OSTBANK 1\n' > "$dir/assets/sound/Init.bnk"
  # The graphics system compiles the game's shaders and loads its fonts at start-up.
  for folder in shader font; do ln -sfn "$xvfb_game_root/assets/$folder" "$dir/assets/$folder"; done
  (cd "$dir" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1 exec "$1") >"$dir/game.log" 2>&1 &
  pid=$!
  xvfb_game_find_window
}

# As xvfb_game_start, for the copy of xvfb_game_copy_shipped: the game (the
# path in $1) with the shipped sound banks.
xvfb_game_start_shipped() {
  (cd "$dir" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1 exec "$1") \
    >"$dir/game.log" 2>&1 &
  pid=$!
  xvfb_game_find_window
}

# Waits for the visible window of the game started as $pid and sets $window.
xvfb_game_find_window() {
  window=""
  xvfb_game_wait "no visible window titled Quarrymoor appeared" xvfb_game_window_shows
}
xvfb_game_window_shows() {
  window=$(timeout 5 xdotool search --onlyvisible --name '^Quarrymoor$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

# Waits until the game's window covers the screen: the game goes full screen
# once its graphics are up, which maps its window anew, so keys wait for it.
xvfb_game_covers_screen() {
  local screen=${xvfb_game_screen:-1920x1080x24}
  xvfb_game_seen=$(timeout 5 xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')
  [ "$xvfb_game_seen" = "${screen%x*}" ]
}
xvfb_game_await_full_screen() { xvfb_game_wait "the game did not go full screen" xvfb_game_covers_screen; }

# Gives the game's window the keyboard focus, asking again while it does not
# take (a window that is not yet viewable refuses it, and "--sync" would then
# wait for ever without the time limit).
xvfb_game_focus() {
  for _ in $(seq 10); do
    timeout 10 xdotool windowfocus --sync "$window" >/dev/null 2>&1 && return 0
  done
  return 0
}

# Holds a key down in the game's window until the game shows or says that it
# took it, then lets it go: the game reads key states once a frame, and a key
# pressed and let go within one frame (a tap, on a busy machine) is never
# seen down. $1 is the key (as xdotool names it), $2 what was being done (said
# on failure), the rest a command run until it succeeds: a look at the log,
# at a file the game writes or at the window's pixels. The key is let go on
# every way out. The limit, $xvfb_game_patience seconds (five minutes unless
# the script sets it), only ends a run in which nothing comes of it: a busy
# machine makes a sanitizer build's frames slow.
# A condition may put what it saw into $xvfb_game_seen for the failure.
xvfb_game_hold() {
  local key=$1 what=$2
  shift 2
  xvfb_game_seen=""
  timeout 10 xdotool keydown --window "$window" "$key" >/dev/null 2>&1 || fail "$what: xdotool could not press $key"
  local deadline=$((SECONDS + ${xvfb_game_patience:-300}))
  until "$@"; do
    # An ended game is looked at once more, as in xvfb_game_wait below.
    if ! kill -0 "$pid" 2>/dev/null && "$@"; then break; fi
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      timeout 10 xdotool keyup --window "$window" "$key" >/dev/null 2>&1
      kill -0 "$pid" 2>/dev/null || fail "$what: the game ended while $key was held$(xvfb_game_saw)"
      fail "$what: nothing came of holding $key for ${xvfb_game_patience:-300} seconds$(xvfb_game_saw)"
    fi
    sleep 0.05
  done
  # The window is gone when holding the key ended the game; nothing is left to let go then.
  timeout 10 xdotool keyup --window "$window" "$key" >/dev/null 2>&1
  return 0
}

# Waits, touching nothing, until the command $2... succeeds; fails (saying
# $1) when the game ends first. The limit, as above, only ends a run that
# hangs: a sanitizer build on a busy machine can take many seconds to load a level.
xvfb_game_wait() {
  local what=$1
  shift
  local deadline=$((SECONDS + ${xvfb_game_patience:-300}))
  xvfb_game_seen=""
  until "$@"; do
    # A game that ends right after the look may still have done what was
    # waited for (a close request taken, a last line written), so it is
    # looked at once more before the end counts as a failure.
    if ! kill -0 "$pid" 2>/dev/null; then
      "$@" && break
      fail "$what: the game ended first$(xvfb_game_saw)"
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$what: not within ${xvfb_game_patience:-300} seconds$(xvfb_game_saw)"
    sleep 0.05
  done
}

xvfb_game_seen=""
xvfb_game_saw() { [ -z "$xvfb_game_seen" ] || echo " (last seen: $xvfb_game_seen)"; }

# Conditions for xvfb_game_hold and xvfb_game_wait: the game has ended; the
# game's output has a line matching the extended regular expression $1.
xvfb_game_ended() { ! kill -0 "$pid" 2>/dev/null; }
xvfb_game_said() { grep -qE -- "$1" "$dir/game.log"; }

# Waits for the game to end (after $1, said on failure) and fails unless it
# ended with status 0. The limit, as for the waits below, only ends a game
# that hangs: a sanitizer build's shut-down on a busy machine can take many seconds.
xvfb_game_expect_exit() {
  local deadline=$((SECONDS + ${xvfb_game_patience:-300}))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the game was still running ${xvfb_game_patience:-300} seconds after $1"
    sleep 0.05
  done
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

# Writes the start-up files of a one-level game under assets folder $1: a
# configuration with the create and update events, the root tables, and the
# level "intro", which switches the scene camera to script $2 and asks once
# for "LoadReady" (it reloads the level two frames on).
xvfb_game_scene_level() {
  local a=$1 camera=$2
  mkdir -p "$a/script" "$a/levels" "$a/objects"
  printf 'event create\r\nevent update\r\nevent startupComplete\r\n' > "$a/userconfig.cfg"
  printf 'on <- {};\nlevel <- {};\ncamera <- {};\n' > "$a/script/_SQVMSetup.nut"
  printf 'intro\r\n' > "$a/levels/_levels"
  cat > "$a/levels/intro.nut" <<NUT
level.load <- function() {
  gGraphics.getSceneCamera().switchScript("$camera");
  if (!("asked" in getroottable())) {
    ::asked <- true;
    gCore.send("LoadReady");
  }
}
level.unload <- function() {}
NUT
}
