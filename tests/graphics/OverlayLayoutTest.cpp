// The text layout on exact values: where each glyph's pen lands for words,
// spaces, tabs, line feeds, shift, wrapping, kerning and the outline amount,
// and the instance one glyph becomes. The back buffer is 256 x 128 so that
// clip-space values convert back to pixels exactly.
#include <gtest/gtest.h>

#include "graphics/OverlayRenderer.h"

using namespace Thornwick;

namespace {

// The pixel sizes are powers of two, so every clip-space value these layouts produce converts back
// to a pixel without rounding, and Pen can be compared with ==.
constexpr float kW = 256, kH = 128;

// Each glyph takes its own column of the 64 x 32 page (x 0, 8, 16 and 24), which is how pens()
// tells them apart by u. The cases read the first seven fields as x, y, width, height, xoffset,
// yoffset and xadvance: 'a' advances 5, less 1 of kerning before 'b', so "ab" from a pen at 10
// puts 'b' at 14.
Font testFont() {
  Font f;
  f.lineHeight = 10;
  f.outline = 2;
  f.scaleW = 64;
  f.scaleH = 32;
  f.glyphs[' '].xadvance = 3;
  f.glyphs['a'] = Glyph{0, 0, 4, 6, 1, 2, 5, 0};
  f.glyphs['b'] = Glyph{8, 0, 6, 8, 0, 1, 7, 0};
  f.glyphs['c'] = Glyph{16, 0, 2, 2, 0, 0, 3, 0};
  f.glyphs[255] = Glyph{24, 0, 3, 3, 0, 0, 4, 0};
  f.kerning['a' * 256 + 'b'] = -1;
  return f;
}

struct Pen {
  char c;
  float x, y;
  bool operator==(const Pen& o) const { return c == o.c && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Pen& p) {
  return out << "'" << (p.c == '\xff' ? '~' : p.c) << "' at (" << p.x << ", " << p.y << ")";
}

// The glyph (told by its page column) and its pen position, from an instance.
std::vector<Pen> pens(const Font& f, const TextRequest& r) {
  // layoutText returns the text's whole glyph count; these cases stay well under 64, so the resize
  // trims the vector to the instances written.
  std::vector<GlyphInstance> out(64);
  out.resize(layoutText(r, f, kW, kH, out.data(), out.size()));
  std::vector<Pen> result;
  for (const GlyphInstance& i : out) {
    char c = '?';
    for (int code : {(int)'a', (int)'b', (int)'c', 255})
      if (f.glyphs[code].x / f.scaleW == i.u) c = (char)code;
    const Glyph& g = f.glyphs[(uint8_t)c];
    // Clip space goes back to pixels, then the pen is found from the glyph's centre by taking off
    // the half pixel, half the glyph and its offset; for 'a' at pen x 10 the centre is 10 + 1 + 2
    // + 0.5 = 13.5.
    const float cx = (i.x + 1) * kW / 2, cy = (1 - i.y) * kH / 2;
    result.push_back({c, cx - 0.5f - 0.5f * g.width - g.xoffset, cy - 0.5f - 0.5f * g.height - g.yoffset});
  }
  return result;
}

TextRequest request(std::vector<std::string> lines, float right = 200) {
  TextRequest r;
  r.lines = std::move(lines);
  r.left = 10;
  r.top = 20;
  r.right = right;
  return r;
}

}  // namespace

TEST(OverlayLayoutTest, PensLandWhereTheLayoutRulesSay) {
  struct Case {
    const char* what;
    TextRequest r;
    std::vector<Pen> expected;
  };
  // The outline, 2 here, joins each advance and each space: 'b' at 10 + 5 - 1 + 2 = 16, then 16 +
  // 7 + 2 + 3 + 2 = 30 for the last 'a'.
  TextRequest outlined = request({"ab a"});
  outlined.outline = true;
  // Shift 1 cuts the first glyph off "ab", leaving 'b' at the left; "a" has nothing left, so it
  // only moves the pen down to 30, where the last line "bab" is drawn whole at 10, 17 and 17 + 5 -
  // 1 = 21.
  TextRequest shifted = request({"ab", "a", "bab"});
  shifted.shift = 1;
  // With the right edge at 22 the first 'a' fits, and each later word wraps to a new line starting
  // two spaces (2 x 3) in, at 16.
  TextRequest wrapped = request({"a b a"}, 22);
  wrapped.wrap = true;
  // The dropped rest still ends the line, so "c" starts a line lower, though separate lines alone
  // do not.
  TextRequest dropped = request({"a b a", "c"}, 22);
  TextRequest wide = request({"bb"}, 15);
  wide.wrap = true;
  TextRequest tooWide = request({"bb a", "c"}, 15);
  TextRequest shiftedLast = request({"b", "ab"});
  shiftedLast.shift = 5;

  const Case cases[] = {
      {"kerning, then a space", request({"ab a"}), {{'a', 10, 20}, {'b', 14, 20}, {'a', 24, 20}}},
      {"the outline joins every advance and every space", outlined, {{'a', 10, 20}, {'b', 16, 20}, {'a', 30, 20}}},
      {"two spaces are two space advances", request({"a  a"}), {{'a', 10, 20}, {'a', 21, 20}}},
      {"a tab is two space advances", request({"a\ta"}), {{'a', 10, 20}, {'a', 21, 20}}},
      {"a line feed starts a lower line", request({"a\na"}), {{'a', 10, 20}, {'a', 10, 30}}},
      {"lines are not separated by themselves", request({"a", "c"}), {{'a', 10, 20}, {'c', 10, 20}}},
      {"shift cuts earlier lines; one too short only moves down; the last is whole", shifted,
       {{'b', 10, 20}, {'b', 10, 30}, {'a', 17, 30}, {'b', 21, 30}}},
      {"a shift longer than every earlier line", shiftedLast, {{'a', 10, 30}, {'b', 14, 30}}},
      {"wrapped words start indented by two spaces", wrapped, {{'a', 10, 20}, {'b', 16, 30}, {'a', 16, 40}}},
      {"without wrap the rest of the line is dropped", dropped, {{'a', 10, 20}, {'c', 10, 30}}},
      {"a word wider than the block wraps and runs past the edge", wide, {{'b', 16, 30}, {'b', 23, 30}}},
      {"without wrap a first word too wide drops its whole line", tooWide, {{'c', 10, 30}}},
      {"codes above 127 find their own glyphs", request({"\xff" "a"}), {{'\xff', 10, 20}, {'a', 14, 20}}},
      {"an empty line draws nothing", request({""}), {}},
  };
  const Font f = testFont();
  for (const Case& c : cases) EXPECT_EQ(pens(f, c.r), c.expected) << c.what;
}

TEST(OverlayLayoutTest, AGlyphBecomesItsClipSpacePlacementAndPageRectangle) {
  const Font f = testFont();
  GlyphInstance out[1];
  ASSERT_EQ(layoutText(request({"a"}), f, kW, kH, out, 1), 1u);
  // Centre (10 + 1 + 2 + 0.5, 20 + 2 + 3 + 0.5) in pixels.
  EXPECT_EQ(out[0].x, 27.0f / 256 - 1);
  EXPECT_EQ(out[0].y, 1 - 51.0f / 128);
  // Sizes are clip-space extents, twice the pixel size over the buffer's: 2 x 4 / 256 and 2 x 6 /
  // 128.
  EXPECT_EQ(out[0].width, 8.0f / 256);
  EXPECT_EQ(out[0].height, 12.0f / 128);
  EXPECT_EQ(out[0].u, 0.0f);
  EXPECT_EQ(out[0].v, 0.0f);
  EXPECT_EQ(out[0].uWidth, 4.0f / 64);
  EXPECT_EQ(out[0].vHeight, 6.0f / 32);

  GlyphInstance b[1];
  ASSERT_EQ(layoutText(request({"b"}), f, kW, kH, b, 1), 1u);
  EXPECT_EQ(b[0].u, 8.0f / 64);
}

// Widths only: 4 + 6 + 4 = 14 for "ab a", the space adding its width of 0 rather than its advance
// of 3, and no kerning.
TEST(OverlayLayoutTest, TextWidthSumsGlyphWidthsNotAdvances) {
  const Font f = testFont();
  EXPECT_EQ(textWidth("ab a", f), 14.0f);
  EXPECT_EQ(textWidth("", f), 0.0f);
  EXPECT_EQ(textWidth("\xff", f), 3.0f);
}

TEST(OverlayLayoutTest, GlyphsPastTheCapacityAreCountedButNotWritten) {
  const Font f = testFont();
  GlyphInstance out[3];
  // A marker just past the capacity of 2 must survive, while the returned count still covers all
  // four glyphs.
  out[2].x = 42;
  EXPECT_EQ(layoutText(request({"aaaa"}), f, kW, kH, out, 2), 4u);
  EXPECT_EQ(out[2].x, 42.0f);
}

TEST(OverlayLayoutTest, AFontWithoutAPageSizeLaysOutNothing) {
  struct Case {
    const char* what;
    float scaleW, scaleH;
  } cases[] = {{"an empty font", 0, 0}, {"no page width", 0, 32}, {"no page height", 64, 0}};
  for (const Case& c : cases) {
    Font f = c.scaleW == 0 && c.scaleH == 0 ? Font{} : testFont();
    f.scaleW = c.scaleW;
    f.scaleH = c.scaleH;
    GlyphInstance out[2];
    out[0].x = 42;
    EXPECT_EQ(layoutText(request({"ab"}), f, kW, kH, out, 2), 0u) << c.what;
    EXPECT_EQ(out[0].x, 42.0f) << c.what << ": nothing is written";
  }
}
