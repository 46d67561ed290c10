// The GL device on a real SDL window (SDL's offscreen driver in tests): the
// window layer's GL attributes, full screen from the presentation
// parameters, the adapter's desktop, and presenting into the window.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/d3d9.h"

namespace {

class SdlWindow : public ::testing::Test {
 protected:
  // Mesa's driver stays loaded until the process ends: SDL unloads it with
  // its last GL window, and llvmpipe keeps one block per context that
  // presented only through its own globals, which LeakSanitizer then
  // reports as lost. The block is the driver's, not this layer's.
  static void pinMesa() {
    for (const char* lib : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libglapi.so.0"})
      dlopen(lib, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }

  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    // What the window layer sets before it creates the window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("gpu test", 0, 0, 96, 64, SDL_WINDOW_OPENGL);
    if (!window) GTEST_SKIP() << SDL_GetError();
    pinMesa();
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  SDL_Window* window = nullptr;
};

TEST_F(SdlWindow, DeviceOnTheWindowClearsPresentsAndGoesFullScreen) {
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
  Thornwick::gpu::setFramePacing(device, false);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  EXPECT_EQ(pp.BackBufferWidth, (UINT)w);  // 0 took the window's size
  EXPECT_EQ(pp.BackBufferHeight, (UINT)h);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1, 0), D3D_OK);
  std::vector<uint32_t> pixels;
  UINT bw = 0, bh = 0;
  ASSERT_TRUE(Thornwick::gpu::readBackBuffer(device, pixels, bw, bh));
  EXPECT_EQ(pixels[bw * bh / 2], 0xFF00FF00u);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  pp.Windowed = FALSE;
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 32;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, (Uint32)SDL_WINDOW_FULLSCREEN_DESKTOP);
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
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(SdlWindow, WindowWithoutOpenGlGetsNoDevice) {
  SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 32, 32, 0);
  ASSERT_NE(plain, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, plain, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  d3d->Release();
  SDL_DestroyWindow(plain);
}

}  // namespace
