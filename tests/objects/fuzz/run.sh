#!/usr/bin/env bash
# Builds the data-file fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for a bounded time (seconds, default
# 60) from the test fixtures. A finding stops it and leaves a crash-* file
# in build/fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
seconds=${1:-60}
source tools/fuzz_build.sh
fuzz_build data_reader_fuzz
corpus="$build/data_reader_corpus"
mkdir -p "$corpus"
cp tests/objects/data/* "$corpus"/
# The reader reports bad input on stderr; -close_fd_mask=2 keeps that quiet.
"$build/tests/objects/data_reader_fuzz" -max_total_time="$seconds" -close_fd_mask=2 -max_len=4096 \
  -artifact_prefix="$build/" "$corpus"
