# Sourced by the tests that run the real game headless from a scratch folder
# of their own, with the game's program as their first argument. Sets $game,
# $root (the checkout) and $dir (removed at exit), and gives the folder what
# start-up needs besides the test's own files: a stand-in sound bank and the
# shipped shaders and fonts.
set -u
game=$(realpath "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/assets/sound" "$dir/assets/script" "$dir/assets/levels" "$dir/assets/objects"
printf 'OSTBANK 1\n' > "$dir/assets/sound/Init.bnk"
for folder in shader font; do ln -s "$root/assets/$folder" "$dir/assets/$folder"; done

# Runs the game in $dir, its output in $dir/game.log, and fails the test with
# the end of that log unless the game ends by itself with status 0. The
# limit only ends a game that hangs: a sanitizer build on a busy machine can
# take long to start and to shut down.
headless_game_run() {
  (cd "$dir" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1 \
    timeout 600 "$game") > "$dir/game.log" 2>&1
  local status=$?
  [ "$status" -eq 0 ] && return 0
  echo "quarrymoor ended with status $status (124: it was still running after ten minutes)"
  tail -n 40 "$dir/game.log" | sed 's/^/  game: /'
  exit 1
}
