#pragma once
// What every loader's fuzz target shares: the process set up as libFuzzer
// needs it, and a scratch folder for the loaders that read files by name.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/crash/FaultHandler.h"

namespace fuzzing {

// The engine's fault handler, installed by a static initialiser, would take
// a crash first and end the process itself: libFuzzer (or the sanitizer)
// must see it to report the input. The folder made is the process's own
// (the working directory stays: libFuzzer reads its folders from there).
inline std::filesystem::path beginProcess(const char* name) {
  Thornwick::crash::removeFaultFilter();
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ostrel_fuzz_" + std::string(name) + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The folder goes with the process, however the run ends normally.
  static std::filesystem::path made = dir;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return dir;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

// A promise of the loader broken: stops the run with the input kept.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace fuzzing
