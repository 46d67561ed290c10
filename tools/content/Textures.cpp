// The game's textures: those the engine and the fight name, each model's
// maps (atlas cells as Models.cpp lays them out), the HUD bar and the menus'
// pictures with their words baked in.
#include <algorithm>
#include <cmath>

#include "tools/content/Assets.h"
#include "tools/content/Image.h"

namespace content {

namespace {

// Builds every texture the game loads and returns each as an encoded file under "texture/".
// gameTextures first sets a font and probes it by drawing one glyph, failing with an error before
// any image is made; it then calls the painter functions, each returning an Image, encodes it as
// DDS, JPEG or PNG and appends it through add, so the order of the calls is the order of the
// output. The painters share a few helpers: atlas fills a grid of cells through a paint callback,
// and plate, stripes and grooves draw surfaces into a cell. Every noise and hash call takes a
// fixed seed.
constexpr float kPi = 3.14159265f;

// Channels come in as 0 to 255 and leave as 0 to 1, while alpha is already 0 to 1: rgb(255, 0, 0)
// gives {1, 0, 0, 1}.
Colour rgb(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
// Straight interpolation of all four channels, alpha included: t 0 gives a, t 1 gives b, t 0.5 the
// midpoint. t is not clamped here, so callers that could stray outside 0 to 1 (beam, puff) clamp
// it first.
Colour mix(const Colour& a, const Colour& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}
// Scales only the colour and keeps alpha; factors above 1 brighten, as plate's inner edge (1.2)
// and rivet highlights (1.3) do.
Colour scaled(const Colour& c, float f) { return {c[0] * f, c[1] * f, c[2] * f, c[3]}; }

// An atlas: a square image of `cells` x `cells` cells of `size` pixels;
// `paint` draws one cell into an image of its own.
template <class Paint>
Image atlas(int cells, int size, Paint paint, int rows = 0) {
  // rows defaults to cells for a square grid; the robot and miner atlases pass 2, so 4 x 2 cells
  // of 64 give a 256 x 128 image. Cells run row by row: cell 5 of a 4-wide grid sits in column 1,
  // row 1, at pixel (64, 64).
  if (rows == 0) rows = cells;
  Image out(cells * size, rows * size, {0, 0, 0, 1});
  for (int c = 0; c < cells * rows; ++c) {
    // Each cell starts opaque black, so a paint callback that draws nothing, as in the emissive
    // maps, leaves a cell with no glow.
    Image cell(size, size, {0, 0, 0, 1});
    paint(c, cell);
    out.paste(cell, (c % cells) * size, (c / cells) * size, size, size);
  }
  return out;
}

// A painted steel plate: base colour, grain, a darker seam round the edge
// and a rivet in each corner.
void plate(Image& img, const Colour& base, uint32_t seed, bool rivets = true) {
  // Takes the width as both sides, so the image is expected to be square. The seam is s/32 wide: 2
  // pixels on a 64 cell, and the max keeps it at 1 on cells under 32.
  const int s = img.width;
  img.fillRect(0, 0, s, s, base);
  img.noise(0.05f, s / 8.0f, seed);
  img.noise(0.03f, 2, seed + 1);
  img.frameRect(0, 0, s, s, std::max(1, s / 32), scaled(base, 0.45f));
  // A one-pixel brighter line just inside the dark seam gives the plate's raised edge.
  img.frameRect(s / 32, s / 32, s - s / 32, s - s / 32, 1, scaled(base, 1.2f));
  if (rivets)
    for (float cx : {0.14f, 0.86f})
      for (float cy : {0.14f, 0.86f}) {
        // A dark disc and, half a pixel up and left, a smaller bright one: the rivet and its
        // highlight, at 14% and 86% of the side.
        img.disc(cx * s, cy * s, s / 22.0f, scaled(base, 0.55f));
        img.disc(cx * s - 0.5f, cy * s - 0.5f, s / 40.0f, scaled(base, 1.3f));
      }
}

void stripes(Image& img, const Colour& a, const Colour& b, float width) {
  // x + y is constant along diagonals, so the bands run diagonally; width 8 gives a period of 16
  // with the first 8 in colour a.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.set(x, y, std::fmod((float)(x + y), 2 * width) < width ? a : b);
}

// Grooves across a cell: machined or grille surfaces.
void grooves(Image& img, const Colour& base, int every, float depth) {
  img.fillRect(0, 0, img.width, img.height, base);
  // Each groove is every/3 rows tall, at least 1: every 8 gives 2-row bands 8 rows apart. depth
  // scales the base, so 0.6 darkens, while 2.2 (robot cell 5) lifts ridges off a near-black base.
  for (int y = 0; y < img.height; y += every) img.fillRect(0, y, img.width, y + std::max(1, every / 3), scaled(base, depth));
}

// ------------------------------------------------------------ the robot
Image robotDiffuse() {
  // The cell indices here match those of robotEmissive and robotSpecular: cell 4's orange band
  // fills the same rows in all three, and its specular is low.
  const Colour yellow = rgb(226, 168, 34), steel = rgb(150, 156, 162), dark = rgb(58, 60, 66);
  return atlas(4, 64, [&](int cell, Image& img) {
    switch (cell) {
      case 0: plate(img, yellow, 11); break;
      case 1:
        stripes(img, yellow, rgb(30, 28, 24), 8);
        img.noise(0.04f, 8, 12);
        img.frameRect(0, 0, 64, 64, 2, rgb(40, 36, 30));
        break;
      case 2:
        grooves(img, dark, 8, 0.6f);
        img.noise(0.04f, 6, 13);
        break;
      case 3:
        img.fillRect(0, 0, 64, 64, steel);
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x) {
            // Subtracting 0.5 centres the noise, so its sign picks a light or a dark streak and
            // twice its size sets how strongly it is blended.
            const float streak = valueNoise((float)x * 0.05f, (float)y, 1, 14) - 0.5f;
            img.blend(x, y, streak > 0 ? rgb(230, 234, 238, 0.25f) : rgb(70, 74, 80, 0.25f), std::fabs(streak) * 2);
          }
        break;
      case 4:
        img.fillRect(0, 0, 64, 64, rgb(120, 10, 6));
        img.fillRect(0, 20, 64, 44, rgb(255, 60, 30));
        img.fillRect(0, 28, 64, 36, rgb(255, 210, 160));
        break;
      case 5:
        grooves(img, rgb(24, 24, 26), 6, 2.2f);
        break;
      case 6:
        plate(img, yellow, 15, false);
        img.fillRect(4, 4, 60, 14, rgb(30, 28, 24));
        for (int x = 4; x < 60; x += 8) img.fillRect(x, 4, x + 4, 14, yellow);
        img.text("Q-7", 32, 38, 30, rgb(28, 26, 22));
        break;
      case 7:
        plate(img, yellow, 16);
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x) {
            const float rust = valueNoise((float)x, (float)y, 9, 17);
            // Rust shows only above 0.62 and ramps in over 0.2: a value of 0.7 blends at 0.4, and
            // 0.82 or more covers fully.
            if (rust > 0.62f) img.blend(x, y, rgb(122, 66, 30), std::min(1.0f, (rust - 0.62f) * 5));
          }
        for (int k = 0; k < 6; ++k) {
          // Scratch starts come from one hash: its low bits modulo 64 give x and the bits from 8
          // up give y, each scratch 14 pixels long.
          const uint32_t h = hash(k, 1, 18);
          const float x = (float)(h % 64), y = (float)((h >> 8) % 64);
          img.line(x, y, x + 14, y + 4, 1, rgb(200, 196, 180, 0.6f));
        }
        break;
      default: img.fillRect(0, 0, 64, 64, dark); break;
    }
  }, 2);
}

Image robotEmissive() {
  return atlas(4, 64, [&](int cell, Image& img) {
    if (cell == 4) {
      // Repeats robotDiffuse cell 4's two bands (rows 20 to 44 and 28 to 36), so the glow lies
      // exactly over the painted band.
      img.fillRect(0, 20, 64, 44, rgb(200, 30, 10));
      img.fillRect(0, 28, 64, 36, rgb(255, 150, 90));
    }
  }, 2);
}

Image robotSpecular() {
  // One grey level per cell, from 20 to 220: cell 3's brushed steel shines most, and any index
  // past 7 would get 20.
  const int strength[8] = {70, 70, 120, 220, 30, 20, 70, 50};
  return atlas(4, 64, [&](int cell, Image& img) {
    const int s = cell < 8 ? strength[cell] : 20;
    img.fillRect(0, 0, 64, 64, rgb(s, s, s));
  }, 2);
}

// ------------------------------------------------------------ the player
Image minerDiffuse() {
  // Four by two cells of 32 pixels make a 128 x 64 atlas; minerEmissive lights cell 4's disc with
  // the same centre and radius.
  return atlas(4, 32, [&](int cell, Image& img) {
    switch (cell) {
      case 0:
        img.fillRect(0, 0, 32, 32, rgb(52, 82, 150));
        img.noise(0.05f, 2, 21);
        img.line(0, 8, 32, 8, 1, rgb(200, 170, 80, 0.7f));
        img.line(0, 24, 32, 24, 1, rgb(200, 170, 80, 0.7f));
        break;
      case 1:
        img.fillRect(0, 0, 32, 32, rgb(214, 88, 40));
        for (int k = 0; k < 32; k += 8) {
          img.fillRect(k, 0, k + 2, 32, rgb(150, 50, 24, 0.6f));
          img.fillRect(0, k, 32, k + 2, rgb(150, 50, 24, 0.6f));
        }
        break;
      case 2: img.fillRect(0, 0, 32, 32, rgb(226, 180, 140)); break;
      case 3:
        img.fillRect(0, 0, 32, 32, rgb(244, 200, 36));
        img.fillRect(0, 0, 32, 6, rgb(255, 236, 140));
        break;
      case 4:
        img.fillRect(0, 0, 32, 32, rgb(90, 90, 90));
        img.disc(16, 16, 12, rgb(255, 252, 210));
        break;
      case 5:
        img.fillRect(0, 0, 32, 32, rgb(92, 60, 34));
        img.fillRect(0, 26, 32, 32, rgb(40, 30, 22));
        break;
      case 6: img.fillRect(0, 0, 32, 32, rgb(124, 122, 110)); break;
      case 7:
        // The face: brows, eyes and a mouth under a grimy helmet line.
        img.fillRect(0, 0, 32, 32, rgb(226, 180, 140));
        // On the 32-pixel face cell: brows on rows 9 to 11, eyes on 13 to 17, the mouth on 24 to
        // 26.
        img.fillRect(6, 9, 13, 11, rgb(80, 50, 30));
        img.fillRect(19, 9, 26, 11, rgb(80, 50, 30));
        img.fillRect(8, 13, 12, 17, rgb(30, 30, 40));
        img.fillRect(20, 13, 24, 17, rgb(30, 30, 40));
        img.fillRect(11, 24, 21, 26, rgb(140, 70, 60));
        break;
      default: img.fillRect(0, 0, 32, 32, rgb(60, 60, 60)); break;
    }
  }, 2);
}

Image minerEmissive() {
  return atlas(4, 32, [&](int cell, Image& img) {
    if (cell == 4) img.disc(16, 16, 12, rgb(255, 240, 170));
  }, 2);
}

// ------------------------------------------------------------ the arena
// Square tiles of stone with grooves between them, tinted per quadrant.
Image platformTiles(const Colour& tint, uint32_t seed) {
  Image img(128, 128, rgb(120, 116, 108));
  img.noise(0.06f, 16, seed);
  img.noise(0.04f, 4, seed + 1);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const Colour c = img.get(x, y);
      // The tint multiplies the noisy stone per channel; the quadrants' tints sit within about 8%
      // of 1, so they differ only slightly.
      img.set(x, y, {c[0] * tint[0], c[1] * tint[1], c[2] * tint[2], 1});
    }
  // Grooves at 0 and 64 cut the 128-pixel image into four 64-pixel tiles; only the left and top
  // edges get one, so when the texture repeats, the next copy's first columns and rows close each
  // tile.
  for (int k : {0, 64}) {
    img.fillRect(k, 0, k + 3, 128, rgb(40, 38, 36));
    img.fillRect(0, k, 128, k + 3, rgb(40, 38, 36));
  }
  // Worn bolts in the corners of each tile.
  for (int ty : {0, 64})
    for (int tx : {0, 64})
      for (int cy : {10, 54})
        for (int cx : {10, 54}) img.disc((float)(tx + cx), (float)(ty + cy), 3, rgb(70, 72, 76));
  return img;
}

