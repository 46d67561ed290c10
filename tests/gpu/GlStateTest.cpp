// Render states on the GL device, checked by drawing and reading pixels back:
// culling as Direct3D names it, LESSEQUAL depth, clears that ignore the
// depth-write state, blending, the emulated alpha test, and constants that
// belong to the device rather than to a shader.
#include "GpuTest.h"

using namespace gputest;

namespace {

class GlState : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    colourPs = pixelShader("colour.ps");
    ASSERT_NE(colourPs, nullptr);
  }
  void TearDown() override {
    release(colourPs);
    GlDeviceTest::TearDown();
  }
  IDirect3DPixelShader9* colourPs = nullptr;
};

TEST_F(GlState, CullModeByWinding) {
  // Clockwise on screen: top, bottom right, bottom left (y points up in clip space).
  const std::vector<Vertex> clockwise = {{0, 0.8f, 0.5f, 0, 0}, {0.8f, -0.8f, 0.5f, 0, 0}, {-0.8f, -0.8f, 0.5f, 0, 0}};
  const std::vector<Vertex> counter = {{0, 0.8f, 0.5f, 0, 0}, {-0.8f, -0.8f, 0.5f, 0, 0}, {0.8f, -0.8f, 0.5f, 0, 0}};
  struct Case {
    DWORD cull;
    bool clockwiseTriangle;
    bool drawn;
  } cases[] = {
      {D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true}, {D3DCULL_CW, true, false},
      {D3DCULL_CW, false, true},  {D3DCULL_CCW, true, true},   {D3DCULL_CCW, false, false},
  };
  IDirect3DVertexBuffer9* cw = vertices(clockwise);
  IDirect3DVertexBuffer9* ccw = vertices(counter);
  for (const Case& c : cases) {
    SCOPED_TRACE("cull " + std::to_string(c.cull) + (c.clockwiseTriangle ? " clockwise" : " counter-clockwise"));
    clear(argb(255, 0, 0, 0));
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
    setColour(0, 1, 0);
    drawTriangles(c.clockwiseTriangle ? cw : ccw, 1, colourPs);
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), c.drawn ? argb(255, 0, 255, 0) : argb(255, 0, 0, 0)));
  }
}

TEST_F(GlState, DefaultCullingKeepsTheRendererQuadWinding) {
  clear(argb(255, 0, 0, 0));
  setColour(1, 1, 1);
  drawTriangles(vertices(screen()), 2, colourPs);
  EXPECT_TRUE(near(pixel(1, 1), argb(255, 255, 255, 255)));
  EXPECT_TRUE(near(pixel(kSize - 2, kSize - 2), argb(255, 255, 255, 255)));
}

TEST_F(GlState, SecondDrawAtEqualDepthPassesLessEqual) {
  clear(argb(255, 0, 0, 0));
  IDirect3DVertexBuffer9* quad = vertices(screen(0.5f));
  setColour(1, 0, 0);
  drawTriangles(quad, 2, colourPs);
  setColour(0, 0, 1);
  drawTriangles(quad, 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 0, 255)));
  // and a farther one is still rejected
  setColour(0, 1, 0);
  drawTriangles(vertices(screen(0.7f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 0, 255)));
}

TEST_F(GlState, ClearClearsDepthAfterAPassTurnedDepthWritesOff) {
  clear(argb(255, 0, 0, 0));
  setColour(1, 0, 0);
  drawTriangles(vertices(screen(0.2f)), 2, colourPs);  // depth 0.2 everywhere
  // The skybox and 2D passes leave depth writes off.
  ASSERT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
  drawTriangles(vertices(screen(0.9f)), 2, colourPs);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, TRUE), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE), D3D_OK);
  setColour(0, 1, 0);
  drawTriangles(vertices(screen(0.6f)), 2, colourPs);  // behind the old 0.2
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 255, 0)));
}

TEST_F(GlState, ZEnableOffNeitherTestsNorWritesDepth) {
  clear(argb(255, 0, 0, 0));
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
  setColour(1, 0, 0);
  drawTriangles(vertices(screen(0.1f)), 2, colourPs);
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, TRUE), D3D_OK);
  setColour(0, 1, 0);
  drawTriangles(vertices(screen(0.8f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 255, 0)));
}

TEST_F(GlState, AlphaBlendingWithSourceAlpha) {
  clear(argb(255, 0, 0, 255));
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
  setColour(1, 0, 0, 0.5f);
  drawTriangles(vertices(screen()), 2, colourPs);
  uint32_t p = pixel(kSize / 2, kSize / 2);
  EXPECT_TRUE(near(p & 0x00FFFFFF, argb(0, 128, 0, 127)));
  // With blending off again the source replaces what is there.
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
  drawTriangles(vertices(screen(0.4f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2) & 0x00FFFFFF, argb(0, 255, 0, 0)));
}

TEST_F(GlState, WireframeDrawsEdgesOnly) {
  clear(argb(255, 0, 0, 0));
  ASSERT_EQ(device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
  setColour(1, 1, 1);
  drawTriangles(vertices(rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2 - 8, kSize / 2 - 12), argb(255, 0, 0, 0)));  // inside, off the diagonal
}

