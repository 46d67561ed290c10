#!/usr/bin/env bash
# Builds the data-file fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for a bounded time (seconds, default
# 60) from the test fixtures. A finding stops it and leaves a crash-* file
# in build/fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
seconds=${1:-60}
bash tools/setup.sh fuzz
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: needs clang and its libFuzzer (Debian packages clang and libclang-rt-dev)" >&2
  exit 1
fi
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_SANITIZE=ON -DOSTREL_FUZZ=ON -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$build" --target data_reader_fuzz
corpus="$build/data_reader_corpus"
mkdir -p "$corpus"
cp tests/objects/data/* "$corpus"/
# The reader reports bad input on stderr; -close_fd_mask=2 keeps that quiet.
"$build/tests/objects/data_reader_fuzz" -max_total_time="$seconds" -close_fd_mask=2 -max_len=4096 \
  -artifact_prefix="$build/" "$corpus"
