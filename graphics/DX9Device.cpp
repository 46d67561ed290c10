/*
 * Brings up the Direct3D 9 device on a window and keeps it usable. init makes the Direct3D object,
 * the device, the vertex declarations, the resource cache and the shape meshes, in that order;
 * shutdown frees them with the device and the Direct3D object last, and also runs from the
 * destructor. present and checkLost carry device loss from one frame to the next through `lost`.
 * setDisplayMode writes the presentation parameters and window geometry for windowed or
 * full-screen use and ends in reset, which drops the default-pool buffers and the render target
 * around Device::Reset and remakes them when it succeeds.
 */
#include "graphics/DX9Device.h"

#include "core/Exception.h"
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/ShapeMeshes.h"

namespace Thornwick {

// Shared by every DX9Device in the process, so the saved geometry and the one-time screen read
// outlive any single device.
DisplayWindowState DX9Device::windowState;

namespace {

// kNoDevice covers both a missing Direct3D object and any failure while init sets up the device.
const char* const kNoDevice =
    "DX9Device could not be created. Do you have DirectX 9 installed and compatible hardware?";
const char* const kResetFailed = "Why would you break Graphics like that?";
const char* const kDriverError = "Internal Driver Error";
const char* const kUnknownFailure = "Why you break grapics? ";

}  // namespace

// Takes over the one surface reference the caller holds; the destructor releases it.
DX9RenderTarget::DX9RenderTarget(IDirect3DSurface9* surface, uint32_t clearFlags, uint32_t clearColour,
                                 uint32_t clearStencil, float clearDepth)
    : surface(surface),
      clearFlags(clearFlags),
      clearStencil(clearStencil),
      clearColour(clearColour),
      clearDepth(clearDepth) {
  // Width and height stay 0 when there is no surface or its description cannot be read.
  if (surface && SUCCEEDED(surface->GetDesc(&description))) {
    width = description.Width;
    height = description.Height;
  }
}

DX9RenderTarget::~DX9RenderTarget() {
  if (surface) surface->Release();
}

// With no window calls handed in, the device makes and owns a WindowLayerCalls; a handed-in object
// stays the caller's and is used for as long as the device lives.
DX9Device::DX9Device(Direct3DFactory createDirect3D, DX9DeviceWindow* windowCalls)
    : createDirect3D(std::move(createDirect3D)), windowCalls(windowCalls) {
  if (!this->windowCalls) {
    ownWindowCalls = std::make_unique<WindowLayerCalls>();
    this->windowCalls = ownWindowCalls.get();
  }
}

// shutdown nulls each pointer it frees, so running it here after an explicit shutdown frees none
// of them twice.
DX9Device::~DX9Device() { shutdown(); }

void DX9Device::init(HWND windowHandle) {
  window = windowHandle;
  // A null answer from the factory, as a test may give, ends init with the no-device exception.
  direct3d = createDirect3D(D3D_SDK_VERSION);
  if (!direct3d) throw Exception(ErrorGraphicsDevice, kNoDevice);

  // Asked as the device always has; nothing depends on the answers.
  D3DDISPLAYMODE mode{};
  direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  direct3d->CheckDeviceType(D3DADAPTER_DEFAULT, deviceType, mode.Format, mode.Format, TRUE);
  direct3d->CheckDeviceType(D3DADAPTER_DEFAULT, deviceType, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE);
  D3DCAPS9 caps{};
  direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, deviceType, &caps);

  // Windowed with width and height 0 lets Direct3D take the back buffer size from the window's
  // client area, and D3DFMT_UNKNOWN takes the current display format.
  presentParams = D3DPRESENT_PARAMETERS{};
  presentParams.BackBufferWidth = 0;
  presentParams.BackBufferHeight = 0;
  presentParams.BackBufferFormat = D3DFMT_UNKNOWN;
  presentParams.BackBufferCount = 1;
  presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
  presentParams.MultiSampleQuality = 0;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.hDeviceWindow = window;
  presentParams.Windowed = TRUE;
  presentParams.EnableAutoDepthStencil = TRUE;
  // 24 bits of depth and 8 of stencil, created with the back buffer and recreated on every reset.
  presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
  presentParams.Flags = 0;
  presentParams.FullScreen_RefreshRateInHz = 0;
  // Waits for the vertical retrace: the only frame pacing the program has.
  presentParams.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

