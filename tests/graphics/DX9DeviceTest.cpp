// The device on the recording null Direct3D: creation, the window and
// full-screen state machine, lost and not-reset devices, the mode flags.
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/GraphicsTest.h"
#include "graphics/ShapeMeshes.h"

using namespace graphicstest;

namespace {

// A Direct3D whose CreateDevice fails; everything else is the null one's.
class RefusingDirect3D : public IDirect3D9 {
 public:
  // Wraps the null Direct3D and starts with one reference, the one the factory hands to the
  // device.
  RefusingDirect3D() : inner(gpu::createNullDirect3D9()) {}
  ULONG AddRef() override { return ++refs; }
  // When the count reaches zero the wrapper releases the null Direct3D it owns and then deletes
  // itself, so one Release from the device frees both objects.
  ULONG Release() override {
    if (--refs) return refs;
    inner->Release();
    delete this;
    return 0;
  }
  // Each adapter query goes to the null Direct3D, so device creation is the only step where this
  // wrapper differs from it.
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override { return inner->GetAdapterModeCount(a, f); }
  HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* o) override {
    return inner->EnumAdapterModes(a, f, m, o);
  }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* o) override { return inner->GetAdapterDisplayMode(a, o); }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
    return inner->CheckDeviceType(a, t, d, b, w);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* c) override { return inner->GetDeviceCaps(a, t, c); }
  // Always refuses: the out pointer is set to null and D3DERR_NOTAVAILABLE is returned, whatever
  // the parameters are.
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** device) override {
    *device = nullptr;
    return D3DERR_NOTAVAILABLE;
  }

 private:
  IDirect3D9* inner;
  ULONG refs = 1;
};

// Passes only if the call throws an Exception whose code and message both match exactly. A call
// that returns normally records a failure. An exception of any other type is not caught here and
// escapes to the test.
void expectException(const std::function<void()>& call, int32_t code, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (Exception& e) {
    EXPECT_EQ(e.getCode(), code);
    EXPECT_EQ(std::string(e.getMessage()), message);
  }
}

// The text expected with code 1010, compared in full.
const char* const kNoDevice =
    "DX9Device could not be created. Do you have DirectX 9 installed and compatible hardware?";

}  // namespace

TEST(DX9DeviceCreation, WithoutDirect3DOrDeviceThrows1010) {
  FakeWindow window;
  // The first factory gives no Direct3D at all, and the second gives one that refuses every
  // device. Both must end in 1010 and leave the device pointer null.
  const std::vector<DX9Device::Direct3DFactory> factories = {
      [](UINT) { return (IDirect3D9*)nullptr; },
      [](UINT) { return (IDirect3D9*)new RefusingDirect3D(); },
  };
  for (const auto& factory : factories) {
    DX9Device dx(factory, &window);
    expectException([&] { dx.init(nullptr); }, 1010, kNoDevice);
    EXPECT_EQ(dx.device, nullptr);
  }
  // Without SDL's video the real Direct3D is not there either (unless a
  // test before this one in the same process started it).
  if (IDirect3D9* up = Direct3DCreate9(D3D_SDK_VERSION)) {
    up->Release();
    return;
  }
  // A default-constructed device goes to the real Direct3D rather than to a supplied factory.
  DX9Device real;
  expectException([&] { real.init(nullptr); }, 1010, kNoDevice);
}

