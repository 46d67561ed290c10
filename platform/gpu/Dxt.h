#pragma once
// Block-compressed texels (DXT1, DXT3, DXT5) decoded into A8R8G8B8 (B, G,
// R, A in memory, rows top first), for a GL that cannot sample them or
// samples them slowly (a software renderer decodes a block for every
// texel it reads). The colours follow Direct3D's rules: 5:6:5 end points
// widened by repeating their top bits, the two between them at a third and
// two thirds (rounded), and in a DXT1 block whose first end point is not
// the greater the third colour halfway and the fourth transparent black.
#include <cstdint>
#include <vector>

#include "platform/gpu/d3d9.h"

namespace Thornwick::gpu {

// One level of `width` x `height` texels; false for another format or too
// few bytes.
bool decodeDxt(D3DFORMAT format, UINT width, UINT height, const std::vector<uint8_t>& blocks,
               std::vector<uint8_t>& argb);

}  // namespace Thornwick::gpu
