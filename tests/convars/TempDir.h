#pragma once
// A scratch folder of its own for one test (CTest runs tests side by side),
// removed with everything in it when the test ends.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace Thornwick::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() /
           ("ostrel_cfg_" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes the bytes as they are into a file under the folder.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  std::filesystem::path path;
};

}  // namespace Thornwick::testing
