/*
 * Implements the Image drawing operations on a float RGBA buffer and turns images into file bytes.
 * Drawing goes through blend, or set for paste, and both ignore pixels outside the image, so
 * shapes may run past the edges. Export converts each float channel to a byte with bytesOf and
 * then either hands the bytes to stb_image_write through the appendTo callback, or writes a DDS
 * header built here followed by B,G,R,A pixels or DXT1 blocks. Text keeps one FreeType library and
 * face across calls and reopens the face whenever setFont has changed the path.
 */
#include "tools/content/Image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb/stb_dxt.h>

namespace content {

namespace {

// Shared between setFont, which sets it, and text, which compares it with the path of the face it
// has open and reopens the face when they differ.
std::string fontPath;

// Clamps first, so out-of-range floats saturate instead of wrapping; 0.5 gives lround(127.5) =
// 128.
uint8_t toByte(float v) { return (uint8_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// Keeps the first `channels` of each pixel's four floats, so 3 drops alpha and 4 keeps R, G, B, A
// in that order.
std::vector<uint8_t> bytesOf(const Image& image, int channels) {
  std::vector<uint8_t> out((size_t)image.width * image.height * channels);
  for (size_t p = 0; p < (size_t)image.width * image.height; ++p)
    for (int c = 0; c < channels; ++c) out[p * channels + c] = toByte(image.pixels[p * 4 + c]);
  return out;
}

// The write callback for stb_image_write: `context` is the output vector, and each chunk the
// encoder produces is appended to it in order.
void appendTo(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Copies the value's four bytes in host order to offset `at`, which must lie at least four bytes
// before the end.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }

// The 128-byte header of a DDS file without mip levels.
std::vector<uint8_t> ddsHeader(int width, int height, bool dxt1, bool cube) {
  // Zero-filled, so every header field not set below stays 0.
  std::vector<uint8_t> out(128, 0);
  std::memcpy(out.data(), "DDS ", 4);
  put32(out, 4, 124);
  put32(out, 8, 0x1007 | (dxt1 ? 0x80000u : 0x8u));  // caps, height, width, pixel format; linear size or pitch
  put32(out, 12, (uint32_t)height);
  put32(out, 16, (uint32_t)width);
  // For DXT1, the size of the whole surface at eight bytes per 4x4 block, so 8x8 gives 2 * 2 * 8 =
  // 32; otherwise the row pitch at four bytes a pixel.
  put32(out, 20, dxt1 ? (uint32_t)(std::max(1, width / 4) * std::max(1, height / 4) * 8) : (uint32_t)width * 4);
  put32(out, 28, 1);
  put32(out, 76, 32);
  if (dxt1) {
    put32(out, 80, 0x4);
    std::memcpy(&out[84], "DXT1", 4);
  } else {
    // These masks put blue in the lowest byte of each 32-bit pixel and alpha in the highest, which
    // is the B, G, R, A byte order that ddsArgb writes.
    put32(out, 80, 0x41);
    put32(out, 88, 32);
    put32(out, 92, 0xFF0000);
    put32(out, 96, 0xFF00);
    put32(out, 100, 0xFF);
    put32(out, 104, 0xFF000000u);
  }
  // The cube bits go in only for cubes, so a flat image keeps both of these fields plain.
  put32(out, 108, 0x1000 | (cube ? 0x8u : 0u));
  if (cube) put32(out, 112, 0x200 | 0xFC00);
  return out;
}

}  // namespace

// Each pixel gets the fill's four floats (16 bytes) copied in as they are.
Image::Image(int width, int height, Colour fill) : width(width), height(height), pixels((size_t)width * height * 4) {
  for (size_t p = 0; p < (size_t)width * height; ++p) std::memcpy(&pixels[p * 4], fill.data(), 16);
}

// Coordinates are clamped to the edge, so reading outside the image repeats the border pixel.
Colour Image::get(int x, int y) const {
  x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
  const float* p = &pixels[((size_t)y * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, const Colour& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::memcpy(&pixels[((size_t)y * width + x) * 4], c.data(), 16);
}

// Source-over blending with straight (not premultiplied) colour; the alpha is combined the same
// way, so a pixel of alpha 0.5 under a blend of alpha 0.5 ends at 0.75.
void Image::blend(int x, int y, const Colour& c, float coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  float* p = &pixels[((size_t)y * width + x) * 4];
  const float a = std::clamp(c[3] * coverage, 0.0f, 1.0f);
  for (int k = 0; k < 3; ++k) p[k] = p[k] * (1 - a) + c[k] * a;
  p[3] = p[3] + a * (1 - p[3]);
}

// Covers the half-open rectangle [x0, x1) x [y0, y1), clipped to the image, and blends, so the
// colour's alpha is honoured.
void Image::fillRect(int x0, int y0, int x1, int y1, const Colour& c) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) blend(x, y, c);
}

// Four bands inside the rectangle: top and bottom span its full width, the sides only the rows
// between them, so corners are not blended twice; with t = 2 on 0..10, rows 0-1 and 8-9, then
// columns 0-1 and 8-9 on rows 2-7.
void Image::frameRect(int x0, int y0, int x1, int y1, int t, const Colour& c) {
  fillRect(x0, y0, x1, y0 + t, c);
  fillRect(x0, y1 - t, x1, y1, c);
  fillRect(x0, y0 + t, x0 + t, y1 - t, c);
  fillRect(x1 - t, y0 + t, x1, y1 - t, c);
}

// Coverage falls linearly from 1 to 0 across `softness` pixels centred on the radius; with radius
// 4 and softness 1, a pixel centre 4.25 away gets 0.25. A softness of 0 is raised to 0.001, which
// gives a hard edge without dividing by zero.
void Image::disc(float cx, float cy, float radius, const Colour& c, float softness) {
  const int x0 = (int)std::floor(cx - radius - softness), x1 = (int)std::ceil(cx + radius + softness);
  const int y0 = (int)std::floor(cy - radius - softness), y1 = (int)std::ceil(cy + radius + softness);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      const float coverage = std::clamp((radius - d) / std::max(softness, 1e-3f) + 0.5f, 0.0f, 1.0f);
      if (coverage > 0) blend(x, y, c, coverage);
    }
}

// Each pixel is covered by its distance to the nearest point of the segment, t clamped to 0..1,
// which gives round ends; a zero-length line becomes a dot of diameter w.
void Image::line(float x0, float y0, float x1, float y1, float w, const Colour& c) {
  const float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  const int bx0 = (int)std::floor(std::min(x0, x1) - w), bx1 = (int)std::ceil(std::max(x0, x1) + w);
  const int by0 = (int)std::floor(std::min(y0, y1) - w), by1 = (int)std::ceil(std::max(y0, y1) + w);
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) {
      const float px = x + 0.5f - x0, py = y + 0.5f - y0;
      const float t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
      const float d = std::hypot(px - t * dx, py - t * dy);
      const float coverage = std::clamp(w / 2 - d + 0.5f, 0.0f, 1.0f);
      if (coverage > 0) blend(x, y, c, coverage);
    }
}

// Mixes the three inputs into one value with multiplies, xors and shifts; the same inputs always
// give the same result.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Lattice values in 0..1 come from the hash's low 16 bits, blended with a smoothstep weight. With
// cell 4, x = 10 gives fx 2.5, so it takes the average of lattice columns 2 and 3.
float valueNoise(float x, float y, float cell, uint32_t seed, int period) {
  const float fx = x / cell, fy = y / cell;
  const int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
  const float tx = fx - ix, ty = fy - iy;
  auto lattice = [&](int a, int b) {
    // A positive modulo, so negative lattice coordinates wrap too: -1 with a period of 4 becomes
    // 3.
    if (period > 0) a = ((a % period) + period) % period, b = ((b % period) + period) % period;
    return (float)(hash((uint32_t)a, (uint32_t)b, seed) & 0xFFFF) / 65535.0f;
  };
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float top = lattice(ix, iy) * (1 - sx) + lattice(ix + 1, iy) * sx;
  const float bottom = lattice(ix, iy + 1) * (1 - sx) + lattice(ix + 1, iy + 1) * sx;
  return top * (1 - sy) + bottom * sy;
}

// The same period serves both axes, hence the square-only rule; 64 wide with cell 16 gives period
// 4 and wraps, while cell 20 rounds to 3 and, since 60 is not 64, does not wrap.
void Image::noise(float amount, float cell, uint32_t seed) {
  // Wraps at the image's size when the cells divide it, so tiles stay seamless.
  const int period = (int)std::lround(width / cell);
  const bool wraps = period > 0 && std::fabs(period * cell - width) < 0.01f && width == height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Scaled to -1..1; only r, g and b change, each clamped to 0..1, and alpha is left as it
      // was.
      const float n = valueNoise((float)x, (float)y, cell, seed, wraps ? period : 0) * 2 - 1;
      float* p = &pixels[((size_t)y * width + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k] + n * amount, 0.0f, 1.0f);
    }
}

// Library, face and path are static, so the font is opened once and reused until setFont names
// another path.
bool Image::text(const std::string& words, float cx, float cy, float size, const Colour& colour, float outline,
                 const Colour& outlineColour, float fit) {
  static FT_Library library = nullptr;
  static FT_Face face = nullptr;
  static std::string opened;
  if (!library && FT_Init_FreeType(&library)) return false;
  if (opened != fontPath) {
    if (face) FT_Done_Face(face), face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face)) return false;
    opened = fontPath;
  }
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)std::lround(size));
  // The words' coverage on a mask the size of the image, then the outline
  // (the coverage grown by the outline's radius) and the words drawn on it.
  std::vector<float> mask((size_t)width * height, 0);
  // Adds each loadable character's advance, which FreeType gives in 1/64 pixel; characters that
  // fail to load add nothing, and kerning is not applied.
  auto measure = [&] {
    float width = 0;
    for (char ch : words)
      if (!FT_Load_Char(face, (unsigned char)ch, FT_LOAD_DEFAULT)) width += (float)face->glyph->advance.x / 64.0f;
    return width;
  };
  float penWidth = measure();
  // Shrinks in proportion and re-measures: size 32, fit 100 and a measured width of 160 give
  // floor(20) = 20.
  if (fit > 0 && penWidth > fit) {
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)std::floor(size * fit / penWidth));
    penWidth = measure();
  }
  const float ascender = (float)face->size->metrics.ascender / 64.0f, descender = (float)face->size->metrics.descender / 64.0f;
  float pen = cx - penWidth / 2;
  // The ascender is positive and the descender negative, so this centres the line box on cy; an
  // ascender of 24 and descender of -8 put the baseline at cy + 8.
  const float baseline = cy + (ascender + descender) / 2;
  for (char ch : words) {
    if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_RENDER)) continue;
    const FT_GlyphSlot g = face->glyph;
    const int left = (int)std::lround(pen) + g->bitmap_left, top = (int)std::lround(baseline) - g->bitmap_top;
    for (unsigned r = 0; r < g->bitmap.rows; ++r)
      for (unsigned c = 0; c < g->bitmap.width; ++c) {
        const int x = left + (int)c, y = top + (int)r;
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        float& m = mask[(size_t)y * width + x];
        // Taking the maximum keeps overlapping glyphs from adding up past full coverage.
        m = std::max(m, g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f);
      }
    pen += (float)g->advance.x / 64.0f;
  }
  // The outline dilates the mask with a soft round edge, checking (2 * reach + 1) squared
  // neighbours per pixel, and is blended before the words so the words sit on top.
  if (outline > 0) {
    const int reach = (int)std::ceil(outline);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float grown = 0;
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx) {
            const int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            const float falloff = std::clamp(outline + 0.5f - std::hypot((float)dx, (float)dy), 0.0f, 1.0f);
            grown = std::max(grown, mask[(size_t)sy * width + sx] * falloff);
          }
        if (grown > 0) blend(x, y, outlineColour, grown);
      }
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (const float m = mask[(size_t)y * width + x]; m > 0) blend(x, y, colour, m);
  return true;
}