// Quarry rock: strata of brown and grey.
Image rock(uint32_t seed, const Colour& light, const Colour& dark) {
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // A sine of period 32 rows gives four strata per image, so it tiles vertically; the noise
      // added to y makes the layers wander.
      const float strata = 0.5f + 0.5f * std::sin((y + 10 * valueNoise((float)x, (float)y, 32, seed, 4)) * 2 * kPi / 32);
      const float blotch = valueNoise((float)x, (float)y, 16, seed + 3, 8);
      // The three weights 0.3, 0.4 and 0.3 add to 1, which keeps the blend between dark and light
      // as long as each term stays in 0 to 1.
      img.set(x, y, mix(dark, light, strata * 0.3f + 0.4f * blotch + 0.3f * valueNoise((float)x, (float)y, 8, seed + 1, 16)));
    }
  img.noise(0.05f, 2, seed + 2);
  return img;
}

Image concrete(uint32_t seed, bool hazardEdge) {
  Image img(128, 128, rgb(150, 148, 140));
  img.noise(0.07f, 16, seed);
  img.noise(0.04f, 2, seed + 1);
  // A horizontal seam at rows 62 to 66; the vertical seams above it (x 62) and below it (x 30 and
  // 94) are offset, like staggered slabs.
  img.fillRect(0, 62, 128, 66, rgb(90, 88, 84));
  img.fillRect(62, 0, 66, 62, rgb(90, 88, 84));
  img.fillRect(30, 66, 34, 128, rgb(90, 88, 84));
  img.fillRect(94, 66, 98, 128, rgb(90, 88, 84));
  for (int x = 0; x < 128; x += 16) {
    // One stain every 16 columns, running 20 to 59 rows down from the top.
    const float run = 20 + (float)(hash(x, 2, seed) % 40);
    img.line((float)x + 6, 0, (float)x + 7, run, 3, rgb(120, 70, 40, 0.35f));
  }
  if (hazardEdge)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 128; ++x) img.set(x, y, (x + y) % 16 < 8 ? rgb(226, 168, 34) : rgb(30, 28, 24));
  return img;
}

