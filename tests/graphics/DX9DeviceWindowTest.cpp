// The device as the game makes it: the real Direct3D on the game window
// (SDL's offscreen driver here), with the window layer's calls. Every switch
// shows on the real window: its style, place and size, full screen, and the
// cursor.
#include <SDL.h>

#include "graphics/GraphicsTest.h"
#include "platform/window/MainWindow.h"
#include "platform/window/WindowGeometry.h"
#include "platform/window/sdl_window.h"

using namespace graphicstest;

namespace {

class DX9DeviceOnTheGameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's video stays up to the end of the process (see the GPU layer's
    // window test: Mesa leaves a block behind when it is unloaded).
    if (!win::registerWindowClass()) GTEST_SKIP() << "no video here";
    ASSERT_TRUE(win::desktopSize(desktopWidth, desktopHeight));
    handle = win::createWindow("device test", 100, 100, 320, 180, &win::defWindowProc);
    ASSERT_NE(handle, nullptr);
    sdl = win::sdlWindowOf(handle);
    DX9Device::windowState = DisplayWindowState{};
    dx = std::make_unique<DX9Device>();
    try {
      dx->init(handle);
    } catch (Exception& e) {
      GTEST_SKIP() << "no GL device on the window: " << e.getMessage();
    }
    gpu::setFramePacing(dx->device, false);
  }
  void TearDown() override {
    dx.reset();
    if (handle) win::destroyWindow(handle);
  }

  // The real window's client area, as SDL has it.
  void expectWindow(int x, int y, int width, int height) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(sdl, &wx, &wy);
    SDL_GetWindowSize(sdl, &ww, &wh);
    EXPECT_EQ(wx, x);
    EXPECT_EQ(wy, y);
    EXPECT_EQ(ww, width);
    EXPECT_EQ(wh, height);
  }
  bool fullscreen() const { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0; }
  void expectBackBuffer(UINT width, UINT height) {
    EXPECT_EQ(dx->presentParams.BackBufferWidth, width);
    EXPECT_EQ(dx->presentParams.BackBufferHeight, height);
    EXPECT_EQ(dx->getRenderTarget()->width, width);
    EXPECT_EQ(dx->getRenderTarget()->height, height);
  }
  void presents() {
    EXPECT_FALSE(dx->checkLost());
    dx->present();
    EXPECT_FALSE(dx->lost);
  }

  int desktopWidth = 0, desktopHeight = 0;
  win::WindowHandle handle = nullptr;
  SDL_Window* sdl = nullptr;
  std::unique_ptr<DX9Device> dx;
};

}  // namespace

TEST_F(DX9DeviceOnTheGameWindow, StartsWindowedThenSwitchesToTheDesktopAndBack) {
  expectBackBuffer(320, 180);  // the window's client size
  EXPECT_EQ(win::getWindowLong(handle, GWL_STYLE), WS_OVERLAPPEDWINDOW);

  dx->fullscreen = true;
  dx->setDisplayMode(0, 0);
  EXPECT_FALSE(dx->lost);
  expectBackBuffer((UINT)desktopWidth, (UINT)desktopHeight);
  EXPECT_EQ(win::getWindowLong(handle, GWL_STYLE), WS_POPUP);
  EXPECT_TRUE(fullscreen());
  expectWindow(0, 0, desktopWidth, desktopHeight);
  presents();

  // The window gets back its style, place and size, the back buffer its
  // client size.
  dx->fullscreen = false;
  dx->setDisplayMode(0, 0);
  expectBackBuffer(320, 180);
  EXPECT_EQ(win::getWindowLong(handle, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(fullscreen());
  expectWindow(100, 100, 320, 180);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  presents();
}

TEST_F(DX9DeviceOnTheGameWindow, AWindowedSizeResizesTheRealWindowOnly) {
  struct Step {
    bool fullscreen;
    int32_t width, height;
    int windowWidth, windowHeight;  // the real window, when windowed
    UINT backWidth, backHeight;
  };
  // Never full screen yet, the back buffer takes the client size the window
  // had when asked; after a round trip through full screen, the client size
  // put aside on the way in. The window takes each size asked for.
  const Step steps[] = {
      {false, 640, 360, 640, 360, 320, 180}, {false, 480, 270, 480, 270, 640, 360}, {true, 0, 0, 0, 0, 0, 0},
      {false, 0, 0, 480, 270, 480, 270},     {false, 800, 450, 800, 450, 480, 270},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + (s.fullscreen ? " full screen" : ""));
    dx->fullscreen = s.fullscreen;
    dx->setDisplayMode(s.width, s.height);
    EXPECT_EQ(fullscreen(), s.fullscreen);
    if (s.fullscreen) {
      expectBackBuffer((UINT)desktopWidth, (UINT)desktopHeight);
    } else {
      expectWindow(100, 100, s.windowWidth, s.windowHeight);
      RECT client;
      win::getClientRect(handle, client);
      EXPECT_EQ(client.right, s.windowWidth);
      EXPECT_EQ(client.bottom, s.windowHeight);
      expectBackBuffer(s.backWidth, s.backHeight);
    }
    presents();
  }
}

TEST_F(DX9DeviceOnTheGameWindow, ANewFullScreenSizeHidesTheCursor) {
  dx->fullscreen = true;
  dx->setDisplayMode(0, 0);
  ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  dx->setDisplayMode(800, 600);
  EXPECT_TRUE(fullscreen());
  expectBackBuffer(800, 600);
  EXPECT_EQ(win::getWindowLong(handle, GWL_STYLE), WS_POPUP);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  presents();
  EXPECT_EQ(win::showCursor(true), 0);  // the counter as the test found it
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}