// Nearest-neighbour sampling: with an 8-pixel-wide source and w = 4, target column 1 reads source
// column 2. set overwrites rather than blends, and skips targets outside this image.
void Image::paste(const Image& image, int x, int y, int w, int h) {
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      const Colour c = image.get(px * image.width / w, py * image.height / h);
      set(x + px, y + py, c);
    }
}

std::vector<uint8_t> png(const Image& image, bool alpha) {
  const int channels = alpha ? 4 : 3;
  const std::vector<uint8_t> bytes = bytesOf(image, channels);
  std::vector<uint8_t> out;
  // The stride is width * channels, since bytesOf packs the rows without padding.
  stbi_write_png_to_func(appendTo, &out, image.width, image.height, channels, bytes.data(), image.width * channels);
  return out;
}

// Always three channels, so alpha is dropped.
std::vector<uint8_t> jpg(const Image& image, int quality) {
  const std::vector<uint8_t> bytes = bytesOf(image, 3);
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(appendTo, &out, image.width, image.height, 3, bytes.data(), quality);
  return out;
}

std::vector<uint8_t> ddsArgb(const Image& image) {
  std::vector<uint8_t> out = ddsHeader(image.width, image.height, false, false);
  const std::vector<uint8_t> rgba = bytesOf(image, 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // Pixels follow the header as B, G, R, A, the order its masks describe.
    out.push_back(rgba[i + 2]);
    out.push_back(rgba[i + 1]);
    out.push_back(rgba[i]);
    out.push_back(rgba[i + 3]);
  }
  return out;
}