// ------------------------------------------------------------ props
Image twoByTwo(const Colour cells[4], uint32_t seed) {
  // Two by two cells of 32 give 64 x 64; cells run top-left, top-right, bottom-left, bottom-right,
  // each a rivetless plate seeded seed + cell.
  return atlas(2, 32, [&](int cell, Image& img) { plate(img, cells[cell], seed + cell, false); });
}

// A beam: streaks along v that the scroll moves down the beam.
Image beam(const Colour& core, const Colour& edge, uint32_t seed, bool alphaOnly) {
  Image img(32, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) {
      const float streak = valueNoise((float)x * 4, (float)y, 8, seed, 8);
      // across is 1 at the middle columns and near 0 at the sides: x 0 gives 0.03, x 15 gives
      // 0.97.
      const float across = 1 - std::fabs((x + 0.5f) / 16 - 1);
      Colour c = mix(edge, core, std::clamp(across * 0.6f + streak * 0.6f, 0.0f, 1.0f));
      // For an alpha map the colour is dropped: white, with alpha from the streak alone, between
      // 0.35 and 0.9.
      if (alphaOnly) c = {1, 1, 1, std::clamp(0.35f + 0.55f * streak, 0.0f, 1.0f)};
      img.set(x, y, c);
    }
  return img;
}

