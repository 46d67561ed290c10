// Texture files (PNG, JPEG, DDS, told apart by their first bytes): any bytes
// are decoded; a picture that is taken must hold every level it claims, in
// the size its format gives.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/gpu/Image.h"

using namespace Thornwick::gpu;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::beginProcess("image");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  std::string error;
  if (!decodeImage(data, size, image, error)) {
    if (error.empty()) fuzzing::broken("a refusal without a reason");
    return 0;
  }
  if (image.width == 0 || image.height == 0 || image.levels == 0) fuzzing::broken("an empty picture taken");
  if (image.data.size() != size_t(image.faces()) * image.levels) fuzzing::broken("levels missing");
  for (UINT face = 0; face < image.faces(); ++face)
    for (UINT level = 0; level < image.levels; ++level)
      if (image.level(face, level).size() != levelBytes(image.format, image.width >> level, image.height >> level))
        fuzzing::broken("a level of the wrong size");
  return 0;
}