std::vector<uint8_t> ddsCubeDxt1(const std::vector<Image>& faces) {
  if (faces.size() != 6) throw std::logic_error("a cube has six faces");
  // The first face's width sets the size of every face and of the header; a 64-pixel face gives 16
  // x 16 blocks of eight bytes, 2048 bytes per face, which matches the header's linear size.
  const int size = faces[0].width;
  std::vector<uint8_t> out = ddsHeader(size, size, true, true);
  for (const Image& face : faces) {
    const std::vector<uint8_t> rgba = bytesOf(face, 4);
    for (int by = 0; by < size; by += 4)
      for (int bx = 0; bx < size; bx += 4) {
        uint8_t block[64];
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) {
            std::memcpy(&block[(y * 4 + x) * 4], &rgba[((size_t)(by + y) * size + bx + x) * 4], 3);
            // Alpha is forced to 255 and the 0 passed below asks stb_dxt for colour-only blocks.
            block[(y * 4 + x) * 4 + 3] = 255;
          }
        uint8_t packed[8];
        stb_compress_dxt_block(packed, block, 0, STB_DXT_HIGHQUAL);
        out.insert(out.end(), packed, packed + 8);
      }
  }
  return out;
}

// The next call to text sees the new path and reopens its face.
void setFont(const std::string& path) { fontPath = path; }

}  // namespace content
