#!/usr/bin/env bash
# Builds one of the loaders' fuzz targets with clang's libFuzzer (plus ASan
# and UBSan) and runs it, one job, for a bounded time:
#   mesh    mesh files (.bin), animated for a few frames when they have bones
#   font    bitmap font descriptors (.fnt), with text laid out in them
#   image   textures: PNG, JPEG, DDS
#   bank    sound banks, loaded, posted, switched and unloaded
#   ogg     Ogg Vorbis media, probed and decoded
#   config  the configuration file, read and its lines run
#   data    text data files (archetypes, levels), read and written back
# The sources are in tests/fuzz (data: tests/objects/fuzz); the seeds are the
# shipped assets of the target's kind. The corpus grows in
# build/fuzz/<target>_corpus from run to run. A finding stops the run and
# leaves its input as build/fuzz/<target>-{crash,leak,timeout,oom}-*; run
# the target on that file to see the report again.
# Usage: tools/fuzz.sh TARGET [seconds]   (default: 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=${1:?usage: tools/fuzz.sh mesh|font|image|bank|ogg|config|data [seconds]}
seconds=${2:-60}
case "$target" in
  mesh) seeds=(assets/mesh/*.bin) ;;
  font) seeds=(assets/font/*.fnt) ;;
  image) seeds=(assets/texture/*.png assets/texture/*.jpg assets/texture/*.dds assets/font/*.dds) ;;
  bank) seeds=(assets/sound/*.bnk) ;;
  ogg) seeds=(assets/sound/*.ogg) ;;
  config) seeds=(assets/userconfig.cfg) ;;
  data) seeds=(tests/objects/data/*) ;;
  *) echo "tools/fuzz.sh: no fuzz target '$target'" >&2; exit 2 ;;
esac
program=${target}_fuzz
[ "$target" = data ] && program=data_reader_fuzz
source tools/fuzz_build.sh
fuzz_build "$program"

# Absolute paths: a target may change folders, libFuzzer reads these later.
out="$root/$build"
mkdir -p "$out/${target}_seeds" "$out/${target}_corpus"
cp "${seeds[@]}" "$out/${target}_seeds/"
dict=()
[ -f "tests/fuzz/$target.dict" ] && dict=(-dict="$root/tests/fuzz/$target.dict")
export ASAN_OPTIONS="allocator_may_return_null=0:detect_stack_use_after_return=1:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export OSTREL_NO_MODAL_BOX=1
# The loaders name each damaged file on stderr; -close_fd_mask=2 keeps that
# quiet (libFuzzer's and the sanitizers' reports still come through).
"$(find "$out/tests" -name "$program" -type f | head -n 1)" -max_total_time="$seconds" -timeout=25 \
  -rss_limit_mb=2560 -malloc_limit_mb=1536 -close_fd_mask=2 -print_final_stats=1 "${dict[@]}" \
  -artifact_prefix="$out/$target-" "$out/${target}_corpus" "$out/${target}_seeds"
