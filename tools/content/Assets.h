#pragma once
// One generated file: its path under the assets folder and its bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct AssetFile {
  std::string path;  // relative to assets/, with '/'
  std::vector<uint8_t> bytes;
};

// The game's textures (texture/...) and its sounds and bank (sound/...).
// Each returns an empty list and sets `error` when something it needs (a
// font, the speech synthesiser) is missing.
std::vector<AssetFile> gameTextures(std::string& error);
std::vector<AssetFile> gameSounds(std::string& error);

}  // namespace content
