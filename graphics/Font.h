#pragma once
// A bitmap font as the overlay draws it: the metrics of character codes 0 to
// 255 on one page, read from the text form of a BMFont descriptor (".fnt").
//
// What it keeps true:
// - Every table is full size whatever the file held: 256 glyphs, 256 x 256
//   kerning amounts; a glyph or pair the file does not name stays zero, and a
//   file that does not open leaves the whole font zero, silently.
// - Only the lines "info" (face, outline), "common" (lineHeight, scaleW,
//   scaleH), "char" and "kerning" are read; others ("page", "chars",
//   "kernings") and unknown keys are skipped. The page image is the ".dds"
//   named after the font, not what the "page" line says.
// - A malformed file never reads outside the tables: a value that is not a
//   number leaves its field as it was, and a "char" or "kerning" line naming a
//   code outside 0 to 255 is skipped whole. Each such fault is counted, the
//   first is kept in `error`, and one line on the debugger output names the
//   file, that line and the count: the font is used with what read well.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Thornwick {

struct Glyph {
  float x = 0, y = 0, width = 0, height = 0;  // pixels in the page
  float xoffset = 0, yoffset = 0;
  int32_t xadvance = 0;
  int32_t page = 0;
};

class Font {
 public:
  static constexpr int kCodes = 256;

  Font();

  // Replaces everything with what `path` holds. False when the file cannot
  // be read (the font is then all zero, `error` says why, and so does one
  // line on the debugger output); true otherwise, also when faults were
  // found.
  bool load(const std::string& path);
  // The same for text in memory; `name` stands for the path in the report.
  void loadText(std::string_view text, const std::string& name);

  // Whether the file gave the page a size; a font without one (its file
  // missing, or no "common" line) has nothing to sample and draws nothing.
  bool hasPage() const { return scaleW != 0 && scaleH != 0; }

  // The amount added after `first` when `second` follows it.
  float kern(uint8_t first, uint8_t second) const { return kerning[first * kCodes + second]; }

  std::vector<float> kerning;  // first x 256 + second
  std::array<Glyph, kCodes> glyphs{};
  float lineHeight = 0;
  std::string face;
  float scaleW = 0, scaleH = 0;  // the page's size in pixels
  float outline = 0;

  // What the last load found wrong: its first fault ("line 4: ...") and the
  // number of faults; empty and 0 for a clean file.
  std::string error;
  int faults = 0;

 private:
  void clear();
  void readLine(std::string_view line, int number);
  void fault(int line, const std::string& what);
};

}  // namespace Thornwick