  // A device that is not made would be followed as null by the next call.
  if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, deviceType, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &presentParams, &device)) ||
      !device) {
    // Nulled so that shutdown, from the destructor, does not release whatever CreateDevice may
    // have left there.
    device = nullptr;
    throw Exception(ErrorGraphicsDevice, kNoDevice);
  }

  // The cache is made after the declarations, and the shape meshes are built on the cache, so this
  // order must hold.
  if (!createVertexDeclarations(device)) throw Exception(ErrorGraphicsDevice, kNoDevice);
  resourceCache = new DX9ResourceCache(device);
  shapeMeshes = new ShapeMeshes(*resourceCache);
}

// currentTarget is dropped first because it may point at renderTarget; the cache releases its
// objects while the device still exists, and the device goes before the Direct3D object that made
// it.
void DX9Device::shutdown() {
  currentTarget = nullptr;
  delete renderTarget;
  renderTarget = nullptr;
  delete resourceCache;
  resourceCache = nullptr;
  delete shapeMeshes;
  shapeMeshes = nullptr;
  releaseVertexDeclarations();
  if (device) device->Release();
  device = nullptr;
  if (direct3d) direct3d->Release();
  direct3d = nullptr;
}

// Made on first use from back buffer 0, with the clear values as they are at that moment; a later
// change to clearColour or the other clear fields reaches it only after reset deletes it and a
// later call makes it again.
DX9RenderTarget* DX9Device::getRenderTarget() {
  if (!renderTarget) {
    IDirect3DSurface9* surface = nullptr;
    device->GetRenderTarget(0, &surface);
    renderTarget = new DX9RenderTarget(surface, clearFlags, clearColour, clearStencil, clearDepth);
  }
  return renderTarget;
}

bool DX9Device::checkLost() {
  if (!lost) return false;
  // Lost: skip the frame. Ready to reset: reset and skip this frame. Internal driver error or
  // other failure: throw. Otherwise the frame is drawn.
  const HRESULT level = device->TestCooperativeLevel();
  if (level == D3DERR_DRIVERINTERNALERROR) throw Exception(ErrorDeviceRestore, kDriverError);
  if (level == D3DERR_DEVICELOST) return true;
  if (level == D3DERR_DEVICENOTRESET) {
    reset();
    return true;
  }
  if (FAILED(level)) throw Exception(ErrorDeviceRestore, kUnknownFailure);
  // Success leaves `lost` set: the test runs again next frame, until a
  // reset clears it.
  return false;
}

// Checks the cooperative level before presenting, so a frame is not presented to a device that
// cannot show it.
void DX9Device::present() {
  HRESULT level = device->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) {
    lost = true;
    return;
  }
  if (level == D3DERR_DEVICENOTRESET) {
    // Waits 20 ms, then leaves the reset to checkLost at the start of the next frame.
    windowCalls->sleep(20);
    lost = true;
    return;
  }
  // A refused presentation also hands recovery to checkLost.
  if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr))) lost = true;
}

