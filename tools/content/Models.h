#pragma once
// The game's models, as glTF documents for the mesh converter.
#include <string>
#include <vector>

#include "tools/content/Gltf.h"

namespace content {

struct ModelAsset {
  std::string name;     // the mesh's name: no "_"
  gltf::Document document;
  bool animated = false;  // converted to a mesh list "<name>.txt" of one file per clip
};

std::vector<ModelAsset> gameModels();

}  // namespace content
