/*
 * Decodes one level of DXT1, DXT3 or DXT5 blocks into B, G, R, A bytes per texel. Each 4x4 block's
 * colour half gives a four-entry palette and a 2-bit pick per texel. The alpha comes from one of
 * three places: the DXT1 palette's transparency, DXT3's explicit 4-bit values, or a DXT5
 * eight-entry ramp picked by 3-bit indices. decodeDxt walks the blocks in row order and writes
 * only the texels inside the image.
 */
#include "platform/gpu/Dxt.h"

#include <algorithm>

#include "platform/gpu/Image.h"

namespace Thornwick::gpu {

namespace {

struct Rgb {
  int r, g, b;
};

Rgb widen(uint16_t c) {
  const int r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
  // Widens 5 or 6 bits to 8 by repeating the top bits below them, so that full maps to 255: red 31
  // gives 248|7 = 255, red 16 gives 128|4 = 132.
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

Rgb mix(const Rgb& a, const Rgb& b, int wa, int wb) {
  const int n = wa + wb;
  // Weighted average rounded to nearest by adding half the total weight: 0 and 255 weighted 2:1
  // give (0 + 255 + 1) / 3 = 85.
  return {(a.r * wa + b.r * wb + n / 2) / n, (a.g * wa + b.g * wb + n / 2) / n, (a.b * wa + b.b * wb + n / 2) / n};
}

uint16_t u16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

// The colour half of a block: its four colours and each texel's pick.
void colours(const uint8_t* block, bool dxt1, Rgb palette[4], uint8_t alpha[4]) {
  const uint16_t c0 = u16(block), c1 = u16(block + 2);
  palette[0] = widen(c0);
  palette[1] = widen(c1);
  std::fill(alpha, alpha + 4, 255);
  // DXT3 and DXT5 always use four colours; DXT1 does only when the raw 16-bit end points have c0 >
  // c1, so equal end points take the three-colour branch.
  if (!dxt1 || c0 > c1) {
    palette[2] = mix(palette[0], palette[1], 2, 1);
    palette[3] = mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = mix(palette[0], palette[1], 1, 1);
    palette[3] = {0, 0, 0};
    alpha[3] = 0;
  }
}

// A DXT5 block's eight alphas.
void alphas(const uint8_t* block, int out[8]) {
  const int a0 = block[0], a1 = block[1];
  out[0] = a0;
  out[1] = a1;
  if (a0 > a1) {
    // Six steps between the ends: with a0 = 255 and a1 = 0, step 1 is (6*255 + 3) / 7 = 219.
    for (int i = 1; i < 7; ++i) out[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    // Four steps between the ends, with the last two indices fixed at fully transparent and fully
    // opaque.
    for (int i = 1; i < 5; ++i) out[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    out[6] = 0;
    out[7] = 255;
  }
}

}  // namespace

bool decodeDxt(D3DFORMAT format, UINT width, UINT height, const std::vector<uint8_t>& blocks,
               std::vector<uint8_t>& argb) {
  if (format != D3DFMT_DXT1 && format != D3DFMT_DXT3 && format != D3DFMT_DXT5) return false;
  // levelBytes gives the size a whole level needs, so the loop below never reads past the vector.
  if (blocks.size() < levelBytes(format, width, height)) return false;
  const size_t blockSize = format == D3DFMT_DXT1 ? 8 : 16;
  argb.assign((size_t)width * height * 4, 0);
  const uint8_t* block = blocks.data();
  // Partial blocks at the edges round up: a width of 5 takes two blocks per row.
  for (UINT by = 0; by < (height + 3) / 4; ++by)
    for (UINT bx = 0; bx < (width + 3) / 4; ++bx, block += blockSize) {
      // DXT3 and DXT5 blocks carry their 8 alpha bytes first and their colour half after them.
      const uint8_t* colourBlock = format == D3DFMT_DXT1 ? block : block + 8;
      Rgb palette[4];
      uint8_t colourAlpha[4];
      colours(colourBlock, format == D3DFMT_DXT1, palette, colourAlpha);
      const uint32_t picks = u32(colourBlock + 4);
      int ramp[8] = {};
      uint64_t alphaBits = 0;
      if (format == D3DFMT_DXT5) {
        alphas(block, ramp);
        // The 48 bits after the two end alphas hold sixteen 3-bit ramp indices, texel 0 lowest.
        for (int i = 0; i < 6; ++i) alphaBits |= (uint64_t)block[2 + i] << (8 * i);
      }
      for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) {
          const UINT tx = bx * 4 + x, ty = by * 4 + y;
          // Texels past the image edge are skipped, but the pointer still moves on by one whole
          // block.
          if (tx >= width || ty >= height) continue;
          const int i = (int)(y * 4 + x);
          const int pick = picks >> (2 * i) & 3;
          int a = colourAlpha[pick];
          // Two 4-bit alphas per byte, low nibble first; times 17 maps 15 to 255.
          if (format == D3DFMT_DXT3) a = (block[i / 2] >> (4 * (i % 2)) & 15) * 17;
          if (format == D3DFMT_DXT5) a = ramp[alphaBits >> (3 * i) & 7];
          uint8_t* out = &argb[((size_t)ty * width + tx) * 4];
          out[0] = (uint8_t)palette[pick].b;
          out[1] = (uint8_t)palette[pick].g;
          out[2] = (uint8_t)palette[pick].r;
          out[3] = (uint8_t)a;
        }
    }
  return true;
}

}  // namespace Thornwick::gpu