void DX9Device::setDisplayMode(int32_t width, int32_t height) {
  DisplayWindowState& s = windowState;
  // The screen size is read on the first call in the process only; later desktop changes are not
  // picked up.
  if (!s.screenRead) {
    s.screenRead = true;
    s.fullscreenWidth = windowCalls->getSystemMetrics(SM_CXSCREEN);
    s.fullscreenHeight = windowCalls->getSystemMetrics(SM_CYSCREEN);
  }
  // A nonzero size lands in the field for the current mode: the full-screen size when `fullscreen`
  // is set, the window's outer size otherwise.
  if (width != 0) (fullscreen ? s.fullscreenWidth : s.windowWidth) = width;
  if (height != 0) (fullscreen ? s.fullscreenHeight : s.windowHeight) = height;

  // Taken only on the way from windowed presentation into full screen; a call made while already
  // full screen skips this block.
  if (fullscreen && presentParams.Windowed) {
    // Into full screen: put the window's geometry and style aside.
    windowCalls->getClientRect(window, s.clientRect);
    windowCalls->getWindowRect(window, s.windowRect);
    s.clientWidth = s.clientRect.right - s.clientRect.left;
    s.clientHeight = s.clientRect.bottom - s.clientRect.top;
    s.windowWidth = s.windowRect.right - s.windowRect.left;
    s.windowHeight = s.windowRect.bottom - s.windowRect.top;
    presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentParams.BackBufferWidth = (UINT)s.fullscreenWidth;
    presentParams.BackBufferHeight = (UINT)s.fullscreenHeight;
    presentParams.Windowed = FALSE;
    // setWindowLong hands back the previous style, which is kept for the return to a window.
    s.savedStyle = windowCalls->setWindowLong(window, GWL_STYLE, WS_POPUP);
    s.saved = true;
    windowCalls->setWindowPos(window, InsertAfter::Top, 0, 0, s.fullscreenWidth, s.fullscreenHeight,
                              SWP_SHOWWINDOW | SWP_NOZORDER);
  } else if (!fullscreen) {
    if (!s.saved) {
      // Never full screen yet, so nothing was put aside: the window keeps
      // its current size (a zero-sized client area is what the saved values
      // would give) and its style, unless this call asks for a size.
      windowCalls->getClientRect(window, s.clientRect);
      windowCalls->getWindowRect(window, s.windowRect);
      s.clientWidth = s.clientRect.right - s.clientRect.left;
      s.clientHeight = s.clientRect.bottom - s.clientRect.top;
      if (width == 0) s.windowWidth = s.windowRect.right - s.windowRect.left;
      if (height == 0) s.windowHeight = s.windowRect.bottom - s.windowRect.top;
    }
    // The back buffer takes the client size saved on the way into full
    // screen; the window its outer size, which a windowed call may change.
    presentParams.BackBufferWidth = (UINT)s.clientWidth;
    presentParams.BackBufferHeight = (UINT)s.clientHeight;
    presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentParams.Windowed = TRUE;
    // The style is put back only if full screen once replaced it.
    if (s.saved) windowCalls->setWindowLong(window, GWL_STYLE, s.savedStyle);
    // Placed at the corner of the outer rectangle saved on the way into full screen.
    windowCalls->setWindowPos(window, InsertAfter::NotTopMost, s.windowRect.left, s.windowRect.top, s.windowWidth,
                              s.windowHeight, SWP_SHOWWINDOW);
  }

  if (width != 0 && height != 0 && fullscreen) {
    // A new full-screen size: back to the window, then full screen again.
    fullscreen = false;
    // Example, full screen at the desktop size, then setDisplayMode(1280, 720): the fields become
    // 1280x720, this call restores the window and resets, the next enters full screen with a
    // 1280x720 back buffer and resets, then the reset below runs a third time.
    setDisplayMode(0, 0);
    fullscreen = true;
    setDisplayMode(0, 0);
    windowCalls->showCursor(false);
  }
  // Every call ends here, so the new presentation parameters take effect only through this reset.
  reset();
}

// Default-pool resources and the render target's surface reference are released first, since
// Direct3D 9 refuses a reset while such resources are alive.
void DX9Device::reset() {
  resourceCache->releaseDefaultPool();
  if (currentTarget == renderTarget) currentTarget = nullptr;
  delete renderTarget;
  renderTarget = nullptr;

  HRESULT result = device->Reset(&presentParams);
  // The buffers stay released and `lost` stays set; checkLost calls reset again once the device
  // reports it is ready.
  if (result == D3DERR_DEVICELOST) {
    lost = true;
    return;
  }
  if (FAILED(result)) throw Exception(ErrorDeviceRestore, kResetFailed);
  lost = false;
  // The mode list is refreshed, then every released default-pool buffer is made again at its
  // recorded size.
  findDisplayModes();
  resourceCache->restoreDefaultPool();
}

// Example: an adapter offering 1920x1080 and 1280x1024 sets only modeFlags[3]; sizes outside
// kDisplayModeSizes are ignored.
void DX9Device::findDisplayModes() {
  for (bool& flag : modeFlags) flag = false;
  const UINT count = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    // A mode that cannot be enumerated is skipped, leaving its flag as it stands.
    if (FAILED(direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode))) continue;
    for (int m = 0; m < 4; ++m)
      if ((int32_t)mode.Width == kDisplayModeSizes[m].width && (int32_t)mode.Height == kDisplayModeSizes[m].height)
        modeFlags[m] = true;
  }
}

}  // namespace Thornwick
