#!/usr/bin/env bash
# The real game, headless, in a working directory of its own whose
# configuration ends with "exit": the first frame runs the lines, the next
# one shuts down, and the program must end by itself with status 0.
set -u
game=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/assets/sound" && printf 'OSTBANK 1\n' > "$dir/assets/sound/Init.bnk"
# The graphics system compiles the game's shaders and loads its fonts at start-up.
root=$(cd "$(dirname "$0")/../.." && pwd)
for folder in shader font; do ln -s "$root/assets/$folder" "$dir/assets/$folder"; done
# CR LF line ends, a blank line and leading blanks, as a hand-edited file has.
printf 'bind INPUT_KB_ESC menu_back\r\n\r\n   exit\r\n' > "$dir/assets/userconfig.cfg"
cd "$dir"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1 timeout 30 "$game"
status=$?
if [ "$status" -ne 0 ]; then
  echo "quarrymoor ended with status $status (124 means it did not end within 30 seconds)"
  exit 1
fi
echo "quarrymoor ended by itself with status 0"
