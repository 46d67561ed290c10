#pragma once
// A decoded texture file as the devices take it: Direct3D's format and byte
// order (A8R8G8B8 is B, G, R, A in memory), rows top first, and every face's
// mip levels (a cube holds six faces in the order +X, -X, +Y, -Y, +Z, -Z).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/d3dx9.h"

namespace Thornwick::gpu {

struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0;
  UINT height = 0;
  UINT levels = 0;  // per face
  bool cube = false;
  D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_PNG;
  std::vector<std::vector<uint8_t>> data;  // [face * levels + level]

  UINT faces() const { return cube ? 6 : 1; }
  const std::vector<uint8_t>& level(UINT face, UINT level) const { return data[face * levels + level]; }
};

bool isCompressed(D3DFORMAT format);
// Bytes of one level of that size (4x4 blocks for the DXT formats).
size_t levelBytes(D3DFORMAT format, UINT width, UINT height);
// Levels of a full chain down to 1x1.
UINT fullChainLength(UINT width, UINT height);

// DDS files: A8R8G8B8, X8R8G8B8, R5G6B5, A8, L8, DXT1, DXT3, DXT5; 2D or a
// full cube. Anything else, or a file that is cut short, is an error.
bool readDds(const uint8_t* bytes, size_t size, Image& out, std::string& error);

// A PNG, JPG or DDS file in memory, told apart by its content. A damaged
// file is refused whole, with the reason in `error`.
bool decodeImage(const uint8_t* bytes, size_t size, Image& out, std::string& error);

// The same for a file; `error` names it.
bool loadImageFile(const std::string& path, Image& out, std::string& error);

}  // namespace Thornwick::gpu