TEST_F(NullDeviceTest, StartsWindowedWithThePresentationParametersAndItsParts) {
  const D3DPRESENT_PARAMETERS& pp = dx->presentParams;
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.Windowed, TRUE);
  EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
  EXPECT_FALSE(dx->fullscreen);
  EXPECT_FALSE(dx->lost);
  EXPECT_EQ(dx->name, "DirectX9");
  ASSERT_NE(dx->resourceCache, nullptr);
  ASSERT_NE(dx->shapeMeshes, nullptr);
  // No render state is set at creation: Direct3D's defaults hold.
  EXPECT_EQ(countLines(deviceCalls(), "SetRenderState"), 0);

  // The eight declarations with their strides' worth of elements.
  struct Expected {
    IDirect3DVertexDeclaration9* declaration;
    std::vector<std::vector<int>> elements;  // stream, offset, type, usage, index
  };
  // Offsets follow from the sizes of the elements before them. FLOAT3 takes 12 bytes, so the
  // normal sits at 12, the texcoord at 24, the tangent at 32 and the binormal at 44. UBYTE4 takes
  // 4 bytes, so the blend weights come at 56 plus 4, which is 60. The instanced declaration reads
  // two FLOAT4 rows from stream 1, at offsets 0 and 16, with texcoord indices 1 and 2.
  const Expected table[] = {
      {VertexP3, {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}}},
      {VertexP3T2, {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}}},
      {VertexP3N3T2,
       {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}}},
      {VertexP2, {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION, 0}}},
      {VertexP2T2, {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION, 0}, {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}}},
      {VertexP3N3T2TB,
       {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
        {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0}}},
      {VertexSkinned,
       {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
        {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0}, {0, 56, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 60, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0}}},
      {VertexP2T2Instanced,
       {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION, 0}, {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
        {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 1}, {1, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 2}}},
  };
  for (const Expected& e : table) {
    ASSERT_NE(e.declaration, nullptr);
    UINT count = 0;
    // A null buffer asks Direct3D 9 only for the element count. That count includes the closing
    // D3DDECL_END element, which is why the check below adds one.
    ASSERT_EQ(e.declaration->GetDeclaration(nullptr, &count), D3D_OK);
    std::vector<D3DVERTEXELEMENT9> got(count);
    e.declaration->GetDeclaration(got.data(), &count);
    ASSERT_EQ(count, e.elements.size() + 1);
    for (size_t i = 0; i < e.elements.size(); ++i) {
      const auto& want = e.elements[i];
      EXPECT_EQ((int)got[i].Stream, want[0]);
      EXPECT_EQ((int)got[i].Offset, want[1]);
      EXPECT_EQ((int)got[i].Type, want[2]);
      EXPECT_EQ((int)got[i].Method, D3DDECLMETHOD_DEFAULT);
      EXPECT_EQ((int)got[i].Usage, want[3]);
      EXPECT_EQ((int)got[i].UsageIndex, want[4]);
    }
  }

  // Shutdown must clear the shared declaration pointers and the device. Otherwise a later device
  // would see stale declarations.
  dx->shutdown();
  EXPECT_EQ(VertexP3, nullptr);
  EXPECT_EQ(VertexP2T2Instanced, nullptr);
  EXPECT_EQ(dx->device, nullptr);
}

// What Graphics does at start-up and on "GFX_TOGGLE_FULLSCREEN".
static void toggle(DX9Device& dx) {
  // A size of zero makes setDisplayMode choose the size itself: the desktop size for full screen,
  // or the saved window for windowed, as the tests below show.
  dx.fullscreen = !dx.fullscreen;
  dx.setDisplayMode(0, 0);
}

TEST_F(NullDeviceTest, ToggledTwiceReturnsToFullScreenAtTheSameSize) {
  toggle(*dx);  // start-up: full screen at the desktop size
  EXPECT_EQ(dx->presentParams.Windowed, FALSE);
  // The null adapter's desktop size becomes the full-screen back buffer on the first switch.
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1920u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 1080u);
  EXPECT_EQ(dx->presentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(window.style, WS_POPUP);

  window.calls.clear();
  toggle(*dx);  // to the window: its outer size, place and style come back
  EXPECT_EQ(dx->presentParams.Windowed, TRUE);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1280u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 720u);
  EXPECT_EQ(window.style, 0x00CF0000u);
  // -16 is the Win32 style index. 13565952 is 0x00CF0000, the style checked above, and 2147483648
  // is 0x80000000, the value of WS_POPUP. The outer size 1296 by 759 is the client 1280 by 720
  // plus 16 and 39 for the frame.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"SetWindowLong -16 13565952",
                                                    "SetWindowPos notopmost 100 100 1296 759 64"}));

  window.calls.clear();
  toggle(*dx);
  EXPECT_EQ(dx->presentParams.Windowed, FALSE);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1920u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 1080u);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"SetWindowLong -16 2147483648", "SetWindowPos 0 0 1920 1080 68"}));
  // One reset for each of the three toggles.
  EXPECT_EQ(resets(), 3);
  // The screen is asked once, on the first switch.
  EXPECT_EQ(DX9Device::windowState.fullscreenWidth, 1920);
  EXPECT_EQ(countLines(window.calls, "GetSystemMetrics"), 0);
}

