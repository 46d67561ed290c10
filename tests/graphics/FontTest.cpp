// The font reader on a small descriptor, on bad input, and on the fonts the
// game ships (which the font baker makes: baking again gives the same bytes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/Font.h"
#include "graphics/OverlayRenderer.h"

using namespace Thornwick;

namespace {

// Tests the font reader three ways: exact values read from a small fixture descriptor, a table of
// malformed texts, and the fonts the game ships. Each test makes its own Font, calls load or
// loadText, then inspects the public fields (faults, error, face, the common metrics, glyphs,
// kerning) or calls kern. For malformed text, the first fault, the fault count and the single
// stderr line are compared together. The shipped fonts are also checked against their DDS pages
// and against a fresh run of the baker, so readFile and le32 give raw bytes without an image
// library.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// memcpy fills the uint32_t in host byte order, so this reads little-endian on a little-endian
// host; it does no bounds check, so callers assert the size first.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

}  // namespace

TEST(FontTest, TheFixtureReadsExactly) {
  Font font;
  // The path is relative, so the test must run from the directory that holds tests/.
  ASSERT_TRUE(font.load("tests/graphics/fixtures/small.fnt"));
  EXPECT_EQ(font.faults, 0) << font.error;
  // The quoted face ends with its token: the rest of a spaced name is another token.
  EXPECT_EQ(font.face, "Fixture");
  EXPECT_EQ(font.outline, 2.0f);
  EXPECT_EQ(font.lineHeight, 12.0f);
  EXPECT_EQ(font.scaleW, 64.0f);
  EXPECT_EQ(font.scaleH, 32.0f);
  const Glyph& a = font.glyphs['A'];
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(a.y, 2.0f);
  EXPECT_EQ(a.width, 6.0f);
  EXPECT_EQ(a.height, 8.0f);
  EXPECT_EQ(a.xoffset, -1.0f);
  EXPECT_EQ(a.yoffset, 1.5f);
  // xadvance is compared as an integer: the reader keeps it as a whole number, and a fractional
  // value is a fault in the bad-input table.
  EXPECT_EQ(a.xadvance, 7);
  EXPECT_EQ(font.glyphs['V'].width, 5.5f);
  EXPECT_EQ(font.glyphs[' '].xadvance, 3);
  // The glyph table spans every code from 0 to 255, so the top code is an ordinary entry.
  EXPECT_EQ(font.glyphs[255].page, 1);
  EXPECT_EQ(font.glyphs['B'].width, 0.0f) << "a glyph the file does not name stays zero";
  // Kerning is ordered: (A, V) and (V, A) are separate entries with their own amounts.
  EXPECT_EQ(font.kern('A', 'V'), -1.5f);
  EXPECT_EQ(font.kern('V', 'A'), -1.0f);
  EXPECT_EQ(font.kern('A', 'A'), 0.0f);
  // One float per ordered pair of codes, 256 x 256, so kern is a direct lookup and unset pairs
  // read 0.
  EXPECT_EQ(font.kerning.size(), 65536u);
}

