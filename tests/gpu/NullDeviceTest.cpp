// The recording null device: Direct3D 9's starting state, reference counts,
// the record of calls, injected results and adapter modes, with no GL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/d3dx9.h"

using namespace Thornwick;

namespace {

// Every test gets a device created in SetUp and released in TearDown. Both Release calls must
// return 0, so a test that takes a reference has to give it back first.
class NullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = gpu::createNullDirect3D9();
    ASSERT_NE(d3d, nullptr);
    // The back-buffer width and height are left at 0 here, and CreateDevice writes the size it
    // chose into pp.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    // The copy is taken after CreateDevice, so params holds the written-back values (1920 by 1080
    // with this adapter) that later tests reuse for Reset.
    params = pp;
  }
  void TearDown() override {
    // device is null when a test has released the device itself and cleared the pointer, as
    // ResourcesKeepTheDeviceAlive does.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    EXPECT_EQ(d3d->Release(), 0u);
  }
  const std::vector<std::string>& calls() { return gpu::recordedCalls(device); }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

TEST_F(NullDevice, CreationWritesBackTheBackBufferSize) {
  EXPECT_EQ(params.BackBufferWidth, 1920u);
  EXPECT_EQ(params.BackBufferHeight, 1080u);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1920u);
  EXPECT_EQ(desc.Height, 1080u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
  target->Release();
}

TEST_F(NullDevice, StartsFromDirect3DDefaults) {
  struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderStates[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},          {D3DRS_ZWRITEENABLE, TRUE},       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_CULLMODE, D3DCULL_CCW},        {D3DRS_ALPHABLENDENABLE, FALSE},  {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},     {D3DRS_ALPHATESTENABLE, FALSE},   {D3DRS_ALPHAREF, 0},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},     {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
  };
  for (auto& c : renderStates) {
    // 12345 matches none of the expected values, so a GetRenderState that leaves v untouched fails
    // the check.
    DWORD v = 12345;
    ASSERT_EQ(device->GetRenderState(c.state, &v), D3D_OK);
    EXPECT_EQ(v, c.value) << "render state " << c.state;
  }
  // Stages 0, 4 and 15 cover the first, a middle and the last sampler; stage 16 is refused in
  // RefusesBadCalls. The return codes are not checked here.
  for (DWORD stage : {0u, 4u, 15u}) {
    DWORD v = 0;
    device->GetSamplerState(stage, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, (DWORD)D3DTEXF_POINT);
    device->GetSamplerState(stage, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, (DWORD)D3DTEXF_POINT);
    device->GetSamplerState(stage, D3DSAMP_MIPFILTER, &v);
    EXPECT_EQ(v, (DWORD)D3DTEXF_NONE);
    device->GetSamplerState(stage, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, (DWORD)D3DTADDRESS_WRAP);
  }
}

TEST_F(NullDevice, RecordsCallsWithResourceNames) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);
  ASSERT_EQ(device->SetTexture(3, nullptr), D3D_OK);
  const float c[4] = {0.5f, 0.25f, 0, 1};
  ASSERT_EQ(device->SetPixelShaderConstantF(2, c, 1), D3D_OK);
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  // Enums are recorded as decimal numbers: 8 is D3DUSAGE_WRITEONLY, 1 is D3DPOOL_MANAGED, 7 is
  // D3DRS_ZENABLE and 8192 is D3DLOCK_DISCARD. Resources are named by kind and creation count
  // ("vb1"), and a null texture is "-". The Lock with size 0 is recorded as the whole buffer, 0 to
  // 64.
  std::vector<std::string> expected = {
      "CreateVertexBuffer 64 8 0 1 vb1", "SetRenderState 7 0",  "SetStreamSource 0 vb1 0 12",
      "SetTexture 3 -",                  "SetPixelShaderConstantF 2 1 0.5 0.25 0 1",
      "Lock vb1 0 64 8192",              "Unlock vb1",
  };
  EXPECT_EQ(calls(), expected);
  // Clearing empties the record. With recording off, the SetRenderState that follows adds nothing.
  gpu::clearRecordedCalls(device);
  gpu::setRecording(device, false);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  EXPECT_TRUE(calls().empty());
  vb->Release();
}