TEST_F(NullDeviceTest, ANewFullScreenSizeRestoresTheWindowFirstAndHidesTheCursor) {
  toggle(*dx);
  const int before = resets();
  window.calls.clear();
  dx->setDisplayMode(1280, 720);
  // Three resets in all. The recorded calls show the window restored before the new full-screen
  // size is applied, and the cursor hidden last.
  EXPECT_EQ(resets() - before, 3);
  EXPECT_TRUE(dx->fullscreen);
  EXPECT_EQ(dx->presentParams.Windowed, FALSE);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1280u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 720u);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"SetWindowLong -16 13565952",
                                                    "SetWindowPos notopmost 100 100 1296 759 64",
                                                    "SetWindowLong -16 2147483648", "SetWindowPos 0 0 1280 720 68",
                                                    "ShowCursor 0"}));
  // Back in the window later, the back buffer has the window's client size.
  toggle(*dx);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1280u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 720u);
  // Outer width 1296 is the 1280 client width plus the 16 of the frame.
  EXPECT_EQ(window.frame.right - window.frame.left, 1296);
}

TEST_F(NullDeviceTest, AWindowedSizeChangesOnlyTheOuterWindow) {
  toggle(*dx);
  toggle(*dx);
  window.calls.clear();
  dx->setDisplayMode(1024, 700);
  EXPECT_EQ(dx->presentParams.Windowed, TRUE);
  // In windowed mode a new size moves only the outer window. The back buffer keeps the client size
  // saved for full screen.
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1280u);  // the client size saved for full screen
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 720u);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"SetWindowLong -16 13565952",
                                                    "SetWindowPos notopmost 100 100 1024 700 64"}));
  // Full screen again, and the window it comes back to has the new size.
  toggle(*dx);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1920u);
  toggle(*dx);
  EXPECT_EQ(window.frame.right - window.frame.left, 1024);
  EXPECT_EQ(window.frame.bottom - window.frame.top, 700);
  // A 1024 by 700 outer window less the 16 by 39 frame gives this 1008 by 661 client area.
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1008u);  // the client area of that window
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 661u);
}

TEST_F(NullDeviceTest, WindowedBeforeAnyFullScreenKeepsTheCurrentWindow) {
  // With nothing put aside yet, the saved sizes would all be 0.
  dx->setDisplayMode(0, 0);
  EXPECT_EQ(dx->presentParams.Windowed, TRUE);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1280u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 720u);
  EXPECT_EQ(window.style, 0x00CF0000u);  // untouched
  // With nothing saved yet, the window is put back at its current place and outer size, and no
  // style is written.
  EXPECT_EQ(window.calls.back(), "SetWindowPos notopmost 100 100 1296 759 64");

  dx->setDisplayMode(800, 600);
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 1280u);
  EXPECT_EQ(window.calls.back(), "SetWindowPos notopmost 100 100 800 600 64");
  // One reset for each setDisplayMode call.
  EXPECT_EQ(resets(), 2);

  // The player drags the window larger: a later switch without a size keeps
  // that size, not the one last asked for.
  window.frame = {120, 90, 1120, 790};
  window.clientWidth = 984;
  window.clientHeight = 661;
  dx->setDisplayMode(0, 0);
  // The dragged frame {120, 90, 1120, 790} gives place 120, 90 and outer size 1000 by 700. The
  // back buffer then takes the window's reported client size of 984 by 661.
  EXPECT_EQ(window.calls.back(), "SetWindowPos notopmost 120 90 1000 700 64");
  EXPECT_EQ(dx->presentParams.BackBufferWidth, 984u);
  EXPECT_EQ(dx->presentParams.BackBufferHeight, 661u);
}