TEST(FontTest, AMissingFileLeavesTheFontZeroAndSaysSoInOneLine) {
  Font font;
  // Filling the font first shows that a failed load clears earlier content rather than leaving it.
  font.loadText("common lineHeight=5 scaleW=8 scaleH=8\nchar id=65 width=3\n", "earlier");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(font.load("tests/graphics/fixtures/no_such_font.fnt"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Font file \"tests/graphics/fixtures/no_such_font.fnt\": it is missing; text in that font is not drawn\n");
  EXPECT_EQ(font.error, "it is missing");
  EXPECT_EQ(font.lineHeight, 0.0f);
  EXPECT_EQ(font.scaleW, 0.0f);
  EXPECT_EQ(font.glyphs['A'].width, 0.0f);
  // A missing file sets error but does not count as a fault.
  EXPECT_EQ(font.faults, 0);
}

TEST(FontTest, BadInputIsSkippedCountedAndReportedOnce) {
  struct Case {
    const char* what;
    std::string_view text;
    const char* error;  // the first fault
    int faults;
  } cases[] = {
      {"a number that is not one", "common lineHeight=12px scaleW=64 scaleH=64\n",
       "line 1: \"lineHeight\" is not a number: \"12px\"", 1},
      {"an empty value", "common lineHeight= scaleW=64 scaleH=64\n", "line 1: \"lineHeight\" is not a number: \"\"",
       1},
      {"a char id past 255", "common scaleW=64 scaleH=64\nchar id=300 x=5 width=4\n",
       "line 2: char id \"300\" is no code from 0 to 255; the line is skipped", 1},
      {"a negative char id", "common scaleW=64 scaleH=64\nchar id=-1 x=5\n",
       "line 2: char id \"-1\" is no code from 0 to 255; the line is skipped", 1},
      {"a char id that is no number", "common scaleW=64 scaleH=64\nchar id=A x=5\n",
       "line 2: char id \"A\" is no code from 0 to 255; the line is skipped", 1},
      {"a fractional advance", "common scaleW=64 scaleH=64\nchar id=65 xadvance=7.5\n",
       "line 2: \"xadvance\" is not a whole number: \"7.5\"", 1},
      {"a kerning pair past 255", "common scaleW=64 scaleH=64\nkerning first=65 second=256 amount=-1\n",
       "line 2: kerning pair 65, 256 lies outside 0 to 255; the line is skipped", 1},
      {"a kerning pair that is no number", "common scaleW=64 scaleH=64\nkerning first=x second=65 amount=-1\n",
       "line 2: kerning \"first\" is not a whole number: \"x\"; the line is skipped", 1},
      {"several faults", "common lineHeight=a scaleW=b\nchar id=999\nkerning first=-4 second=1\n",
       "line 1: \"lineHeight\" is not a number: \"a\"", 4},
      {"a binary descriptor", std::string_view("BMF\3\1\x1a\0\0\0\x0c", 10),
       "not a BMFont text file: it has no \"common\" or \"char\" line", 1},
      {"an empty file", "", "not a BMFont text file: it has no \"common\" or \"char\" line", 1},
  };
  // Each case starts from a fresh Font; the binary case is a string_view with an explicit length
  // of 10, because its embedded zero bytes would end a plain literal early.
  for (const Case& c : cases) {
    Font font;
    ::testing::internal::CaptureStderr();
    font.loadText(c.text, "bad.fnt");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(font.error, c.error) << c.what;
    EXPECT_EQ(font.faults, c.faults) << c.what;
    std::string expected = std::string("Font file \"bad.fnt\", ") + c.error;
    // For the several-faults case the four faults are lineHeight=a, scaleW=b, char id=999 and
    // kerning first=-4, so the line ends " (4 faults in all)".
    if (c.faults > 1) expected += " (" + std::to_string(c.faults) + " faults in all)";
    EXPECT_EQ(said, expected + "\n") << c.what;
  }
}

TEST(FontTest, WhatReadsWellAroundAFaultIsKept) {
  Font font;
  ::testing::internal::CaptureStderr();
  font.loadText(
      "common lineHeight=oops scaleW=64 scaleH=32\r\n"
      "char id=400 x=9 width=9\r\n"
      "char x=2 id=66 width=3 height=x xadvance=4\r\n"
      "kerning first=66 second=66 amount=2\r\n"
      "kerning first=66 second=-2 amount=9\r\n",
      "mixed.fnt");
  ::testing::internal::GetCapturedStderr();
  // The four faults are lineHeight=oops, id=400, height=x and second=-2; the CRLF endings
  // themselves are no fault.
  EXPECT_EQ(font.faults, 4);
  EXPECT_EQ(font.lineHeight, 0.0f);
  // A fault costs only its own key: scaleW and scaleH on the same line are still read.
  EXPECT_EQ(font.scaleW, 64.0f);
  EXPECT_EQ(font.scaleH, 32.0f);
  EXPECT_EQ(font.glyphs[0].x, 2.0f) << "a key before \"id\" fills glyph 0";
  // id=66 is 'B', so the keys after it fill that glyph; height=x is a fault that leaves 0, and
  // xadvance=4 after it is still read.
  EXPECT_EQ(font.glyphs['B'].width, 3.0f);
  EXPECT_EQ(font.glyphs['B'].height, 0.0f);
  EXPECT_EQ(font.glyphs['B'].xadvance, 4);
  EXPECT_EQ(font.kern('B', 'B'), 2.0f);
  // The pair with second=-2 is skipped whole, so its amount 9 appears nowhere in the table.
  for (float k : font.kerning) ASSERT_TRUE(k == 0.0f || k == 2.0f);
}

TEST(FontTest, TheShippedFontsReadCleanlyAndFitTheirPages) {
  // kFontNames lists the shipped fonts; each has a .fnt descriptor and a .dds page under
  // assets/font.
  for (const char* name : kFontNames) {
    const std::string base = std::string("assets/font/") + name;
    Font font;
    ASSERT_TRUE(font.load(base + ".fnt")) << name;
    EXPECT_EQ(font.faults, 0) << name << ": " << font.error;
    EXPECT_GT(font.lineHeight, 0) << name;
    EXPECT_GT(font.glyphs[' '].xadvance, 0) << name;
    const std::string dds = readFile(base + ".dds");
    ASSERT_GE(dds.size(), 128u) << name;
    // In the DDS header, after the four-byte magic, height sits at offset 12 and width at offset
    // 16.
    EXPECT_EQ(le32(dds, 16), (uint32_t)font.scaleW) << name;
    EXPECT_EQ(le32(dds, 12), (uint32_t)font.scaleH) << name;
    // A 128-byte header then 4 bytes per pixel: a 256 x 128 page would be 128 + 131072 bytes.
    EXPECT_EQ(dds.size(), 128 + 4 * (size_t)font.scaleW * (size_t)font.scaleH) << name;
    // Printable ASCII from '!' to '~'; the space is left out because it has an advance but no
    // width.
    for (int c = 33; c <= 126; ++c) {
      const Glyph& g = font.glyphs[c];
      EXPECT_GT(g.width, 0) << name << " " << (char)c;
      EXPECT_LE(g.x + g.width, font.scaleW) << name << " " << (char)c;
      EXPECT_LE(g.y + g.height, font.scaleH) << name << " " << (char)c;
      EXPECT_GT(g.xadvance, 0) << name << " " << (char)c;
    }
  }
}

TEST(FontTest, TheShippedFontsAreWhatTheBakerMakes) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ostrel_fonts_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // FONTBAKER_PATH comes from the build; the baker's own output is discarded and only its exit
  // status and files matter.
  const std::string command = std::string(FONTBAKER_PATH) + " " + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : kFontNames)
    for (const char* extension : {".fnt", ".dds"}) {
      const std::string file = std::string(name) + extension;
      // The comparison is byte for byte on both the descriptor and the page.
      EXPECT_TRUE(readFile((dir / file).string()) == readFile("assets/font/" + file))
          << file << " differs from the baker's output: bake again with fontbaker assets/font";
    }
  std::filesystem::remove_all(dir);
}
