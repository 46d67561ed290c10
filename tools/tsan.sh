#!/usr/bin/env bash
# Builds the tests of the code that runs on more than one thread (the worker
# pool and its tasks, the thread helpers, the crash-dump watcher, the sound
# output's thread) with ThreadSanitizer and runs them. Any report fails.
# Not part of tools/test.sh: it needs a build of its own, and the rest of the
# suite runs on one thread.
#   tools/tsan.sh [gtest arguments, e.g. --gtest_filter=Task*]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh

build=build/tsan
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
jobs=${OSTREL_JOBS:-$(nproc)}
targets=(core_tests os_tests audio_tests crash_tests crash_driver)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_TSAN=ON -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# halt_on_error: the first report ends the program, and the run fails.
# second_deadlock_stack: a lock-order report shows where both orders began.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1
# The test programs run from the checkout, as under CTest.
failed=0
for program in tests/core/core_tests tests/os/os_tests tests/audio/audio_tests tests/crash/crash_tests; do
  echo "== $program"
  if ! timeout 600 "$build/$program" --gtest_brief=1 "$@"; then
    echo "tools/tsan.sh: $program failed" >&2
    failed=1
  fi
done
exit $failed