TEST_F(NullDeviceTest, ModeFlagsFollowTheAdapterModes) {
  auto mode = [](UINT w, UINT h, UINT hz = 60) { return D3DDISPLAYMODE{w, h, hz, D3DFMT_X8R8G8B8}; };
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<bool> flags;
  } cases[] = {
      {{mode(800, 600), mode(1366, 768)}, {false, false, false, false}},
      {{mode(1280, 720, 60), mode(1280, 720, 75), mode(1280, 1024)}, {false, true, false, false}},
      {{mode(1920, 1080, 144), mode(1024, 768, 75)}, {true, false, false, true}},
      {{mode(1024, 768), mode(1280, 720), mode(1600, 900), mode(1920, 1080), mode(2560, 1440)},
       {true, true, true, true}},
  };
  for (const Case& c : cases) {
    // Each case drops the fixture's device and builds a fresh one that offers only that case's
    // modes.
    dx.reset();
    makeDevice(c.modes);
    dx->findDisplayModes();
    // The cases tie the four flags to 1024x768, 1280x720, 1600x900 and 1920x1080, in that order.
    // The refresh rate does not matter, a size listed twice sets its flag once, and other sizes
    // such as 1366x768 or 2560x1440 set no flag.
    EXPECT_EQ(std::vector<bool>(dx->modeFlags, dx->modeFlags + 4), c.flags);
  }
  // The null adapter offers no modes at all.
  dx.reset();
  makeDevice();
  dx->findDisplayModes();
  EXPECT_EQ(std::vector<bool>(dx->modeFlags, dx->modeFlags + 4), std::vector<bool>(4, false));
}

TEST_F(NullDeviceTest, ALostDeviceSkipsFramesUntilItIsResetThenDraws) {
  using gpu::Call;
  auto frame = [&] {  // one frame as Graphics runs it: true when drawn
    // checkLost returns true when the frame must be skipped. The recorded calls show that it asks
    // the device only while it is marked lost; otherwise present makes the check.
    if (dx->checkLost()) return false;
    dx->present();
    return true;
  };
  // The results are used up in order, one for each TestCooperativeLevel call, and the null
  // device's own answers come after that.
  gpu::injectResults(dx->device, Call::TestCooperativeLevel,
                     {D3DERR_DEVICELOST,                       // present: lost, nothing shown
                      D3DERR_DEVICELOST,                       // next frame: still lost
                      D3DERR_DEVICENOTRESET});                 // reset inside checkLost
  gpu::clearRecordedCalls(dx->device);
  EXPECT_TRUE(frame());
  EXPECT_TRUE(dx->lost);
  EXPECT_EQ(countLines(deviceCalls(), "Present"), 0);
  EXPECT_FALSE(frame());
  // checkLost performs the reset on DEVICENOTRESET but still returns true, so that frame is not
  // drawn either.
  EXPECT_FALSE(frame());  // the frame of the reset is skipped too
  EXPECT_FALSE(dx->lost);
  EXPECT_EQ(resets(), 1);
  gpu::clearRecordedCalls(dx->device);
  EXPECT_TRUE(frame());
  EXPECT_EQ(deviceCalls(), (std::vector<std::string>{"TestCooperativeLevel", "Present"}));
}