TEST_F(NullDevice, ResourcesKeepTheDeviceAliveAndUnbindThemselves) {
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  ASSERT_EQ(device->SetIndices(ib), D3D_OK);
  // The renderer releases its device before the particle buffer; the buffer
  // still works, and the device goes when the buffer does.
  EXPECT_EQ(device->Release(), 1u);
  // Cleared so that TearDown does not release the device a second time.
  device = nullptr;
  void* p = nullptr;
  EXPECT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  EXPECT_EQ(ib->Unlock(), D3D_OK);
  // The last reference goes with the buffer, which frees the device as well.
  EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(NullDevice, RefusesBadCalls) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  // Each call is refused for one bad argument: a zero-sized buffer, a non-index format, constants
  // starting past the register range, sampler 16, stream 2, and text that is not compiled shader
  // code.
  EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
  const float c[4] = {};
  EXPECT_EQ(device->SetVertexShaderConstantF(271, c, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetPixelShaderConstantF(224, c, 1), D3DERR_INVALIDCALL);
  const int i[4] = {};
  EXPECT_EQ(device->SetPixelShaderConstantI(16, i, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetStreamSource(2, nullptr, 0, 0), D3DERR_INVALIDCALL);
  const char notShader[] = "float4 main() : COLOR0 { return 0; }";
  IDirect3DPixelShader9* ps = nullptr;
  EXPECT_EQ(device->CreatePixelShader((const DWORD*)notShader, &ps), D3DERR_INVALIDCALL);
  EXPECT_EQ(ps, nullptr);
  // EndScene without a BeginScene is refused, and so is a second BeginScene inside a scene.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(NullDevice, InjectedResultsComeInOrderThenTheDeviceAnswers) {
  // Results are queued per call kind and used one per call, in order. Once a queue is empty, the
  // device gives its own answer, D3D_OK here.
  gpu::injectResults(device, gpu::Call::TestCooperativeLevel,
                     {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET});
  gpu::injectResults(device, gpu::Call::Reset, {D3DERR_DEVICELOST});
  gpu::injectResults(device, gpu::Call::Present, {D3DERR_DEVICELOST});
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  D3DPRESENT_PARAMETERS pp = params;
  pp.BackBufferWidth = 1280;
  pp.BackBufferHeight = 720;
  EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Both Reset calls are recorded, the one answered with an injected error as well as the one that
  // succeeded, so the entry appears twice. calls() returns the same vector both times, so begin
  // and end belong to one range.
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "Reset 1280 720 1"), 2);
}

TEST_F(NullDevice, ResetRestoresDefaultsAndIsRefusedWithLiveDefaultPoolBuffers) {
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  IDirect3DVertexBuffer9* glyphs = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(262144, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &glyphs,
                                       nullptr),
            D3D_OK);
  D3DPRESENT_PARAMETERS pp = params;
  // Reset is refused while a D3DPOOL_DEFAULT buffer is alive. Once it is released, Reset succeeds
  // and sets D3DRS_CULLMODE back to its default.
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
  glyphs->Release();
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  DWORD cull = 0;
  device->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, (DWORD)D3DCULL_CCW);
}

TEST(NullAdapter, ModeListIsInjectable) {
  IDirect3D9* d3d = gpu::createNullDirect3D9();
  // A new adapter has no modes.
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
  // The list becomes the modes, and 2560 by 1440 becomes the desktop size that
  // GetAdapterDisplayMode reports.
  gpu::setAdapterModes(d3d, {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}}, 2560, 1440);
  ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
  // Modes are counted per format, so A8R8G8B8 finds none.
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
  D3DDISPLAYMODE m{};
  ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &m), D3D_OK);
  EXPECT_EQ(m.Width, 1920u);
  EXPECT_EQ(m.Height, 1080u);
  // Index 2 is one past the end of the two-mode list.
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &m), D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &m), D3D_OK);
  EXPECT_EQ(m.Width, 2560u);
  EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
  d3d->Release();
}

TEST(Direct3DCreate9, NeedsTheSdkVersionAndSdlVideo) {
  // Any version other than D3D_SDK_VERSION gets null. The second check runs only while SDL video
  // is not initialised, because the real object needs it.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

}  // namespace
