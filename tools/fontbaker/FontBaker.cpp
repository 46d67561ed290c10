// fontbaker: makes the game's five bitmap fonts from free fonts on the system
// (Debian's packages, see tools/setup.sh), as BMFont text descriptors with one
// uncompressed A8R8G8B8 ".dds" page each.
//
//   fontbaker OUTPUT_FOLDER
//
// The names are those the game asks for; the faces the names first meant
// cannot be shipped, so each stands in with a free face of similar build:
//
//   terminal8, terminal12  DejaVu Sans Mono        (fonts-dejavu-core)
//   arialblack12           Liberation Sans Bold    (fonts-liberation)
//   lucida12               DejaVu Sans             (fonts-dejavu-core)
//   comicsans24            Comic Neue              (fonts-comic-neue)
//
// Character codes 32 to 126 are baked, hinted and anti-aliased, with one
// pixel between glyphs on the page. The page keeps each glyph's coverage in
// alpha. A font with an outline keeps the glyph's inside in red, green and
// blue and its coverage grown by the outline radius in alpha, so the text
// shader can draw the ring black around the coloured inside; a font without
// one keeps white in red, green and blue. Glyph rectangles include the
// outline; advances do not (the overlay adds the outline when it draws one).
// The output depends only on the font files and FreeType, so baking twice
// gives the same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FontEntry {
  const char* name;
  const char* file;
  int pixels;   // the em size in pixels
  int outline;  // radius in pixels, 0 for none
};

const FontEntry kFonts[] = {
    {"terminal8", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 8, 0},
    {"terminal12", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 12, 0},
    {"arialblack12", "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", 12, 1},
    {"lucida12", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 1},
    {"comicsans24", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf", 24, 2},
};

constexpr int kFirst = 32, kLast = 126;

struct Baked {
  int code = 0;
  int width = 0, height = 0;  // with the outline
  int xoffset = 0, yoffset = 0, xadvance = 0;
  int x = 0, y = 0;            // on the page
  std::vector<uint8_t> inside, coverage;  // width x height
};

// Coverage grown by a disc of `radius` pixels: the largest value within it.
std::vector<uint8_t> grow(const std::vector<uint8_t>& in, int width, int height, int radius) {
  std::vector<uint8_t> out(in.size(), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t best = 0;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
          if (dx * dx + dy * dy > radius * radius) continue;
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
          best = std::max(best, in[sy * width + sx]);
        }
      out[y * width + x] = best;
    }
  return out;
}

bool bakeGlyph(FT_Face face, int code, int outline, int ascender, Baked& out) {
  if (FT_Load_Char(face, (FT_ULong)code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  out.code = code;
  out.xadvance = (int)((face->glyph->advance.x + 32) >> 6);
  if (bitmap.width == 0 || bitmap.rows == 0) return true;  // the space
  out.width = (int)bitmap.width + 2 * outline;
  out.height = (int)bitmap.rows + 2 * outline;
  out.xoffset = face->glyph->bitmap_left - outline;
  out.yoffset = ascender - face->glyph->bitmap_top - outline;
  out.inside.assign((size_t)out.width * out.height, 0);
  for (unsigned row = 0; row < bitmap.rows; ++row)
    for (unsigned column = 0; column < bitmap.width; ++column)
      out.inside[(row + outline) * out.width + column + outline] = bitmap.buffer[row * bitmap.pitch + column];
  out.coverage = outline > 0 ? grow(out.inside, out.width, out.height, outline) : out.inside;
  return true;
}

// Shelves of the glyphs, tallest first, on the smallest power-of-two page.
void pack(std::vector<Baked>& glyphs, int& pageW, int& pageH) {
  std::vector<Baked*> order;
  for (Baked& g : glyphs) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const Baked* a, const Baked* b) { return a->height > b->height; });
  for (pageW = 32;; pageW *= 2) {
    int x = 0, y = 0, shelf = 0;
    bool fits = true;
    for (Baked* g : order) {
      if (g->width == 0) continue;
      if (g->width > pageW) { fits = false; break; }
      if (x + g->width > pageW) {
        x = 0;
        y += shelf + 1;
        shelf = 0;
      }
      g->x = x;
      g->y = y;
      x += g->width + 1;
      shelf = std::max(shelf, g->height);
    }
    const int used = y + shelf;
    if (fits && used <= pageW) {
      for (pageH = 1; pageH < used; pageH *= 2) {}
      return;
    }
  }
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }

bool writeDds(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> out(128, 0);
  std::memcpy(out.data(), "DDS ", 4);
  put32(out, 4, 124);
  put32(out, 8, 0x100F);  // caps, height, width, pitch, pixel format
  put32(out, 12, (uint32_t)height);
  put32(out, 16, (uint32_t)width);
  put32(out, 20, (uint32_t)width * 4);
  put32(out, 28, 1);
  put32(out, 76, 32);
  put32(out, 80, 0x41);  // RGB with alpha
  put32(out, 88, 32);
  put32(out, 92, 0xFF0000);
  put32(out, 96, 0xFF00);
  put32(out, 100, 0xFF);
  put32(out, 104, 0xFF000000u);
  put32(out, 108, 0x1000);
  for (uint32_t p : argb) {
    out.push_back(p & 0xFF);
    out.push_back((p >> 8) & 0xFF);
    out.push_back((p >> 16) & 0xFF);
    out.push_back(p >> 24);
  }
  std::ofstream file(path, std::ios::binary);
  file.write((const char*)out.data(), (std::streamsize)out.size());
  return (bool)file;
}

bool bake(FT_Library library, const FontEntry& entry, const std::string& folder) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, entry.file, 0, &face) != 0) {
    std::fprintf(stderr, "fontbaker: cannot open %s for %s\n", entry.file, entry.name);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)entry.pixels);
  const int ascender = (int)((face->size->metrics.ascender + 32) >> 6);
  const int lineHeight = (int)((face->size->metrics.height + 32) >> 6) + 2 * entry.outline;

  std::vector<Baked> glyphs;
  for (int code = kFirst; code <= kLast; ++code) {
    Baked g;
    if (bakeGlyph(face, code, entry.outline, ascender + entry.outline, g)) glyphs.push_back(std::move(g));
  }
  int pageW = 0, pageH = 0;
  pack(glyphs, pageW, pageH);

  std::vector<uint32_t> page((size_t)pageW * pageH, 0);
  for (const Baked& g : glyphs)
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const uint32_t a = g.coverage[y * g.width + x];
        const uint32_t inside = entry.outline > 0 ? g.inside[y * g.width + x] : 0xFF;
        page[(size_t)(g.y + y) * pageW + g.x + x] = a << 24 | inside << 16 | inside << 8 | inside;
      }

  std::ostringstream fnt;
  fnt << "info face=\"" << face->family_name << "\" size=" << entry.pixels
      << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1 outline="
      << entry.outline << "\n";
  // Channels as BMFont counts them: 0 the glyph, 2 glyph and outline, 4 one.
  const int colourChannels = entry.outline ? 0 : 4;
  fnt << "common lineHeight=" << lineHeight << " base=" << ascender + entry.outline << " scaleW=" << pageW
      << " scaleH=" << pageH << " pages=1 packed=0 alphaChnl=" << (entry.outline ? 2 : 0)
      << " redChnl=" << colourChannels << " greenChnl=" << colourChannels << " blueChnl=" << colourChannels << "\n";
  fnt << "page id=0 file=\"" << entry.name << ".dds\"\n";
  fnt << "chars count=" << glyphs.size() << "\n";
  for (const Baked& g : glyphs)
    fnt << "char id=" << g.code << " x=" << g.x << " y=" << g.y << " width=" << g.width << " height=" << g.height
        << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << g.xadvance
        << " page=0 chnl=15\n";

  std::vector<std::string> kernings;
  if (FT_HAS_KERNING(face)) {
    for (const Baked& a : glyphs)
      for (const Baked& b : glyphs) {
        FT_Vector delta{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, (FT_ULong)a.code), FT_Get_Char_Index(face, (FT_ULong)b.code),
                       FT_KERNING_DEFAULT, &delta);
        const long amount = std::lround((double)delta.x / 64.0);
        if (amount != 0)
          kernings.push_back("kerning first=" + std::to_string(a.code) + " second=" + std::to_string(b.code) +
                             " amount=" + std::to_string(amount));
      }
  }
  fnt << "kernings count=" << kernings.size() << "\n";
  for (const std::string& k : kernings) fnt << k << "\n";
  FT_Done_Face(face);

  const std::string base = folder + "/" + entry.name;
  std::ofstream file(base + ".fnt", std::ios::binary);
  file << fnt.str();
  if (!file || !writeDds(base + ".dds", pageW, pageH, page)) {
    std::fprintf(stderr, "fontbaker: cannot write %s.fnt or .dds\n", base.c_str());
    return false;
  }
  std::printf("%s: %s %dpx, page %dx%d, %zu glyphs, %zu kerning pairs\n", entry.name, entry.file, entry.pixels, pageW,
              pageH, glyphs.size(), kernings.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fontbaker OUTPUT_FOLDER\n");
    return 2;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "fontbaker: FreeType does not start\n");
    return 1;
  }
  bool ok = true;
  for (const FontEntry& entry : kFonts) ok = bake(library, entry, argv[1]) && ok;
  FT_Done_FreeType(library);
  return ok ? 0 : 1;
}