// ------------------------------------------------------------ effects
// A soft round puff: `inner` at the centre fading to `outer`, transparent at the rim.
Image puff(int size, const Colour& inner, const Colour& outer, uint32_t seed, float grain) {
  Image img(size, size, {0, 0, 0, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // dx and dy map pixel centres to -1 to 1, so r is 1 at the edge's midpoints and above 1 in
      // the corners, where alpha is 0.
      const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float n = valueNoise((float)x, (float)y, size / 6.0f, seed);
      // Full alpha out to r 0.375, then a ramp to 0 at r 1; grain 0.5 lets the noise scale it
      // between 0.5 and 1.
      const float a = std::clamp((1 - r) * 1.6f, 0.0f, 1.0f) * (1 - grain + grain * n);
      Colour c = mix(inner, outer, std::clamp(r * 1.2f, 0.0f, 1.0f));
      // Squaring softens the falloff: at r 0.7 alpha is 0.48 before and 0.23 after.
      c[3] = a * a;
      img.set(x, y, c);
    }
  return img;
}

Image spark() {
  Image img(32, 32, {0, 0, 0, 0});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float dx = (x + 0.5f - 16) / 16, dy = (y + 0.5f - 16) / 16;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Two thin bars, each 1/8 as wide as it is long, cross at the centre; the max with a disc
      // that fades to 0 at r 0.45 gives a glowing star.
      const float star = std::max(0.0f, 1 - std::fabs(dx) * 8) * std::max(0.0f, 1 - std::fabs(dy)) +
                         std::max(0.0f, 1 - std::fabs(dy) * 8) * std::max(0.0f, 1 - std::fabs(dx));
      const float a = std::clamp(std::max(1 - r * 2.2f, star), 0.0f, 1.0f);
      // Red stays 1 while green and blue rise toward the centre, so the middle is near white and
      // the rim orange.
      img.set(x, y, {1, std::clamp(0.75f + 0.25f * (1 - r), 0.0f, 1.0f), std::clamp(0.4f + 0.6f * (1 - r * 2), 0.0f, 1.0f), a});
    }
  return img;
}

