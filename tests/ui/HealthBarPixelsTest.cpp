// The HUD bar as the screen shows it: the shipped bar textures drawn by the
// 2D pass on the headless GL device (EGL, llvmpipe) where the bar goes, at a
// full bar, and read back. The bar's placement puts its left twentieth left
// of the screen (and a sliver above it); what the textures show must lie in
// the rest. The same bar drawn again a whole number of pixels further in,
// where all of it is on screen, draws the same pixels moved by that much: a
// pixel it draws whose place in the bar's own position lies off the screen
// is a piece of the frame, the name or the fill that the player never sees.
#include <unistd.h>

#include <cmath>

#include "graphics/GraphicsTest.h"
#include "graphics/OverlayRenderer.h"
#include "graphics/OverlayTest.h"
#include "ui/HealthBar.h"

using namespace graphicstest;

namespace {

constexpr uint32_t kBackground = 0xFF2060A0;

struct Screen {
  UINT width, height;
};

class HealthBarPixelsTest : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    const Screen s = GetParam();
    DX9Device::windowState = DisplayWindowState{};
    dx = std::make_unique<DX9Device>([s](UINT) { return gpu::createHeadlessDirect3D9(s.width, s.height); }, &window);
    try {
      dx->init(nullptr);
    } catch (Exception& e) {
      dx.reset();
      GTEST_SKIP() << "no headless GL device here: " << (e.getMessage() ? e.getMessage() : "");
    }
    overlay = std::make_unique<OverlayRenderer>(*dx);
    for (int i = 0; i < 3; ++i) {
      bars[i] = dx->resourceCache->loadTexture("./assets/texture/ui/hud_playerbar_" + std::to_string(i) + ".png");
      ASSERT_NE(bars[i]->object(), nullptr) << "bar " << i;
    }
  }
  void TearDown() override {
    overlay.reset();
    dx.reset();
  }

  // The bar at full health as the HUD files it (background, fill, frame
  // twice), its centre moved by (dx, dy) pixels; the pixels read back.
  std::vector<uint32_t> drawBar(int dxPixels, int dyPixels) {
    const Screen s = GetParam();
    const float x = HealthBar::kBaseX + float(dxPixels) / float(s.width);
    const float y = HealthBar::kBaseY + float(dyPixels) / float(s.height);
    for (int layer : {0, 1, 2, 2})
      overlay->addSprite({"", x, y, HealthBar::kWidth, HealthBar::kHeight, 1.0f, bars[layer].get(), nullptr, nullptr, 0});
    IDirect3DDevice9* device = dx->device;
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    runOverlayPass(*overlay);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(gpu::readBackBuffer(device, pixels, w, h));
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, s.height);
    return pixels;
  }

  FakeWindow window;
  std::unique_ptr<DX9Device> dx;
  std::unique_ptr<OverlayRenderer> overlay;
  TextureRef bars[3];
};

TEST_P(HealthBarPixelsTest, TheWholeFrameNameAndFullFillAreOnScreen) {
  const Screen s = GetParam();
  // Far enough in that nothing of the bar can be cut.
  const int dx = int(std::ceil(0.015f * float(s.width))) + 8, dy = int(std::ceil(0.0075f * float(s.height))) + 8;
  const std::vector<uint32_t> placed = drawBar(0, 0), inside = drawBar(dx, dy);
  ASSERT_EQ(placed.size(), size_t(s.width) * s.height);
  long drawn = 0, offScreen = 0, moved = 0;
  int leftmost = int(s.width);
  for (int y = 0; y < int(s.height); ++y)
    for (int x = 0; x < int(s.width); ++x) {
      const uint32_t p = inside[size_t(y) * s.width + x];
      if (near(p | 0xFF000000u, kBackground, 0)) continue;
      ++drawn;
      const int px = x - dx, py = y - dy;
      if (px < 0 || py < 0) {
        ++offScreen;
        continue;
      }
      leftmost = std::min(leftmost, px);
      if (!near(placed[size_t(py) * s.width + px] | 0xFF000000u, p | 0xFF000000u)) ++moved;
    }
  const std::string screen = std::to_string(s.width) + "x" + std::to_string(s.height);
  EXPECT_GT(drawn, long(0.2f * 0.3f * s.width * 0.085f * s.height)) << screen << ": the bar drew almost nothing";
  EXPECT_EQ(offScreen, 0) << screen << ": " << offScreen << " of the bar's " << drawn << " pixels lie off screen";
  EXPECT_GE(leftmost, 1) << screen << ": the bar's drawing starts at the screen's left edge";
  // The bar's own place draws what the moved copy draws there.
  EXPECT_LE(moved, drawn / 100) << screen << ": " << moved << " pixels differ from the copy drawn further in";
}

INSTANTIATE_TEST_SUITE_P(Screens, HealthBarPixelsTest,
                         ::testing::Values(Screen{800, 600}, Screen{1280, 720}, Screen{1920, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
