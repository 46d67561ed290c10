#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Any sanitizer report fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh

build=build/test
# Cache compiles by paths relative to the checkout, so clones in other folders share them.
export CCACHE_BASEDIR="$root"
# Debug builds would otherwise hash the build folder too, and no other clone
# could use the cache (only debug paths differ then).
export CCACHE_NOHASHDIR=true
# OSTREL_JOBS lowers the build and test parallelism on a shared machine.
jobs=${OSTREL_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
# System libraries that hold memory until exit on their own (never our code).
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
