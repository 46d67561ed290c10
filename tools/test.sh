#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Any sanitizer report fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The leak check stops every thread it finds in /proc/self/task; without
# /proc (a chroot that was not given one) each test would end in its error.
if [ ! -r /proc/self/task ]; then
  echo "tools/test.sh: /proc is not mounted; the leak check needs it" >&2
  exit 1
fi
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

# intercept_tls_get_addr=0: this sanitizer runtime guesses the bounds of a
# loaded library's thread-local block from the 16 bytes before it whenever the
# block starts 16 bytes into a page; with glibc 2.36 those bytes are the
# allocator's chunk header, so the leak check at exit scans from a nonsense
# address and its tracer dies ("Tracer caught signal 11"). Where a block lands
# depends on everything allocated before it (paths, environment, threads),
# so which program dies changes from machine to machine. Without the guess no
# such block is scanned, as none is when the guess is not taken; they stay
# reachable through the thread's own block list, so every leak is still found.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
# System libraries that hold memory until exit on their own (never our code).
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1
# The timeout only ends a hang: the soak run and the damaged-code sweep take
# minutes of CPU under the sanitizers, several times that on a busy machine.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1500
