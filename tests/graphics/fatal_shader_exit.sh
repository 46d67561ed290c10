#!/usr/bin/env bash
# The real game started with one of its shaders missing, or broken by a
# syntax error, and once in a folder without "assets": each run must end in
# the fatal-error box naming the shader, with status 255 (-1), and nothing
# after the box (no abort, no sanitizer report, no assertion of the GL
# layer). The device is let go at exit wherever start-up stopped, the first
# shaders the graphics system loads included.
#
# Every run ends during start-up on its own; they run a few at a time.
# Usage: fatal_shader_exit.sh GAME SHADER_FOLDER
set -u
game=$(realpath "$1")
shaders=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1

# One folder per run: "missing NAME", "broken NAME" or "empty".
cases=("empty")
for file in "$shaders"/*.vs "$shaders"/*.ps; do
  name=$(basename "$file")
  cases+=("missing $name" "broken $name")
done
[ "${#cases[@]}" -eq 43 ] || { echo "expected 21 shaders, found $(( (${#cases[@]} - 1) / 2 ))"; exit 1; }

i=0
for c in "${cases[@]}"; do
  read -r kind name <<<"$c"
  run="$dir/$i"
  mkdir -p "$run"
  echo "$c" > "$run.case"
  if [ "$kind" != "empty" ]; then
    mkdir -p "$run/assets/shader" "$run/assets/sound"
    printf 'OSTBANK 1\n' > "$run/assets/sound/Init.bnk"
    for folder in font texture; do ln -s "$root/assets/$folder" "$run/assets/$folder"; done
    for file in "$shaders"/*; do ln -s "$file" "$run/assets/shader/$(basename "$file")"; done
    rm "$run/assets/shader/$name"
    # A line of source no shader compiler takes.
    [ "$kind" = "broken" ] && printf 'float4 main( : COLOR\n{\n' > "$run/assets/shader/$name"
  fi
  i=$((i + 1))
done

# Runs the game in one case's folder; its output and status go beside it.
# A time limit guards against a hang; the status decides.
run_one() {
  (cd "$1" && timeout 600 "$2" >"$1.out" 2>&1; echo $? > "$1.status")
}
export -f run_one
ls -d "$dir"/*/ | sed 's:/$::' | xargs -P "${OSTREL_JOBS:-4}" -I{} bash -c 'run_one "$1" "$2"' _ {} "$game"

failed=0
for ((j = 0; j < i; j++)); do
  read -r kind name < "$dir/$j.case"
  [ "$kind" = "empty" ] && name=dx9debugline.ps  # the first shader the graphics system loads
  status=$(cat "$dir/$j.status")
  out="$dir/$j.out"
  problem=""
  if [ "$status" != 255 ]; then
    problem="status $status"
  elif ! grep -q '^Full Stop Error$' "$out"; then
    problem="no fatal-error box"
  elif ! grep -q "^The shader ./assets/shader/$name could not be compiled\.$" "$out"; then
    problem="the box does not name $name"
  elif grep -Eq 'Sanitizer|runtime error|Assertion|Aborted' "$out"; then
    problem="a report after the box"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED ${kind} ${name}: $problem"
    sed 's/^/  game: /' "$out" | head -n 20
    failed=$((failed + 1))
  fi
done
echo "$((i - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