// The arrow over the nearest mine: green, pointing down, with a dark rim.
Image pickupArrow() {
  Image img(64, 64, {0, 0, 0, 0});
  auto arrow = [&](float grow, const Colour& c) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const bool shaft = std::fabs(px - 32) < 8 + grow && py > 6 - grow && py < 34;
        // The head is a triangle from row 30 to its point at row 58, half-width (58 - py) * 0.95:
        // 26.6 pixels at row 30.
        const bool head = py >= 30 - grow && py < 58 + grow && std::fabs(px - 32) < (58 + grow - py) * 0.95f;
        if (shaft || head) img.blend(x, y, c);
      }
  };
  // Drawn first grown by 3 pixels in dark green, then at true size in bright green over it, which
  // leaves a 3-pixel rim.
  arrow(3, rgb(10, 40, 10));
  arrow(0, rgb(90, 240, 90));
  return img;
}

// The sunset sky seen along `d`: ground below the horizon, a warm band at
// it, purple then night blue above, and the sun low in the -z sky (behind
// the robot, seen from the arena's front).
Colour sky(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  x /= l, y /= l, z /= l;
  // Below the horizon the ground darkens with depth, fully dark from y -1/3 down.
  if (y < -0.02f) return mix(rgb(64, 40, 36), rgb(26, 18, 20), std::min(1.0f, -y * 3));
  // The power 0.6 stretches the low sky: y 0.1 gives up 0.25, still inside the warm band, which
  // ends at 0.35.
  const float up = std::pow(std::max(0.0f, y), 0.6f);
  Colour c = up < 0.35f ? mix(rgb(255, 140, 60), rgb(190, 80, 100), up / 0.35f) : mix(rgb(190, 80, 100), rgb(24, 22, 64), std::min(1.0f, (up - 0.35f) / 0.65f));
  const float sun = x * 0.2f + y * 0.12f - z * 0.97f;  // the sun's direction, roughly (0.2, 0.12, -0.97)
  // The glow blends in above 0.9 at 8 per unit, 0.4 at 0.95, and above 0.995 a flat disc takes
  // over.
  if (sun > 0.9f) c = mix(c, rgb(255, 220, 150), std::min(1.0f, (sun - 0.9f) * 8));
  if (sun > 0.995f) c = rgb(255, 246, 220);
  // Thin clouds near the horizon.
  const float band = std::exp(-std::pow((y - 0.12f) * 12, 2.0f));
  const float cloud = valueNoise(std::atan2(x, z) * 60, y * 200, 6, 31);
  if (cloud > 0.55f) c = mix(c, rgb(120, 60, 80), band * (cloud - 0.55f) * 2);
  return c;
}

std::vector<Image> skybox(int size) {
  // Each face maps pixel centres s, t in -1 to 1 onto one face of the unit cube, in the order +x,
  // -x, +y, -y, +z, -z; y follows -t on the side faces because rows count downward.
  std::vector<Image> faces(6, Image(size, size));
  for (int f = 0; f < 6; ++f)
    for (int py = 0; py < size; ++py)
      for (int px = 0; px < size; ++px) {
        const float s = (px + 0.5f) / size * 2 - 1, t = (py + 0.5f) / size * 2 - 1;
        float x, y, z;
        switch (f) {
          case 0: x = 1, y = -t, z = -s; break;
          case 1: x = -1, y = -t, z = s; break;
          case 2: x = s, y = 1, z = t; break;
          case 3: x = s, y = -1, z = -t; break;
          case 4: x = s, y = -t, z = 1; break;
          default: x = -s, y = -t, z = -1; break;
        }
        faces[f].set(px, py, sky(x, y, z));
      }
  return faces;
}

