#!/usr/bin/env bash
# Makes the game's content: installs what is missing, builds the content
# generator and the mesh converter, and rewrites the models, textures,
# sounds and sound bank under assets/ (what tools/content/README.md lists).
# Usage: tools/content/make.sh [BUILD_FOLDER]   (default build/game, the
# folder tools/play.sh builds the game in)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash tools/setup.sh

build=${1:-build/game}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target contentgen fbxconverter
"$build/tools/content/contentgen" --converter "$build/tools/fbxconverter/fbxconverter" assets
