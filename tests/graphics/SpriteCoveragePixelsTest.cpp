// Screen sprites cover the pixels Direct3D 9 covers: pixel centres on whole
// coordinates and the top-left fill rule, which takes a centre lying on a
// left or top edge and leaves one on a right or bottom edge. So a sprite
// filling the screen covers every pixel, one touching an edge reaches the
// edge's row or column, and two sprites sharing an edge cover the pixels
// along it once between them, never twice or not at all. Drawn by the
// overlay's sprite pass on the headless GL device at the game's sizes and
// read back; what is expected is worked out here from the rule.
#include <cmath>

#include "graphics/GraphicsTest.h"
#include "graphics/OverlayTest.h"

using namespace graphicstest;

namespace {

struct Sprite {
  double x, y, width, height;  // screen units, centre
};

struct Case {
  const char* name;
  float alpha;  // each sprite's; pixels covered n times show 1 - (1 - alpha)^n of white over black
  std::vector<Sprite> sprites;
};

const Case kCases[] = {
    {"the whole screen", 1, {{0.5, 0.5, 1, 1}}},
    {"a strip along each edge", 1, {{0.05, 0.5, 0.1, 1}, {0.95, 0.5, 0.1, 1}, {0.5, 0.05, 1, 0.1}, {0.5, 0.95, 1, 0.1}}},
    {"the letterbox bars, half off screen", 1, {{0.5, 0, 1, 0.3}, {0.5, 1, 1, 0.3}}},
    // Off the left edge as the health bar is, its other edges between pixel
    // centres (where they fall on a centre only rounding would decide).
    {"a sprite off the left edge", 1, {{0.1337, 0.0537, 0.3, 0.1}}},
    {"halves meeting across the middle", 0.5f, {{0.25, 0.5, 0.5, 1}, {0.75, 0.5, 0.5, 1}}},
    {"halves meeting down the middle", 0.5f, {{0.5, 0.25, 1, 0.5}, {0.5, 0.75, 1, 0.5}}},
    {"quarters", 0.5f, {{0.25, 0.25, 0.5, 0.5}, {0.75, 0.25, 0.5, 0.5}, {0.25, 0.75, 0.5, 0.5}, {0.75, 0.75, 0.5, 0.5}}},
};

struct Size {
  UINT width, height;
};
const Size kSizes[] = {{800, 600}, {1280, 720}, {1920, 1080}};

// Whether the centre of pixel `i` lies in [from, to) of a sprite's span
// from - to in pixels: a centre on the first edge (left or top) is in, one
// on the second (right or bottom) is out.
bool covers(double from, double to, int i) { return from <= i && i < to; }

class SpriteCoverage : public ::testing::TestWithParam<Size> {};

TEST_P(SpriteCoverage, SpritesCoverThePixelsDirect3DCovers) {
  const Size size = GetParam();
  FakeWindow window;
  std::string why;
  std::unique_ptr<DX9Device> dx = makeHeadlessDevice(size.width, size.height, window, why);
  if (!dx) GTEST_SKIP() << "no headless GL device here: " << why;
  ASSERT_EQ(dx->presentParams.BackBufferWidth, size.width);
  ASSERT_EQ(dx->presentParams.BackBufferHeight, size.height);
  const auto dir = std::filesystem::temp_directory_path() / ("ostrel_sprite_coverage_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  writeDds((dir / "white.dds").string(), 1, 1, {0xFFFFFFFF});
  {
    OverlayRenderer overlay(*dx, dir.string() + "/");
    TextureRef white = dx->resourceCache->loadTexture((dir / "white.dds").string());
    ASSERT_NE(white->object(), nullptr);
    IDirect3DDevice9* device = dx->device;
    const int w = (int)size.width, h = (int)size.height;
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
      for (const Sprite& s : c.sprites) {
        OverlaySprite sprite;
        sprite.x = (float)s.x;
        sprite.y = (float)s.y;
        sprite.width = (float)s.width;
        sprite.height = (float)s.height;
        sprite.alpha = c.alpha;
        sprite.texture = white.get();
        ASSERT_TRUE(overlay.addSprite(sprite));
      }
      runOverlayPass(overlay);
      ASSERT_EQ(device->EndScene(), D3D_OK);
      std::vector<uint32_t> pixels;
      UINT rw = 0, rh = 0;
      ASSERT_TRUE(gpu::readBackBuffer(device, pixels, rw, rh));
      ASSERT_EQ((int)rw, w);
      ASSERT_EQ((int)rh, h);
      int wrong = 0;
      std::string first;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int n = 0;
          for (const Sprite& s : c.sprites)
            if (covers((s.x - s.width / 2) * w, (s.x + s.width / 2) * w, x) &&
                covers((s.y - s.height / 2) * h, (s.y + s.height / 2) * h, y))
              ++n;
          const int expected = (int)std::lround(255.0 * (1.0 - std::pow(1.0 - c.alpha, n)));
          const int shown = (int)(pixels[(size_t)y * w + x] & 0xFF);
          if (std::abs(shown - expected) > 2) {
            if (wrong++ == 0)
              first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + std::to_string(shown) +
                      " where " + std::to_string(n) + " sprite(s) give " + std::to_string(expected);
          }
        }
      EXPECT_EQ(wrong, 0) << size.width << "x" << size.height << ": " << wrong << " pixels wrong, first " << first;
    }
  }
  dx.reset();
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(GameSizes, SpriteCoverage, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
