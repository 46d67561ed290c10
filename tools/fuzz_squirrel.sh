#!/usr/bin/env bash
# Builds one of the language's fuzz targets with clang's libFuzzer (plus ASan
# and UBSan) and runs it, one job, for a bounded time:
#   compiler  any bytes are compiled; straight-line code is run
#   vm        every script that compiles is run with the standard libraries,
#             under an instruction budget (squirrel/fuzz/VmFuzz.cpp)
# Seeds: the conformance scripts, the standard libraries' scripts, the fuzz
# seeds (squirrel/fuzz/seeds: every library function and metamethod at least
# once) and the scripts of the folders in SQUIRREL_FUZZ_SEEDS (default: the
# reference's difference scripts, when present). The corpus grows in
# build/fuzz/squirrel_<target>_corpus from run to run. A finding stops the run
# and leaves its input as build/fuzz/squirrel_<target>-{crash,leak,timeout,oom}-*;
# run the target on that file to see the report again.
# Usage: tools/fuzz_squirrel.sh [compiler|vm] [seconds]   (default: compiler 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=compiler
if [ "${1:-}" = compiler ] || [ "${1:-}" = vm ]; then
  target=$1
  shift
fi
seconds=${1:-60}
source tools/fuzz_build.sh
fuzz_build "squirrel_${target}_fuzz"

seeds="$build/squirrel_seeds"
corpus="$build/squirrel_${target}_corpus"
mkdir -p "$seeds" "$corpus"
for dir in tests/squirrel/conformance tests/sqstd/scripts squirrel/fuzz/seeds ${SQUIRREL_FUZZ_SEEDS:-$root/../shared/reference/squirrel-differences}; do
  if [ -d "$dir" ]; then
    for f in "$dir"/*.nut; do cp "$f" "$seeds/$(basename "$dir")_$(basename "$f")"; done
  fi
done

# The interpreter turns a failed allocation into the script error "out of
# memory": the allocator must answer null (allocator_may_return_null) rather
# than end the process, and the fuzz programs' own limit (squirrel/fuzz/
# MemoryCap.cpp: 32 MB at once, 512 MB live, 256 MB per input) refuses first.
# Past those, -malloc_limit_mb reports a single allocation that got through
# anyway and -rss_limit_mb a process that grew regardless.
export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=256:detect_stack_use_after_return=1:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/tests/squirrel/squirrel_${target}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=25 \
  -rss_limit_mb=2560 -malloc_limit_mb=1024 -dict=squirrel/fuzz/squirrel.dict -print_final_stats=1 \
  -artifact_prefix="$build/squirrel_${target}-" "$corpus" "$seeds"
