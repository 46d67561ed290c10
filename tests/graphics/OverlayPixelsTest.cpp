// One 2D pass drawn on a GL device (EGL surfaceless, Mesa's llvmpipe) and
// read back: a glyph of a font page, a screen quad's blend, a sprite's
// texture, the order text over sprites over screen quads, a pass after it
// that finds its queues empty, and a text longer than the glyph buffer.
#include <unistd.h>

#include "graphics/GraphicsTest.h"
#include "graphics/OverlayTest.h"

using namespace graphicstest;

namespace {

constexpr UINT kSize = 128;
constexpr uint32_t kBackground = 0xFF808080;

class OverlayPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    dx = makeHeadlessDevice(kSize, window, why);
    if (!dx) GTEST_SKIP() << "no headless GL device here: " << why;
    dir = std::filesystem::temp_directory_path() / ("ostrel_overlay_pixels_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // "X" is a 16-pixel square of the whole 16 x 16 page, opaque white.
    std::ofstream(dir / "terminal8.fnt") << "info face=\"Square\" outline=0\n"
                                            "common lineHeight=20 scaleW=16 scaleH=16\n"
                                            "char id=32 xadvance=4\n"
                                            "char id=88 x=0 y=0 width=16 height=16 xoffset=0 yoffset=0 "
                                            "xadvance=20 page=0\n";
    writeDds((dir / "terminal8.dds").string(), 16, 16, std::vector<uint32_t>(256, ~0u));
    // 8 x 8, quadrants of 4 x 4: red, green / blue, white.
    std::vector<uint32_t> quadrants;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) quadrants.push_back(y < 4 ? (x < 4 ? 0xFFFF0000 : 0xFF00FF00) : (x < 4 ? 0xFF0000FF : ~0u));
    writeDds((dir / "quadrants.dds").string(), 8, 8, quadrants);
    overlay = std::make_unique<OverlayRenderer>(*dx, dir.string() + "/");
    sprite = dx->resourceCache->loadTexture((dir / "quadrants.dds").string());
    ASSERT_NE(sprite->object(), nullptr);
    ASSERT_NE(overlay->fontTextures[0]->object(), nullptr);
  }

  void TearDown() override {
    overlay.reset();
    dx.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  void pass() {
    IDirect3DDevice9* device = dx->device;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    runOverlayPass(*overlay);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w = 0, h = 0;
    ASSERT_TRUE(gpu::readBackBuffer(device, pixels, w, h));
    ASSERT_EQ(w, kSize);
    ASSERT_EQ(h, kSize);
  }

  uint32_t at(int x, int y) const { return pixels[y * kSize + x] | 0xFF000000u; }

  TextRequest text(Color colour, const std::string& line, float left, float top) {
    TextRequest r;
    r.colour = colour;
    r.font = 0;
    r.lines = {line};
    r.left = left;
    r.top = top;
    r.right = kSize;
    return r;
  }

  FakeWindow window;
  std::unique_ptr<DX9Device> dx;
  std::unique_ptr<OverlayRenderer> overlay;
  std::filesystem::path dir;
  TextureRef sprite;
  std::vector<uint32_t> pixels;
};

}  // namespace

TEST_F(OverlayPixelsTest, OnePassDrawsQuadsSpritesAndTextInThatOrderThenNothing) {
  // Filed text first, sprites and quads after: the pass decides the order.
  overlay->addText(text(Color::Red, "X X", 8, 8));      // squares at x 8 and 32 (20 + a space of 4)
  overlay->addText(text(Color::Blue, "X", 48, 80));     // over the sprite's red quadrant
  overlay->addSprite({"quadrants", 0.5f, 0.75f, 0.25f, 0.25f, 1.0f, sprite.get(), nullptr, nullptr, 0});
  overlay->addScreenQuad({96, 32, 32, 32, 0.5f});       // alone: black at half over the grey
  overlay->addScreenQuad({80, 112, 16, 16, 0.5f});      // partly under the sprite's white quadrant
  pass();

  struct Probe {
    const char* what;
    int x, y;
    uint32_t expected;
  } probes[] = {
      {"the first glyph", 16, 16, 0xFFFF0000},
      {"between the glyphs", 28, 16, kBackground},
      {"the second glyph, after the space", 40, 16, 0xFFFF0000},
      {"below the glyphs", 16, 28, kBackground},
      {"the screen quad's blend", 96, 32, 0xFF404040},
      {"outside the screen quad", 96, 52, kBackground},
      {"the sprite's green quadrant", 72, 88, 0xFF00FF00},
      {"the sprite's blue quadrant", 56, 104, 0xFF0000FF},
      {"the sprite over the screen quad", 76, 108, 0xFFFFFFFF},
      {"the screen quad beside the sprite", 84, 116, 0xFF404040},
      {"the text over the sprite", 56, 88, 0xFF0000FF},
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(at(p.x, p.y), p.expected)) << p.what;

  for (const auto& queue : overlay->textQueues) EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(overlay->screenQuads.empty());
  EXPECT_TRUE(overlay->sprites.empty());
  pass();
  EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return !near(p | 0xFF000000u, kBackground); }),
            0);
}

TEST_F(OverlayPixelsTest, TheGlyphPastTheBufferIsDrawnToo) {
  // A full buffer of squares runs off to the right along the first line; the
  // line feed then brings the one glyph of the second round back to the left
  // edge, one line down.
  const std::string word = std::string(OverlayRenderer::kMaxGlyphs, 'X') + "\nX";
  TextRequest r = text(Color::Red, word, 8, 8);
  r.right = 1e9f;
  overlay->addText(r);
  pass();
  EXPECT_TRUE(near(at(16, 16), 0xFFFF0000)) << "the first glyph";
  EXPECT_TRUE(near(at(16, 36), 0xFFFF0000)) << "the glyph after the first 8,192";
  EXPECT_TRUE(near(at(16, 56), kBackground)) << "nothing below it";
  EXPECT_TRUE(near(at(36, 36), kBackground)) << "nothing beside it";
}
