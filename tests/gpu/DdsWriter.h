#pragma once
// Builds DDS files for the tests, byte by byte, so each fixture shows exactly
// what it holds: a header for the format and size, then every face's levels.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace gputest {

enum class DdsKind { A8R8G8B8, X8R8G8B8, R5G6B5, L8, A8, DXT1, DXT3, DXT5 };

struct DdsFile {
  DdsKind kind = DdsKind::A8R8G8B8;
  uint32_t width = 1, height = 1, mips = 1;
  bool cube = false;
  uint32_t cubeFaces = 0xFC00;  // all six
  std::vector<uint8_t> payload = {};  // faces one after another, each with its levels

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007 | (mips > 1 ? 0x20000u : 0u));
    put(12, height);
    put(16, width);
    put(28, mips);
    put(76, 32);
    switch (kind) {
      case DdsKind::A8R8G8B8:
      case DdsKind::X8R8G8B8:
        put(80, 0x40 | (kind == DdsKind::A8R8G8B8 ? 0x1u : 0u));
        put(88, 32);
        put(92, 0xFF0000);
        put(96, 0xFF00);
        put(100, 0xFF);
        put(104, kind == DdsKind::A8R8G8B8 ? 0xFF000000u : 0u);
        break;
      case DdsKind::R5G6B5:
        put(80, 0x40);
        put(88, 16);
        put(92, 0xF800);
        put(96, 0x07E0);
        put(100, 0x001F);
        break;
      case DdsKind::L8:
        put(80, 0x20000);
        put(88, 8);
        put(92, 0xFF);
        break;
      case DdsKind::A8:
        put(80, 0x2);
        put(88, 8);
        put(104, 0xFF);
        break;
      default:
        put(80, 0x4);
        std::memcpy(&out[84], kind == DdsKind::DXT1 ? "DXT1" : kind == DdsKind::DXT3 ? "DXT3" : "DXT5", 4);
        break;
    }
    put(108, 0x1000 | (cube ? 0x8u : 0u) | (mips > 1 ? 0x400008u : 0u));
    if (cube) put(112, 0x200 | cubeFaces);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }

  void write(const std::string& path) const {
    std::vector<uint8_t> b = bytes();
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
  }
};

// Pixels in DDS byte order: B, G, R, A.
inline void appendBgra(std::vector<uint8_t>& out, uint32_t argb, uint32_t count = 1) {
  for (uint32_t i = 0; i < count; ++i) {
    out.push_back(argb & 0xFF);
    out.push_back((argb >> 8) & 0xFF);
    out.push_back((argb >> 16) & 0xFF);
    out.push_back(argb >> 24);
  }
}

inline uint16_t rgb565(int r, int g, int b) { return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// A 4x4 colour block: every texel colour0 (index 0), or with `transparent`
// the DXT1 three-colour mode (colour0 <= colour1) and index 3, which is
// transparent black.
inline void appendColourBlock(std::vector<uint8_t>& out, uint16_t colour, bool transparent = false) {
  uint16_t c0 = colour, c1 = transparent ? (uint16_t)0xFFFF : colour;
  if (transparent && c0 == 0xFFFF) c0 = 0xFFFE;
  out.push_back(c0 & 0xFF);
  out.push_back(c0 >> 8);
  out.push_back(c1 & 0xFF);
  out.push_back(c1 >> 8);
  uint8_t indices = transparent ? 0xFF : 0x00;
  for (int i = 0; i < 4; ++i) out.push_back(indices);
}

// DXT3: sixteen explicit 4-bit alphas, then the colour block.
inline void appendDxt3Block(std::vector<uint8_t>& out, uint16_t colour, int alpha4) {
  uint8_t a = (uint8_t)((alpha4 << 4) | alpha4);
  for (int i = 0; i < 8; ++i) out.push_back(a);
  appendColourBlock(out, colour);
}

// DXT5: alpha endpoints with every index 0 (alpha0), then the colour block.
inline void appendDxt5Block(std::vector<uint8_t>& out, uint16_t colour, uint8_t alpha) {
  out.push_back(alpha);
  out.push_back(0);
  for (int i = 0; i < 6; ++i) out.push_back(0);
  appendColourBlock(out, colour);
}

}  // namespace gputest
