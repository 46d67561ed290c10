#pragma once
// A fresh working directory for one test, holding assets/userconfig.cfg with
// the given lines and the shader and font folders of the previous one
// linked in; the previous directory comes back when it goes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Thornwick::testing {

class ScopedWorkDir {
 public:
  explicit ScopedWorkDir(const std::string& config) : previous(std::filesystem::current_path()) {
    char pattern[] = "/tmp/ostrel-layers-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "assets");
    std::ofstream(dir / "assets" / "userconfig.cfg") << config;
    std::filesystem::create_directories(dir / "assets" / "sound");
    std::ofstream(dir / "assets" / "sound" / "Init.bnk") << "OSTBANK 1\n";  // the game needs its sound bank
    // The graphics system compiles its shaders and loads its fonts at start-up.
    for (const char* folder : {"shader", "font"})
      if (std::filesystem::exists(previous / "assets" / folder))
        std::filesystem::create_directory_symlink(previous / "assets" / folder, dir / "assets" / folder);
    std::filesystem::current_path(dir);
  }
  ~ScopedWorkDir() {
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

 private:
  std::filesystem::path previous;
  std::filesystem::path dir;
};

}  // namespace Thornwick::testing
