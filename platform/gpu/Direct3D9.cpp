// The Direct3D objects: the adapter (its desktop and full-screen modes) and
// device creation, for the SDL window, the headless GL context and the null
// device. The mode list can be replaced, since SDL's offscreen driver has
// none to offer.
#include <SDL.h>

#include <optional>

#include "platform/gpu/DeviceBase.h"

namespace Thornwick::gpu {

namespace {

enum class Kind { Window, Headless, Null };

// The one adapter (index 0) for each kind. Window asks SDL for its modes and desktop; Headless
// reports the size it was made with; Null reports a fixed mode. A mode list or desktop given
// through setModes takes the place of what the kind would report.
class Direct3D final : public RefCounted<IDirect3D9> {
 public:
  Direct3D(Kind kind, UINT width, UINT height) : kind_(kind), windowWidth_(width), windowHeight_(height) {}

  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    // Only adapter 0 in X8R8G8B8 has modes; any other pairing counts none.
    if (adapter != 0 || format != D3DFMT_X8R8G8B8) return 0;
    return (UINT)modes().size();
  }

  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
    if (!out || adapter != 0 || format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    // modes() builds the list afresh on every call, so for Window the index is into what SDL
    // reports at that moment.
    std::vector<D3DDISPLAYMODE> list = modes();
    if (mode >= list.size()) return D3DERR_INVALIDCALL;
    *out = list[mode];
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (!out || adapter != 0) return D3DERR_INVALIDCALL;
    // A desktop set by setModes wins over every kind's own answer.
    if (desktop_) {
      *out = *desktop_;
      return D3D_OK;
    }
    if (kind_ == Kind::Window) {
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(0, &m) != 0) return D3DERR_NOTAVAILABLE;
      *out = {(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8};
      return D3D_OK;
    }
    if (kind_ == Kind::Headless) {
      *out = {windowWidth_, windowHeight_, 60, D3DFMT_X8R8G8B8};
    } else {
      *out = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    }
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override {
    return adapter == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (!caps || adapter != 0) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS9{};
    caps->DeviceType = type;
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND window, DWORD, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!params || adapter != 0) return D3DERR_INVALIDCALL;
    // The null device ignores the window and cannot fail here.
    if (kind_ == Kind::Null) {
      *device = createNullDevice(this, *params);
      return D3D_OK;
    }
    if (kind_ == Kind::Window && !window) return D3DERR_INVALIDCALL;
    HRESULT result = D3D_OK;
    *device = createGlDevice(this, kind_ == Kind::Window ? window : nullptr, windowWidth_, windowHeight_, *params,
                             result);
    return *device ? D3D_OK : result;
  }

  void setModes(const std::vector<D3DDISPLAYMODE>& modes, UINT desktopWidth, UINT desktopHeight) {
    injectedModes_ = modes;
    // Formats are forced to X8R8G8B8, the only format the count and enumeration accept.
    for (auto& m : *injectedModes_) m.Format = D3DFMT_X8R8G8B8;
    // A zero width or height leaves any earlier desktop in place.
    if (desktopWidth && desktopHeight) desktop_ = D3DDISPLAYMODE{desktopWidth, desktopHeight, 60, D3DFMT_X8R8G8B8};
  }

 private:
  std::vector<D3DDISPLAYMODE> modes() const {
    if (injectedModes_) return *injectedModes_;
    std::vector<D3DDISPLAYMODE> list;
    if (kind_ != Kind::Window) return list;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
      // Modes under 24 bits per pixel are left out.
      if (SDL_BITSPERPIXEL(m.format) < 24) continue;  // 24 and 32-bit colour only
      list.push_back({(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8});
    }
    return list;
  }

  Kind kind_;
  UINT windowWidth_, windowHeight_;
  std::optional<std::vector<D3DDISPLAYMODE>> injectedModes_;
  std::optional<D3DDISPLAYMODE> desktop_;
};

// Null for any device that is not one of ours; each free function below then does nothing, or
// returns false or an empty list.
DeviceBase* base(IDirect3DDevice9* device) { return dynamic_cast<DeviceBase*>(device); }

}  // namespace

IDirect3D9* createHeadlessDirect3D9(UINT windowWidth, UINT windowHeight) {
  // A headless adapter needs a nonzero size.
  if (windowWidth == 0 || windowHeight == 0) return nullptr;
  return new Direct3D(Kind::Headless, windowWidth, windowHeight);
}

IDirect3D9* createNullDirect3D9() { return new Direct3D(Kind::Null, 0, 0); }

void setAdapterModes(IDirect3D9* direct3d, const std::vector<D3DDISPLAYMODE>& modes, UINT desktopWidth,
                     UINT desktopHeight) {
  if (auto* d = dynamic_cast<Direct3D*>(direct3d)) d->setModes(modes, desktopWidth, desktopHeight);
}

void injectResults(IDirect3DDevice9* device, Call call, const std::vector<HRESULT>& results) {
  if (auto* d = base(device)) d->injectResults(call, results);
}

void setFramePacing(IDirect3DDevice9* device, bool on) {
  if (auto* d = base(device)) d->pacer().setEnabled(on);
}

void setDepthFirst(IDirect3DDevice9* device, bool on) {
  if (auto* d = base(device)) d->setDepthFirst(on);
}

const std::vector<std::string>& recordedCalls(IDirect3DDevice9* device) {
  // A static empty list, so the returned reference stays valid when the device is not ours.
  static const std::vector<std::string> none;
  auto* d = base(device);
  return d ? d->calls() : none;
}

void clearRecordedCalls(IDirect3DDevice9* device) {
  if (auto* d = base(device)) d->clearCalls();
}

void setRecording(IDirect3DDevice9* device, bool on) {
  if (auto* d = base(device)) d->setRecording(on);
}

bool readBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height) {
  auto* d = base(device);
  return d && d->readBackBuffer(argb, width, height);
}

bool readWindow(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height) {
  auto* d = base(device);
  return d && d->readWindow(argb, width, height);
}

bool isOpaque(IDirect3DBaseTexture9* texture) {
  const TextureData* t = texture ? textureData(texture) : nullptr;
  return t && t->opaque;
}

}  // namespace Thornwick::gpu

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  // Refuses a mismatched SDK version, and refuses when SDL's video subsystem is not running, since
  // the Window kind queries it.
  if (sdkVersion != D3D_SDK_VERSION || SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  return new Thornwick::gpu::Direct3D(Thornwick::gpu::Kind::Window, 0, 0);
}
