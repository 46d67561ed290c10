#!/usr/bin/env bash
# Builds the compiler fuzz target with clang's libFuzzer (plus ASan and UBSan)
# and runs it for a bounded time, seeded with the conformance scripts.
# Usage: tools/fuzz_squirrel.sh [seconds]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out/corpus"
cp "$root"/tests/squirrel/conformance/*.nut "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root" \
  "$root"/squirrel/src/*.cpp "$root"/squirrel/fuzz/CompilerFuzz.cpp -o "$out/squirrel_compiler_fuzz"
"$out/squirrel_compiler_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" "$out/corpus"