TEST_F(NullDeviceTest, PresentationTroubleMarksTheDeviceLost) {
  using gpu::Call;
  // Not reset at presentation: a short sleep, no presentation.
  gpu::injectResults(dx->device, Call::TestCooperativeLevel, {D3DERR_DEVICENOTRESET});
  // The recorded calls show the 20 ms sleep and no Present call.
  dx->present();
  EXPECT_TRUE(dx->lost);
  EXPECT_EQ(window.calls.back(), "Sleep 20");
  EXPECT_EQ(countLines(deviceCalls(), "Present"), 0);

  // A cooperative device while lost: drawn, but asked again next frame.
  EXPECT_FALSE(dx->checkLost());
  EXPECT_TRUE(dx->lost);
  gpu::clearRecordedCalls(dx->device);
  EXPECT_FALSE(dx->checkLost());
  EXPECT_EQ(countLines(deviceCalls(), "TestCooperativeLevel"), 1);

  // A failed presentation.
  dx->reset();
  EXPECT_FALSE(dx->lost);
  gpu::injectResults(dx->device, Call::Present, {E_FAIL});
  dx->present();
  EXPECT_TRUE(dx->lost);
}

TEST_F(NullDeviceTest, AResetThatMeetsALostDeviceWaitsForTheNextChance) {
  using gpu::Call;
  // A dynamic buffer in the default pool, which has to be released before a reset and recreated
  // after it.
  auto* debugBuffer = dx->resourceCache->createVertexBuffer(24576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                            D3DPOOL_DEFAULT).get();
  gpu::injectResults(dx->device, Call::Reset, {D3DERR_DEVICELOST});
  toggle(*dx);
  EXPECT_TRUE(dx->lost);
  // A reset that meets a lost device leaves the buffer released and the device marked lost. The
  // next checkLost that sees DEVICENOTRESET performs the reset and brings the buffer back.
  EXPECT_EQ(debugBuffer->object(), nullptr);  // released for the reset, not yet back
  gpu::injectResults(dx->device, Call::TestCooperativeLevel, {D3DERR_DEVICENOTRESET});
  EXPECT_TRUE(dx->checkLost());
  EXPECT_FALSE(dx->lost);
  EXPECT_NE(debugBuffer->object(), nullptr);
}

TEST_F(NullDeviceTest, UnrepairableDevicesThrow1011) {
  using gpu::Call;
  struct Case {
    Call call;
    HRESULT result;
    const char* message;
  } cases[] = {
      {Call::TestCooperativeLevel, D3DERR_DRIVERINTERNALERROR, "Internal Driver Error"},
      {Call::TestCooperativeLevel, E_FAIL, "Why you break grapics? "},
      {Call::TestCooperativeLevel, D3DERR_OUTOFVIDEOMEMORY, "Why you break grapics? "},
      {Call::Reset, E_FAIL, "Why would you break Graphics like that?"},
  };
  for (const Case& c : cases) {
    // Marking the device lost makes checkLost ask TestCooperativeLevel. In the Reset case,
    // DEVICENOTRESET comes first so that checkLost goes on to call Reset. The messages are
    // compared exactly, including the trailing space.
    dx->lost = true;
    if (c.call == Call::Reset)
      gpu::injectResults(dx->device, Call::TestCooperativeLevel, {D3DERR_DEVICENOTRESET});
    gpu::injectResults(dx->device, c.call, {c.result});
    expectException([&] { dx->checkLost(); }, 1011, c.message);
  }
}

TEST_F(NullDeviceTest, TheRenderTargetIsMadeOnDemandAndAgainAfterAReset) {
  // The render target is built on the first call and the same pointer comes back afterwards. It
  // takes the back buffer's size and clears only depth, to 1.0.
  DX9RenderTarget* target = dx->getRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target, dx->getRenderTarget());
  EXPECT_EQ(target->width, dx->presentParams.BackBufferWidth);
  EXPECT_EQ(target->height, dx->presentParams.BackBufferHeight);
  EXPECT_EQ(target->clearFlags, (uint32_t)D3DCLEAR_ZBUFFER);
  EXPECT_EQ(target->clearColour, 0xFF000000u);
  EXPECT_EQ(target->clearDepth, 1.0f);
  EXPECT_EQ(target->name, "DX9RenderTarget");
  toggle(*dx);
  // A mode switch discards the target. The next request rebuilds it at the new 1920-wide back
  // buffer.
  EXPECT_EQ(dx->renderTarget, nullptr);
  EXPECT_EQ(dx->getRenderTarget()->width, 1920u);
}