TEST_F(GlState, ConstantAtItsRegisterReachesTheShader) {
  IDirect3DPixelShader9* ps = pixelShader("register9.ps");
  ASSERT_NE(ps, nullptr);
  const float regs[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};  // c8, c9, c10
  ASSERT_EQ(device->SetPixelShaderConstantF(8, regs[0], 3), D3D_OK);
  clear(argb(255, 0, 0, 0));
  drawTriangles(vertices(screen()), 2, ps);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 255, 0)));
  ps->Release();
}

TEST_F(GlState, ConstantsBelongToTheDeviceAcrossShaderSwitches) {
  IDirect3DPixelShader9* other = pixelShader("register9.ps");
  ASSERT_NE(other, nullptr);
  IDirect3DVertexBuffer9* quad = vertices(screen());
  clear(argb(255, 0, 0, 0));
  setColour(1, 0, 0);
  drawTriangles(quad, 2, colourPs);
  const float blue[4] = {0, 0, 1, 1};
  ASSERT_EQ(device->SetPixelShaderConstantF(9, blue, 1), D3D_OK);
  drawTriangles(quad, 2, other);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 0, 255)));
  // Back to the first shader without setting c0 again: still red.
  drawTriangles(quad, 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 255, 0, 0)));
  // A constant set while the other shader is bound reaches the next one.
  ASSERT_EQ(device->SetPixelShader(other), D3D_OK);
  setColour(0, 1, 0);
  drawTriangles(quad, 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 255, 0)));
  other->Release();
}

TEST_F(GlState, IntegerRegistersReachTheShader) {
  IDirect3DPixelShader9* ps = pixelShader("ints.ps");
  ASSERT_NE(ps, nullptr);
  const int regs[3][4] = {{200, 0, 0, 0}, {0, 0, 7, 0}, {0, 100, 0, 0}};
  ASSERT_EQ(device->SetPixelShaderConstantI(0, regs[0], 3), D3D_OK);
  clear(argb(255, 0, 0, 0));
  drawTriangles(vertices(screen()), 2, ps);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 200, 100, 0)));
  ps->Release();
}

// The device compiles a pixel shader's integer registers into it, a program
// per set of values for the first few sets; every draw still sees the
// values set for it, with those sets, past them and back.
TEST_F(GlState, IntegerRegistersChangingFromDrawToDrawReachTheShader) {
  IDirect3DPixelShader9* ps = pixelShader("ints.ps");
  ASSERT_NE(ps, nullptr);
  IDirect3DVertexBuffer9* quad = vertices(screen());
  for (int value : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 10, 120, 55}) {
    SCOPED_TRACE("i0.x " + std::to_string(value));
    const int regs[3][4] = {{value, 0, 0, 0}, {0, 0, 0, 0}, {0, 255 - value, 0, 0}};
    ASSERT_EQ(device->SetPixelShaderConstantI(0, regs[0], 3), D3D_OK);
    clear(argb(255, 0, 0, 0));
    drawTriangles(quad, 2, ps);
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, value, 255 - value, 0)));
  }
  ps->Release();
}

TEST_F(GlState, MatrixInFourRegistersTransformsColumnVectors) {
  // Moves the small square right by half the screen: x 0..0.5 clip -> pixels 48..63.
  setWorld({1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  clear(argb(255, 0, 0, 0));
  setColour(1, 1, 1);
  drawTriangles(vertices(rectangle(0, -0.25f, 0.5f, 0.25f, 0.5f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(40, kSize / 2), argb(255, 0, 0, 0)));
  EXPECT_TRUE(near(pixel(56, kSize / 2), argb(255, 255, 255, 255)));
}

TEST_F(GlState, DepthRunsZeroToOneInClipSpace) {
  // z = -0.5 lies in front of the near plane on Direct3D (but inside GL's -1..1).
  clear(argb(255, 0, 0, 0));
  setColour(1, 1, 1);
  drawTriangles(vertices(screen(-0.5f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 0, 0)));
  drawTriangles(vertices(screen(0.0f)), 2, colourPs);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 255, 255, 255)));
}

TEST_F(GlState, PixelShaderReadingWhatTheVertexShaderDoesNotWriteFailsToDraw) {
  IDirect3DPixelShader9* ps = pixelShader("vertexcolour.ps");  // reads COLOR0; quad.vs writes TEXCOORD0
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices(screen()), 0, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(quadVs), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
  ps->Release();
}

TEST_F(GlState, SecondGlDeviceIsRefusedWhileTheFirstLives) {
  IDirect3D9* other = Thornwick::gpu::createHeadlessDirect3D9(8, 8);
  ASSERT_NE(other, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  IDirect3DDevice9* second = nullptr;
  EXPECT_EQ(other->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &pp, &second), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(second, nullptr);
  other->Release();
}

TEST_F(GlState, DrawWithoutShadersOrStreamsIsRefused) {
  ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->SetVertexShader(quadVs), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(colourPs), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no stream 0
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // no indices
}

}  // namespace
