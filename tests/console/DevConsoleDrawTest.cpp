// What one drawing of the open console files into the 2D renderer: the
// band's quad, sized by "con_lines" and the line height of the "con_font"
// font, and one text request with the padding, the shown window of the
// buffer and the input line with its blinking caret.
#include "console/ConsoleFixture.h"
#include "core/ConVars.h"

using namespace consoletest;

namespace {

using Lines = std::vector<std::string>;

class ConsoleDrawTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    open();
  }
  // The requests filed under the font in green, the console's colour.
  const std::vector<TextRequest>& filed(int font) { return overlay->textQueues[font][Color::Green]; }
  // The lines of the only request filed, after one drawing.
  Lines drawnLines(int font = 0) {
    overlay->clearRequests();
    console->draw(0.0f);
    EXPECT_EQ(filed(font).size(), 1u);
    return filed(font).empty() ? Lines{} : filed(font).back().lines;
  }
};

Lines padding(size_t count) { return Lines(count, "\n"); }

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(ConsoleDrawTest, OneDrawingFilesTheBandAndOneTextRequest) {
  con_lines.setValue("4");
  con_font.setValue("1");  // terminal12: 12 pixels a line
  print("a");
  print("b");
  print("c");
  typeText("xy");
  message("con_right");
  message("con_right");
  console->draw(0.0f);

  ASSERT_EQ(overlay->screenQuads.size(), 1u);
  const ScreenQuad& quad = overlay->screenQuads[0];
  EXPECT_EQ(quad.centreX, 640.0f);
  EXPECT_EQ(quad.centreY, 38.5f);  // a band of (4 + 2) x 12 + 5 = 77 pixels
  EXPECT_EQ(quad.width, 1280.0f);
  EXPECT_EQ(quad.height, 77.0f);
  EXPECT_EQ(quad.alpha, 0.66f);
  EXPECT_TRUE(overlay->sprites.empty());

  for (int font = 0; font < kFontCount; ++font) {
    if (font != 1) EXPECT_TRUE(overlay->textQueues[font].empty()) << font;
  }
  ASSERT_EQ(overlay->textQueues[1].size(), 1u);
  ASSERT_EQ(filed(1).size(), 1u);
  const TextRequest& text = filed(1)[0];
  EXPECT_EQ(text.id, 0);
  EXPECT_EQ(text.colour, Color::Green);
  EXPECT_EQ(text.font, 1);
  EXPECT_EQ(text.lines, (Lines{"\n", "00000000 a\n", "00000001 b\n", "00000002 c\n", "> xy_"}));
  EXPECT_EQ(text.left, 5.0f);
  EXPECT_EQ(text.top, 5.0f);
  EXPECT_EQ(text.right, 1280.0f);
  EXPECT_EQ(text.spacing, 15.0f);
  EXPECT_EQ(text.shift, 2u);
  EXPECT_TRUE(text.outline);
  EXPECT_FALSE(text.wrap);

  EXPECT_TRUE(console->textRequest.lines.empty());  // the filed copy keeps them
  EXPECT_EQ(console->visibleLines, 4u);
  EXPECT_EQ(console->emptyLines, 1u);
  EXPECT_EQ(console->firstLine, 0u);
}

TEST_F(ConsoleDrawTest, TheDefaultsShowTwentyFourLinesInTheFirstFont) {
  screen.width = 1920;
  print("only");
  EXPECT_EQ(drawnLines(0), (padding(23) + Lines{"00000000 only\n", "> _"}));
  ASSERT_EQ(overlay->screenQuads.size(), 1u);
  EXPECT_EQ(overlay->screenQuads[0].height, 265.0f);  // (24 + 2) x 10 + 5
  EXPECT_EQ(overlay->screenQuads[0].width, 1920.0f);
  EXPECT_EQ(filed(0)[0].right, 1920.0f);
}

TEST_F(ConsoleDrawTest, AFontOutOfRangeIsReadWithinIt) {
  con_font.setValue("9");
  console->draw(0.0f);
  EXPECT_EQ(filed(4).size(), 1u);
  EXPECT_EQ(overlay->screenQuads[0].height, 5.0f);  // comicsans24 is missing here: no line height
}

TEST_F(ConsoleDrawTest, AFullBufferShowsItsNewestLinesOrTheScrolledWindow) {
  con_lines.setValue("4");
  for (int i = 0; i < 10; ++i) print(std::to_string(i));
  EXPECT_EQ(drawnLines(), (Lines{"00000006 6\n", "00000007 7\n", "00000008 8\n", "00000009 9\n", "> _"}));
  EXPECT_EQ(console->firstLine, 6u);
  EXPECT_EQ(console->emptyLines, 0u);
  wheel(240);
  EXPECT_EQ(drawnLines(), (Lines{"00000004 4\n", "00000005 5\n", "00000006 6\n", "00000007 7\n", "> _"}));
  wheel(720);  // 2 + 6 would pass the oldest line
  wheel(480);
  EXPECT_EQ(console->scroll, 6u);
  EXPECT_EQ(drawnLines(), (Lines{"00000000 0\n", "00000001 1\n", "00000002 2\n", "00000003 3\n", "> _"}));
}

TEST_F(ConsoleDrawTest, AScrollPastTheOldestLineAfterTheBandGrewShowsNoOutput) {
  con_lines.setValue("4");
  for (int i = 0; i < 10; ++i) print(std::to_string(i));
  console->draw(0.0f);
  wheel(720);
  ASSERT_EQ(console->scroll, 6u);
  con_lines.setValue("8");  // first line 2, below the scroll
  EXPECT_EQ(drawnLines(), (Lines{"> _"}));
  con_lines.setValue("48");
  EXPECT_EQ(drawnLines(), (padding(38) + Lines{"> _"}));
  key('\r');  // Enter scrolls back to the newest
  EXPECT_EQ(drawnLines().size(), 49u);
}

TEST_F(ConsoleDrawTest, TheCaretBlinksEveryHalfSecondOfFrameTime) {
  struct Frame {
    float time;
    float timerAfter;
    const char* line;
  } frames[] = {
      {0.3f, 0.3f, "> ab_"}, {0.3f, 0.0f, "> ab "}, {0.5f, 0.5f, "> ab "}, {0.01f, 0.0f, "> ab_"},
  };
  typeText("ab");
  for (const Frame& f : frames) {
    overlay->clearRequests();
    console->draw(f.time);
    ASSERT_EQ(filed(0).size(), 1u);
    EXPECT_EQ(filed(0)[0].lines.back(), f.line) << f.time;
    EXPECT_FLOAT_EQ(caretBlinkTimer, f.timerAfter) << f.time;
  }
}

TEST_F(ConsoleDrawTest, EachFrameFilesAFreshRequest) {
  print("x");
  console->draw(0.0f);
  console->draw(0.0f);
  ASSERT_EQ(filed(0).size(), 2u);
  EXPECT_EQ(filed(0)[0].lines, filed(0)[1].lines);
  EXPECT_EQ(overlay->screenQuads.size(), 2u);
  message("con_toggle");  // closed: the next frame files nothing
  overlay->clearRequests();
  console->draw(0.0f);
  EXPECT_TRUE(overlay->screenQuads.empty());
  EXPECT_TRUE(overlay->textQueues[0].empty());
}
