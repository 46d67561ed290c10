#pragma once
// A fresh working directory for one test, holding assets/userconfig.cfg with
// the given lines and the shader and font folders of the previous one
// linked in; the previous directory comes back when it goes.
//
// It also holds what the game needs to start besides: its sound bank, the
// line "event startupComplete" after the test's own (without it the game
// ends at its first frame), and a level to load (a level list naming one
// level, "start", whose load function does nothing) with the setup script
// that makes the scripts' tables.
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
    std::ofstream(dir / "assets" / "userconfig.cfg") << config << "\nevent startupComplete\n";
    std::filesystem::create_directories(dir / "assets" / "sound");
    std::ofstream(dir / "assets" / "sound" / "Init.bnk") << "OSTBANK 1\n";
    for (const char* folder : {"levels", "script"}) std::filesystem::create_directories(dir / "assets" / folder);
    std::ofstream(dir / "assets" / "script" / "_SQVMSetup.nut") << "level <- {};\non <- {};\n";
    std::ofstream(dir / "assets" / "levels" / "_levels") << "start\n";
    std::ofstream(dir / "assets" / "levels" / "start");
    std::ofstream(dir / "assets" / "levels" / "start.nut") << "level.load <- function() {};\n";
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
