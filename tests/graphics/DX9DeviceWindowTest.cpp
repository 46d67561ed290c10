// The device as the game makes it: the real Direct3D on the game window
// (SDL's offscreen driver here), with the built-in window calls. The switch
// to full screen and back goes through the GPU layer's Reset.
#include "graphics/GraphicsTest.h"
#include "platform/window/MainWindow.h"

using namespace graphicstest;

TEST(DX9DeviceOnTheGameWindow, StartsWindowedThenSwitchesToTheDesktopAndBack) {
  // SDL's video stays up to the end of the process (see the GPU layer's
  // window test: Mesa leaves a block behind when it is unloaded).
  if (!win::registerWindowClass()) GTEST_SKIP() << "no video here";
  int desktopWidth = 0, desktopHeight = 0;
  ASSERT_TRUE(win::desktopSize(desktopWidth, desktopHeight));
  win::WindowHandle handle = win::createWindow("device test", 100, 100, 320, 180, &win::defWindowProc);
  ASSERT_NE(handle, nullptr);
  DX9Device::windowState = DisplayWindowState{};
  {
    DX9Device dx;
    try {
      dx.init(handle);
    } catch (Exception& e) {
      win::destroyWindow(handle);
      GTEST_SKIP() << "no GL device on the window: " << e.getMessage();
    }
    gpu::setFramePacing(dx.device, false);
    EXPECT_EQ(dx.presentParams.BackBufferWidth, 320u);  // the window's client size
    EXPECT_EQ(dx.presentParams.BackBufferHeight, 180u);

    dx.fullscreen = true;
    dx.setDisplayMode(0, 0);
    EXPECT_FALSE(dx.lost);
    EXPECT_EQ(dx.presentParams.BackBufferWidth, (UINT)desktopWidth);
    EXPECT_EQ(dx.getRenderTarget()->width, (UINT)desktopWidth);
    EXPECT_EQ(dx.getRenderTarget()->height, (UINT)desktopHeight);
    EXPECT_FALSE(dx.checkLost());
    dx.present();
    EXPECT_FALSE(dx.lost);

    dx.fullscreen = false;
    dx.setDisplayMode(0, 0);
    EXPECT_EQ(dx.getRenderTarget()->width, 320u);
    EXPECT_EQ(dx.getRenderTarget()->height, 180u);
    dx.present();
    EXPECT_FALSE(dx.lost);
  }
  win::destroyWindow(handle);
}