// ------------------------------------------------------------ the HUD and menus
// The health bar's three layers are drawn over each other, centred at x 0.135
// of the screen and 0.3 of it wide: their left twentieth (12.8 of these 256
// columns) lies left of the screen. Everything they show starts right of
// column kHudLeft, so that the whole frame, its name and the full fill are
// on screen, with a few columns to spare for the texture filter.
constexpr int kHudLeft = 16;

Image hudBackground() {
  Image img(256, 64, {0, 0, 0, 0});
  // The panel starts at column kHudLeft + 6, inside the frame drawn in hudFrame.
  img.fillRect(kHudLeft + 6, 14, 250, 50, rgb(20, 18, 16, 0.85f));
  return img;
}
Image hudFill() {
  Image img(256, 64, {0, 0, 0, 0});
  const int x0 = kHudLeft + 10, x1 = 246;
  for (int x = x0; x < x1; ++x) {
    // The fill goes from red at x0 to green at x1, so when the bar is cut short on screen, the
    // colour at its end shows how much health is left.
    const float t = float(x - x0) / float(x1 - x0);
    const Colour c = mix(rgb(200, 40, 30), rgb(70, 200, 60), t);
    // Rows darken toward the bottom: the last row, 45, keeps about 69% of the colour.
    for (int y = 18; y < 46; ++y) img.set(x, y, mix(c, scaled(c, 0.6f), (y - 18) / 28.0f * 0.8f));
  }
  return img;
}
Image hudFrame() {
  Image img(256, 64, {0, 0, 0, 0});
  img.frameRect(kHudLeft + 4, 12, 252, 52, 4, rgb(226, 168, 34));
  img.frameRect(kHudLeft + 2, 10, 254, 54, 2, rgb(30, 26, 20));
  // Four ticks, at columns 70, 130, 190 and 250, on the frame's top edge.
  for (int x = 70; x < 252; x += 60) img.fillRect(x, 12, x + 2, 18, rgb(226, 168, 34));
  img.text("MINER", kHudLeft + 50, 32, 18, rgb(255, 246, 220), 2, rgb(20, 16, 12));
  return img;
}

Image button(const std::string& label, bool highlight) {
  Image img(256, 64, {0, 0, 0, 0});
  // The highlighted button has an orange opaque face, a light frame and dark text; the plain one
  // is a nearly opaque dark face.
  const Colour face = highlight ? rgb(236, 150, 30) : rgb(44, 42, 40, 0.92f);
  img.fillRect(4, 4, 252, 60, face);
  img.frameRect(4, 4, 252, 60, 3, highlight ? rgb(255, 230, 160) : rgb(120, 110, 96));
  img.text(label, 128, 32, 30, highlight ? rgb(24, 18, 10) : rgb(236, 230, 214), highlight ? 0 : 2, rgb(0, 0, 0), 220);
  return img;
}

Image banner(const std::string& words, const Colour& colour, int height) {
  Image img(512, height, {0, 0, 0, 0});
  // The words take 0.62 of the banner's height: about 79 pixels on the 128-pixel banners.
  img.text(words, 256, height / 2.0f, height * 0.62f, colour, 4, rgb(16, 12, 8), 480);
  return img;
}

// A dark veil with a glow at the centre, stretched over the whole screen
// behind a menu.
Image backdrop() {
  Image img(128, 128, {0, 0, 0, 0});
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float dx = (x + 0.5f) / 64 - 1, dy = (y + 0.5f) / 64 - 1;
      // r is scaled by the square root of 2 so that it reaches 1 in the corners, where alpha is
      // 0.85, against 0.45 at the centre.
      const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 1.414f);
      img.set(x, y, {0.05f, 0.03f, 0.02f, 0.45f + 0.4f * r});
    }
  return img;
}

Image controls() {
  Image img(512, 256, {0, 0, 0, 0});
  img.fillRect(0, 0, 512, 256, rgb(20, 18, 16, 0.8f));
  img.frameRect(0, 0, 512, 256, 3, rgb(226, 168, 34));
  const char* lines[] = {"Move: W A S D or left stick", "Sprint: Shift or right trigger", "Pick up / throw a mine: Space or A",
                         "Pause: Esc or Start"};
  // Rows 50, 102, 154 and 206 space four lines evenly in the 256-pixel panel.
  float y = 50;
  for (const char* line : lines) {
    img.text(line, 256, y, 24, rgb(236, 230, 214), 1, rgb(0, 0, 0), 480);
    y += 52;
  }
  return img;
}

