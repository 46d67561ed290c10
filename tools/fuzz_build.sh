# Shared by the fuzz scripts, which source it: builds fuzz target $1 with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz ($build), installing clang first. Run from the checkout's root.
fuzz_build() {
  bash tools/setup.sh fuzz
  if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "fuzz: needs clang and its libFuzzer (Debian packages clang and libclang-rt-dev)" >&2
    exit 1
  fi
  build=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTREL_SANITIZE=ON -DOSTREL_FUZZ=ON -DOSTREL_BENCH=OFF >/dev/null
  cmake --build "$build" -j "${OSTREL_JOBS:-4}" --target "$1"
}
