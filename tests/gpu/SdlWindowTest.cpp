// The GL device on the game's window (the window layer on SDL's offscreen
// driver in tests): the window's GL attributes, full screen from the
// presentation parameters, the adapter's desktop, presenting into the window.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/d3d9.h"
#include "platform/window/MainWindow.h"
#include "platform/window/sdl_window.h"

using namespace Thornwick;

namespace {

win::LResult ignore(win::WindowHandle, win::Message, win::WParam, win::LParam) { return 0; }

class GameWindow : public ::testing::Test {
 protected:
  // Mesa's driver stays loaded until the process ends: llvmpipe keeps one
  // block per context that presented only through its own globals, and
  // LeakSanitizer would report it as lost once the driver is unloaded. The
  // block is the driver's, not this layer's.
  static void pinMesa() {
    for (const char* lib : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libglapi.so.0"})
      dlopen(lib, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }

  void SetUp() override {
    if (!win::registerWindowClass()) GTEST_SKIP() << "no video";
    window = win::createWindow("gpu test", 0, 0, 96, 64, ignore);
    if (!window) GTEST_SKIP() << "no window";
    pinMesa();
  }
  void TearDown() override {
    if (window) win::destroyWindow(window);
  }
  win::WindowHandle window = nullptr;
};

TEST_F(GameWindow, DeviceClearsPresentsAndGoesFullScreen) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE desktop{};
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.hDeviceWindow = window;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
  gpu::setFramePacing(device, false);
  SDL_Window* sdl = win::sdlWindowOf(window);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl, &w, &h);
  EXPECT_EQ(pp.BackBufferWidth, (UINT)w);  // 0 took the window's size
  EXPECT_EQ(pp.BackBufferHeight, (UINT)h);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1, 0), D3D_OK);
  std::vector<uint32_t> pixels;
  UINT bw = 0, bh = 0;
  ASSERT_TRUE(gpu::readBackBuffer(device, pixels, bw, bh));
  EXPECT_EQ(pixels[bw * bh / 2], 0xFF00FF00u);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  pp.Windowed = FALSE;
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 32;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, (Uint32)SDL_WINDOW_FULLSCREEN_DESKTOP);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
  D3DSURFACE_DESC desc{};
  target->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 32u);
  target->Release();
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  pp.Windowed = TRUE;
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(GameWindow, NoWindowNoDevice) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  d3d->Release();
}

}  // namespace