void add(std::vector<AssetFile>& out, const std::string& path, std::vector<uint8_t> bytes) {
  // Every texture path gets the "texture/" prefix here.
  out.push_back({"texture/" + path, std::move(bytes)});
}

}  // namespace

std::vector<AssetFile> gameTextures(std::string& error) {
  // Drawing one glyph tests that the font opens; if it fails, the error is set and no texture is
  // made.
  setFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  {
    Image probe(8, 8);
    if (!probe.text("x", 4, 4, 6, {1, 1, 1, 1})) {
      error = "the font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf (Debian's fonts-dejavu-core) does not open";
      return {};
    }
  }
  std::vector<AssetFile> out;

  // What the engine and the fight name.
  add(out, "skybox_sunset.dds", ddsCubeDxt1(skybox(128)));
  {
    Image blue(64, 64, rgb(40, 90, 220));
    blue.frameRect(0, 0, 64, 64, 3, rgb(20, 50, 150));
    blue.noise(0.03f, 8, 41);
    add(out, "blue.jpg", jpg(blue));
    Image red(64, 64, rgb(220, 50, 40));
    red.frameRect(0, 0, 64, 64, 3, rgb(150, 24, 20));
    red.noise(0.03f, 8, 42);
    add(out, "red.jpg", jpg(red));
  }
  // The defaults draw a plain lit surface: light grey, no normal map (black:
  // the mesh shaders take the surface's own normal and light it at the
  // vertices), no glow, no highlight, opaque.
  add(out, "default_d.dds", ddsArgb(Image(4, 4, rgb(200, 200, 200))));
  add(out, "default_n.dds", ddsArgb(Image(4, 4, rgb(0, 0, 0))));
  add(out, "default_e.dds", ddsArgb(Image(4, 4, rgb(0, 0, 0))));
  add(out, "default_s.dds", ddsArgb(Image(4, 4, rgb(0, 0, 0))));
  add(out, "default_a.dds", ddsArgb(Image(4, 4, rgb(255, 255, 255))));
  add(out, "particle.png", png(puff(64, rgb(255, 230, 120), rgb(230, 80, 20), 51, 0.5f)));
  add(out, "dust.png", png(puff(64, rgb(170, 150, 120), rgb(110, 96, 80), 52, 0.6f)));
  add(out, "spark.png", png(spark()));
  add(out, "pickupbb.png", png(pickupArrow()));
  add(out, "black.png", png(Image(4, 4, rgb(0, 0, 0)), false));
  add(out, "ui/hud_playerbar_0.png", png(hudBackground()));
  add(out, "ui/hud_playerbar_1.png", png(hudFill()));
  add(out, "ui/hud_playerbar_2.png", png(hudFrame()));

  // The models' maps (mesh name + _d, _n, _e, _s, _a).
  add(out, "robot_d.png", png(robotDiffuse(), false));
  add(out, "robot_e.png", png(robotEmissive(), false));
  add(out, "robot_s.png", png(robotSpecular(), false));
  add(out, "miner_d.png", png(minerDiffuse(), false));
  add(out, "miner_e.png", png(minerEmissive(), false));
  const struct {
    const char* name;
    Colour tint;
  } platforms[] = {{"a2platformbl", {1.05f, 0.95f, 0.9f, 1}}, {"a2platformfl", {0.92f, 0.97f, 1.08f, 1}},
                   {"a2platformfr", {0.95f, 1.05f, 0.92f, 1}}, {"a2platformbr", {1.02f, 1.0f, 0.98f, 1}}};
  uint32_t seed = 60;
  // seed is raised before each call, so the four quadrants get 62, 64, 66 and 68.
  for (const auto& p : platforms) add(out, std::string(p.name) + "_d.png", png(platformTiles(p.tint, seed += 2), false));
  add(out, "arenafloor_d.png", png(rock(70, rgb(150, 128, 100), rgb(84, 70, 58)), false));
  add(out, "arenawall_d.png", png(concrete(72, false), false));
  add(out, "pedestal_d.png", png(concrete(74, true), false));
  {
    const Colour gear[4] = {rgb(70, 72, 78), rgb(130, 134, 140), rgb(226, 168, 34), rgb(96, 98, 104)};
    add(out, "gearbox_d.png", png(twoByTwo(gear, 80), false));
    const Colour launch[4] = {rgb(96, 104, 60), rgb(60, 62, 66), rgb(40, 42, 46), rgb(190, 40, 30)};
    add(out, "launcher_d.png", png(twoByTwo(launch, 84), false));
    const Colour sirenCells[4] = {rgb(110, 112, 116), rgb(220, 40, 30), rgb(110, 112, 116), rgb(110, 112, 116)};
    add(out, "siren_d.png", png(twoByTwo(sirenCells, 88), false));
    const Colour sirenGlow[4] = {rgb(0, 0, 0), rgb(255, 60, 40), rgb(0, 0, 0), rgb(0, 0, 0)};
    add(out, "siren_e.png", png(atlas(2, 32, [&](int c, Image& img) { img.fillRect(0, 0, 32, 32, sirenGlow[c]); }), false));
    const Colour mineCells[4] = {rgb(50, 52, 58), rgb(226, 168, 34), rgb(150, 156, 162), rgb(255, 40, 30)};
    add(out, "mine_d.png", png(twoByTwo(mineCells, 92), false));
    const Colour mineGlow[4] = {rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(255, 50, 30)};
    add(out, "mine_e.png", png(atlas(2, 32, [&](int c, Image& img) { img.fillRect(0, 0, 32, 32, mineGlow[c]); }), false));
  }
  {
    const Image outer = beam(rgb(255, 120, 60), rgb(200, 30, 20), 95, false), core = beam(rgb(255, 250, 230), rgb(255, 170, 120), 96, false);
    // The column scrolls its texture along v, so each cell spans the whole
    // height and tiles in it: the beam's outer glow, its core, and an even
    // glow for the pool of light at its foot.
    Image godd(96, 64);
    godd.paste(outer, 0, 0, 32, 64);
    godd.paste(core, 32, 0, 32, 64);
    godd.fillRect(64, 0, 96, 64, rgb(255, 140, 80));
    add(out, "goddlaser_d.png", png(godd, false));
    add(out, "goddlaser_e.png", png(godd, false));
    // A base alpha of 0.5 stays in the flat third; the first two columns get beam alpha with the
    // colour beams' seeds, so the alpha streaks follow the coloured ones.
    Image goddAlpha(96, 64, {1, 1, 1, 0.5f});
    // The colours passed are unused, since alphaOnly replaces them.
    goddAlpha.paste(beam({}, {}, 95, true), 0, 0, 32, 64);
    goddAlpha.paste(beam({}, {}, 96, true), 32, 0, 32, 64);
    add(out, "goddlaser_a.png", png(goddAlpha));
    const Image ray = beam(rgb(255, 90, 60), rgb(180, 20, 20), 97, false);
    add(out, "laser_d.png", png(ray, false));
    add(out, "laser_e.png", png(ray, false));
    add(out, "laser_a.png", png(beam({}, {}, 97, true)));
  }

  // The menus: pictures only, words baked in.
  add(out, "ui/menu_backdrop.png", png(backdrop()));
  add(out, "ui/menu_title.png", png(banner("QUARRYMOOR", rgb(246, 178, 44), 128)));
  add(out, "ui/menu_paused.png", png(banner("PAUSED", rgb(236, 230, 214), 128)));
  add(out, "ui/menu_win.png", png(banner("VICTORY", rgb(120, 230, 90), 128)));
  add(out, "ui/menu_lose.png", png(banner("DEFEATED", rgb(230, 70, 50), 128)));
  add(out, "ui/menu_controls.png", png(controls()));
  const struct {
    const char* file;
    const char* label;
  } buttons[] = {{"start", "START"}, {"resume", "RESUME"}, {"retry", "RETRY"}, {"mainmenu", "MAIN MENU"}, {"quit", "QUIT"}};
  // Each of the five buttons gets a plain and a highlighted file, "_hl", ten files in all.
  for (const auto& b : buttons) {
    add(out, std::string("ui/button_") + b.file + ".png", png(button(b.label, false)));
    add(out, std::string("ui/button_") + b.file + "_hl.png", png(button(b.label, true)));
  }
  return out;
}

}  // namespace content
