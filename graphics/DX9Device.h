#pragma once
// DX9Device: the Direct3D 9 object and device on the main window, for the
// rest of the renderer. It keeps the presentation parameters for every
// reset, switches between a window and full screen, resets after a loss,
// presents each frame, lists the full-screen modes the adapter offers, and
// owns the eight vertex declarations, the resource cache and the shape
// meshes.
//
// What it keeps true:
// - It starts windowed; Graphics then flips `fullscreen` and calls
//   setDisplayMode(0, 0), so the first frame is full screen at the desktop
//   size. Each switch resets the device.
// - The window geometry it saves and restores is process-wide (windowState)
//   and the screen size is read on the first setDisplayMode only.
// - `lost` is set by a refused presentation or a reset that meets a lost
//   device, and cleared only by a reset that succeeds; while it is set,
//   checkLost decides whether a frame is drawn.
// - It sets no render state: Direct3D's defaults hold until a pass sets one.
// - A device that cannot be created, or whose reset or recovery fails other
//   than by loss, ends the program with Exception 1010 or 1011.
#include <functional>
#include <memory>
#include <string>

#include "graphics/DX9DeviceWindow.h"
#include "graphics/DX9ResourceCache.h"
#include "platform/gpu/d3d9.h"

namespace Thornwick {

class ShapeMeshes;

// Render target 0 with the clear values the frame uses on it.
class DX9RenderTarget {
 public:
  DX9RenderTarget(IDirect3DSurface9* surface, uint32_t clearFlags, uint32_t clearColour, uint32_t clearStencil,
                  float clearDepth);
  ~DX9RenderTarget();
  DX9RenderTarget(const DX9RenderTarget&) = delete;
  DX9RenderTarget& operator=(const DX9RenderTarget&) = delete;

  IDirect3DSurface9* surface;  // one reference held
  D3DSURFACE_DESC description{};
  std::string name = "DX9RenderTarget";
  uint32_t width = 0, height = 0;
  uint32_t clearFlags, clearStencil, clearColour;
  float clearDepth;
};

// The window geometry every setDisplayMode shares (all 0 at start).
struct DisplayWindowState {
  bool screenRead = false;  // fullscreenWidth/Height taken from the screen
  bool saved = false;       // the window was put aside for full screen at least once
  int32_t fullscreenWidth = 0, fullscreenHeight = 0;
  int32_t windowWidth = 0, windowHeight = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  RECT windowRect{0, 0, 0, 0};
  RECT clientRect{0, 0, 0, 0};
  uint32_t savedStyle = 0;
};

class DX9Device {
 public:
  using Direct3DFactory = std::function<IDirect3D9*(UINT sdkVersion)>;

  // Tests hand in another Direct3D (headless or null) and window calls of
  // their own; by default the device uses Direct3DCreate9 and the window
  // layer's calls on the real window.
  explicit DX9Device(Direct3DFactory createDirect3D = Direct3DCreate9, DX9DeviceWindow* windowCalls = nullptr);
  ~DX9Device();
  DX9Device(const DX9Device&) = delete;
  DX9Device& operator=(const DX9Device&) = delete;

  void init(HWND window);
  void shutdown();
  DX9RenderTarget* getRenderTarget();
  // At the start of every frame: true means the frame is skipped.
  bool checkLost();
  void present();
  // 0 keeps the size; applies `fullscreen`, then resets.
  void setDisplayMode(int32_t width, int32_t height);
  void reset();
  void findDisplayModes();

  // 1024x768, 1280x720, 1600x900, 1920x1080, in D3DFMT_X8R8G8B8.
  bool modeFlags[4] = {false, false, false, false};
  uint32_t clearFlags = D3DCLEAR_ZBUFFER;
  uint32_t clearColour = 0xFF000000u;
  uint32_t clearStencil = 0;
  float clearDepth = 1.0f;
  std::string name = "DirectX9";
  HWND window = nullptr;
  IDirect3D9* direct3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DPRESENT_PARAMETERS presentParams{};
  DX9ResourceCache* resourceCache = nullptr;
  DX9RenderTarget* renderTarget = nullptr;
  DX9RenderTarget* currentTarget = nullptr;
  ShapeMeshes* shapeMeshes = nullptr;
  bool fullscreen = false;
  bool lost = false;

  static DisplayWindowState windowState;

 private:
  Direct3DFactory createDirect3D;
  DX9DeviceWindow* windowCalls;
  std::unique_ptr<WindowLayerCalls> ownWindowCalls;  // when none was handed in
};

// The sizes behind modeFlags, in their order.
struct DisplaySize {
  int32_t width, height;
};
constexpr DisplaySize kDisplayModeSizes[4] = {{1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};

}  // namespace Thornwick
