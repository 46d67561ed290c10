#include "platform/os/Files.h"

#include <filesystem>

namespace Thornwick::os {

std::string nativePath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::ifstream openInput(std::string_view path, bool binary) {
  std::ios::openmode mode = std::ios::in;
  if (binary) mode |= std::ios::binary;
  return std::ifstream(nativePath(path), mode);
}

std::ofstream openOutput(std::string_view path, bool binary, bool append) {
  std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
  if (binary) mode |= std::ios::binary;
  return std::ofstream(nativePath(path), mode);
}

bool fileExists(std::string_view path) {
  std::error_code ec;
  return std::filesystem::exists(nativePath(path), ec);
}

}  // namespace Thornwick::os
