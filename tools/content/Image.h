#pragma once
// Pictures for the content generators: an RGBA image with the few drawing
// operations the game's textures are made of, text through FreeType, and
// the files the engine reads (PNG and JPG through stb_image_write, DDS
// written here: A8R8G8B8, or DXT1 through stb_dxt, flat or as a cube).
//
// Everything is deterministic: noise comes from a hash of the pixel and a
// seed, never from a clock or the C library's generator.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

using Colour = std::array<float, 4>;  // r, g, b, a in 0..1

struct Image {
  Image() = default;
  Image(int width, int height, Colour fill = {0, 0, 0, 1});

  int width = 0, height = 0;
  std::vector<float> pixels;  // r, g, b, a row by row from the top

  Colour get(int x, int y) const;
  void set(int x, int y, const Colour& c);
  // Draws `c` over the pixel by its alpha (times `coverage`).
  void blend(int x, int y, const Colour& c, float coverage = 1);

  void fillRect(int x0, int y0, int x1, int y1, const Colour& c);
  void frameRect(int x0, int y0, int x1, int y1, int thickness, const Colour& c);
  void disc(float cx, float cy, float radius, const Colour& c, float softness = 1);
  void line(float x0, float y0, float x1, float y1, float width, const Colour& c);
  // Lightens (amount > 0) or darkens every pixel by value noise of the
  // given cell size, in place.
  void noise(float amount, float cell, uint32_t seed);
  // Text centred on (cx, cy), `size` pixels tall (smaller when that is
  // wider than `fit`, when fit is not 0), with an outline of `outline`
  // pixels when it is not 0. False when the font does not open.
  bool text(const std::string& words, float cx, float cy, float size, const Colour& colour, float outline = 0,
            const Colour& outlineColour = {0, 0, 0, 1}, float fit = 0);
  // The image's region (x, y, w, h) replaced by `image` scaled to fit.
  void paste(const Image& image, int x, int y, int w, int h);
};

// Value noise in 0..1 at (x, y), cells `cell` pixels wide, wrapping every
// `period` cells (so tiled textures stay seamless); 0 means no wrap.
float valueNoise(float x, float y, float cell, uint32_t seed, int period = 0);
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed);

// Files, as bytes.
std::vector<uint8_t> png(const Image& image, bool alpha = true);
std::vector<uint8_t> jpg(const Image& image, int quality = 85);
std::vector<uint8_t> ddsArgb(const Image& image);
// Six faces, each square, in the order +x, -x, +y, -y, +z, -z.
std::vector<uint8_t> ddsCubeDxt1(const std::vector<Image>& faces);

// The font text is drawn with (set once; the generators pass the path of a
// font Debian ships).
void setFont(const std::string& path);

}  // namespace content
