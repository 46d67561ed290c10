// The null device: Direct3D 9's state and objects without anything behind
// them. Every back-end hook succeeds, so logic that drives the device (resets,
// lost devices, passes, resource lifetimes) runs and is recorded with no GL.
#include "platform/gpu/DeviceBase.h"

namespace Thornwick::gpu {

namespace {

class NullDevice final : public DeviceBase {
 public:
  NullDevice(IDirect3D9* owner, const D3DPRESENT_PARAMETERS& params) : DeviceBase(owner, params) {
    setRecording(true);
  }

 protected:
  HRESULT createBuffer(BufferData&) override { return D3D_OK; }
  void updateBuffer(BufferData&, UINT, UINT, bool) override {}
  void destroyBuffer(BufferData&) override {}
  HRESULT uploadTexture(TextureData&, const Image&, bool) override { return D3D_OK; }
  void destroyTexture(TextureData&) override {}
  HRESULT createShader(ShaderData&) override { return D3D_OK; }
  void destroyShader(const void*, ShaderData&) override {}
  HRESULT clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
  HRESULT draw(const DrawCall&) override { return D3D_OK; }
  HRESULT reset(const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }
  HRESULT present() override { return D3D_OK; }
  void resolveBackBufferSize(D3DPRESENT_PARAMETERS& params) override {
    // A window as large as the adapter's desktop.
    D3DDISPLAYMODE mode{};
    owner_->GetAdapterDisplayMode(0, &mode);
    if (params.BackBufferWidth == 0) params.BackBufferWidth = mode.Width;
    if (params.BackBufferHeight == 0) params.BackBufferHeight = mode.Height;
  }
};

}  // namespace

IDirect3DDevice9* createNullDevice(IDirect3D9* owner, D3DPRESENT_PARAMETERS& params) {
  auto* device = new NullDevice(owner, params);
  device->settleParams(params);
  return device;
}

}  // namespace Thornwick::gpu
