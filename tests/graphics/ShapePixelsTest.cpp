// The shape meshes drawn with the renderer's shaders on a GL device (EGL
// surfaceless, Mesa's llvmpipe), checked by the pixels read back: where each
// shape lands, which faces the shape pass's clockwise culling keeps, and
// which texels its texture coordinates reach. The shape pass is drawn with
// the states, constants and stride the graphics frame gives it.
#include <unistd.h>

#include <cmath>

#include "graphics/DX9DebugLine.h"
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/MeshManager.h"
#include "graphics/GraphicsTest.h"
#include "graphics/ShapeMeshes.h"

using namespace graphicstest;
using enum Thornwick::ShapeType;

namespace {

constexpr UINT kSize = 128;
constexpr uint32_t kBackground = 0xFF202020;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// 4x4 matrices stored row by row, for column vectors.
struct Mat {
  float m[16];
  static Mat rows(std::initializer_list<float> r3x3) {
    Mat out = identity();
    auto it = r3x3.begin();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out.m[r * 4 + c] = *it++;
    return out;
  }
  static Mat identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
  Mat operator*(const Mat& b) const {
    Mat out{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out.m[r * 4 + c] += m[r * 4 + k] * b.m[k * 4 + c];
    return out;
  }
  // The layout shader constants take.
  Mat transposed() const {
    Mat out{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = m[r * 4 + c];
    return out;
  }
};

// Quarter turns that bring each cube face (as ShapeMeshes turns the plane)
// back to the front.
const Mat kFront = Mat::identity();
const Mat kFromRight = Mat::rows({0, 0, -1, 0, 1, 0, 1, 0, 0});   // +x face to the front
const Mat kFromBack = Mat::rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
const Mat kFromLeft = Mat::rows({0, 0, 1, 0, 1, 0, -1, 0, 0});
const Mat kFromTop = Mat::rows({1, 0, 0, 0, 0, -1, 0, 1, 0});      // +y to the front
const Mat kFromBottom = Mat::rows({1, 0, 0, 0, 0, 1, 0, -1, 0});

// A parallel view down -z: x and y scaled by 1.6, depth 0.5 - 0.4 z, so
// nearer is smaller and every shape lies inside the depth range.
const Mat kOrtho = {{1.6f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, -0.4f, 0.5f, 0, 0, 0, 1}};

struct Probe {
  float x, y;         // clip space
  uint32_t expected;  // kBackground for nothing drawn
};

class ShapePixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    dx = makeHeadlessDevice(kSize, window, why);
    if (!dx) GTEST_SKIP() << "no headless GL device here: " << why;
    device = dx->device;
    cache = dx->resourceCache;
    dir = std::filesystem::temp_directory_path() / ("ostrel_shapes_" + std::to_string(getpid()));
    // Quadrants, top row first: red, green / blue, white.
    writeDds((dir / "quadrants.dds").string(), 2, 2, {kRed, kGreen, kBlue, kWhite});
    writeDds((dir / "sky.dds").string(), 1, 1,
             {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF}, true);
    quadrants = cache->loadTexture((dir / "quadrants.dds").string());
    ASSERT_NE(quadrants->object(), nullptr);
  }

  void TearDown() override {
    dx.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  template <class Shader>
  Shader* shader(const std::string& name) {
    auto* s = dynamic_cast<Shader*>(cache->getShader(name));
    EXPECT_NE(s, nullptr) << name;
    return s;
  }

  void begin(uint32_t background = kBackground) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0), D3D_OK);
  }

  void end() {
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w = 0, h = 0;
    ASSERT_TRUE(gpu::readBackBuffer(device, pixels, w, h));
    ASSERT_EQ(w, kSize);
    ASSERT_EQ(h, kSize);
  }

  uint32_t at(float x, float y) const {
    int column = std::clamp((int)((x + 1) * 0.5f * kSize), 0, (int)kSize - 1);
    int row = std::clamp((int)((1 - y) * 0.5f * kSize), 0, (int)kSize - 1);
    // The back buffer is X8R8G8B8: what its alpha holds means nothing.
    return pixels[row * kSize + column] | 0xFF000000u;
  }

  void expectProbes(const std::vector<Probe>& probes, const std::string& what) {
    for (const Probe& p : probes)
      EXPECT_TRUE(near(at(p.x, p.y), p.expected)) << what << " at (" << p.x << ", " << p.y << ")";
  }

  int drawnPixels(uint32_t background = kBackground) const {
    return (int)std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return !near(p | 0xFF000000u, background); });
  }

  void setMatrix(UINT reg, const Mat& m) {
    ASSERT_EQ(device->SetVertexShaderConstantF(reg, m.transposed().m, 4), D3D_OK);
  }

  // One shape as the shape pass draws it, with view = identity.
  void drawShape(ShapeType type, const Mat& world, bool solid, IDirect3DBaseTexture9* texture,
                 const char* shaders = "dx9billboardedquad") {
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, solid ? D3DFILL_SOLID : D3DFILL_WIREFRAME);
    device->SetVertexShader(shader<DX9VertexShader>(std::string(shaders) + ".vs")->shader);
    device->SetPixelShader(shader<DX9PixelShader>(std::string(shaders) + ".ps")->shader);
    setMatrix(4, Mat::identity());
    setMatrix(8, kOrtho);
    const float base[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    device->SetPixelShaderConstantF(0, base, 1);
    device->SetTexture(0, texture);
    const ShapeMesh* mesh = dx->shapeMeshes->forShapePass(type);
    ASSERT_NE(mesh, nullptr);
    device->SetStreamSource(0, mesh->vertexBuffer->object(), 0, kShapePassStride);
    device->SetIndices(mesh->indexBuffer->object());
    device->SetVertexDeclaration(mesh->declaration);
    setMatrix(0, world);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->triangleCount),
              D3D_OK);
  }

  // The 2D quad as the overlay draws it: placed by vertex register 0.
  void drawQuad2D(const char* shaders, const float placement[4], const float pixelConstant[4],
                  IDirect3DBaseTexture9* texture, DWORD cull = D3DCULL_NONE) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, cull);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetVertexShader(shader<DX9VertexShader>(std::string(shaders) + ".vs")->shader);
    device->SetPixelShader(shader<DX9PixelShader>(std::string(shaders) + ".ps")->shader);
    device->SetVertexShaderConstantF(0, placement, 1);
    device->SetPixelShaderConstantF(0, pixelConstant, 1);
    device->SetTexture(0, texture);
    const ShapeMesh& quad = *dx->shapeMeshes->get(ShapeQuad2D);
    device->SetStreamSource(0, quad.vertexBuffer->object(), 0, 16);
    device->SetIndices(quad.indexBuffer->object());
    device->SetVertexDeclaration(quad.declaration);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quad.vertexCount, 0, quad.triangleCount), D3D_OK);
  }

  FakeWindow window;
  std::unique_ptr<DX9Device> dx;
  IDirect3DDevice9* device = nullptr;
  DX9ResourceCache* cache = nullptr;
  std::filesystem::path dir;
  TextureRef quadrants;
  std::vector<uint32_t> pixels;
};

// The front face's texture as it should appear: u = x + 0.5, v = 0 at the top.
const std::vector<Probe> kQuadrantsInFront = {
    {-0.4f, 0.4f, kRed}, {0.4f, 0.4f, kGreen}, {-0.4f, -0.4f, kBlue}, {0.4f, -0.4f, kWhite},
    {-0.9f, 0.9f, kBackground}, {0.9f, -0.9f, kBackground}};

}  // namespace

TEST_F(ShapePixelsTest, EachCubeFaceShowsUprightWhenTurnedToTheFront) {
  struct Case {
    const char* face;
    Mat turn;
  } cases[] = {{"+z", kFront}, {"+x", kFromRight}, {"-z", kFromBack},
               {"-x", kFromLeft}, {"+y", kFromTop}, {"-y", kFromBottom}};
  for (const Case& c : cases) {
    begin();
    drawShape(ShapeCube, c.turn, true, quadrants->object());
    end();
    expectProbes(kQuadrantsInFront, c.face);
  }
}

TEST_F(ShapePixelsTest, ThePlaneShowsItsFrontAndIsCulledFromBehind) {
  begin();
  drawShape(ShapePlane, kFront, true, quadrants->object());
  end();
  expectProbes(kQuadrantsInFront, "front");
  begin();
  drawShape(ShapePlane, kFromBack, true, quadrants->object());
  end();
  EXPECT_EQ(drawnPixels(), 0);
}

TEST_F(ShapePixelsTest, AWireframeCubeShowsOnlyTheEdgesOfItsNearFace) {
  begin();
  drawShape(ShapeCube, kFront, false, quadrants->object());
  end();
  const int drawn = drawnPixels();
  EXPECT_GT(drawn, 100);        // the outline and the diagonal
  EXPECT_LT(drawn, 102 * 102 / 8);
  // Off the near face's diagonal (y = x), but on the far face's (y = -x),
  // which the culling keeps out.
  expectProbes({{-0.4f, 0.4f, kBackground}, {0.4f, -0.4f, kBackground}, {0, 0.5f, kBackground}}, "wireframe");
}

TEST_F(ShapePixelsTest, RoundShapesLandWhereTheirTexturesSayFacingTheViewer) {
  struct Case {
    const char* what;
    ShapeType type;
    Mat turn;
    std::vector<Probe> probes;
  } cases[] = {
      // Longitude 0 faces the viewer, so u starts just right of the centre
      // and ends just left of it; v runs from the top down.
      {"sphere", ShapeSphere, kFront,
       {{0.05f, 0.05f, kRed}, {-0.05f, 0.05f, kGreen}, {0.05f, -0.05f, kBlue}, {-0.05f, -0.05f, kWhite},
        {0, 0.74f, ~0u}, {0, 0.86f, kBackground}, {0.6f, 0.6f, kBackground}}},
      {"cylinder side", ShapeCylinder, kFront,
       {{0.05f, 0.4f, kRed}, {-0.05f, 0.4f, kGreen}, {0.05f, -0.4f, kBlue}, {-0.05f, -0.4f, kWhite},
        {0, 0.86f, kBackground}, {0.86f, 0, kBackground}}},
      {"cylinder top", ShapeCylinder, kFromTop,
       {{-0.3f, 0.3f, kRed}, {0.3f, 0.3f, kGreen}, {-0.3f, -0.3f, kBlue}, {0.3f, -0.3f, kWhite},
        {0.6f, 0.6f, kBackground}}},
      {"cylinder bottom", ShapeCylinder, kFromBottom,
       {{-0.3f, 0.3f, kBlue}, {0.3f, 0.3f, kWhite}, {-0.3f, -0.3f, kRed}, {0.3f, -0.3f, kGreen},
        {0.6f, 0.6f, kBackground}}},
      {"cone side", ShapeCone, kFront,
       {{0.05f, -0.6f, kBlue}, {-0.05f, -0.6f, kWhite}, {0.6f, 0.6f, kBackground}, {-0.6f, 0.6f, kBackground},
        {0, 0.7f, ~0u}}},
      {"cone base", ShapeCone, kFromBottom,
       {{-0.3f, 0.3f, kBlue}, {0.3f, 0.3f, kWhite}, {-0.3f, -0.3f, kRed}, {0.3f, -0.3f, kGreen},
        {0.6f, 0.6f, kBackground}}},
      // From above: the ring round a hole; the tube's top is v = 0.25.
      {"torus", ShapeTorus, kFromTop,
       {{0.56f, -0.05f, kRed}, {0.56f, 0.05f, kGreen}, {0, 0, kBackground}, {0, 0.9f, kBackground},
        {-0.56f, 0, ~0u}, {0, 0.56f, ~0u}}},
  };
  for (const Case& c : cases) {
    begin();
    drawShape(c.type, c.turn, true, quadrants->object());
    end();
    for (const Probe& p : c.probes) {
      if (p.expected == ~0u)  // drawn, whatever the colour
        EXPECT_FALSE(near(at(p.x, p.y), kBackground)) << c.what << " at (" << p.x << ", " << p.y << ")";
      else
        EXPECT_TRUE(near(at(p.x, p.y), p.expected)) << c.what << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST_F(ShapePixelsTest, AShapeWithAMissingTextureComesOutBlack) {
  TextureRef missing = cache->loadTexture((dir / "not_there.png").string());
  begin();
  drawShape(ShapeCube, kFront, true, missing->object());
  end();
  expectProbes({{0, 0, 0xFF000000}, {-0.4f, 0.4f, 0xFF000000}, {0.9f, 0.9f, kBackground}}, "untextured");
}

TEST_F(ShapePixelsTest, TheSceneQuadShaderDrawsThePlaneTinted) {
  begin();
  drawShape(ShapePlane, kFront, true, quadrants->object(), "dx93dquad");
  end();
  // c0 (0.5, 0.5, 0.5, 1) tints the texture to half.
  expectProbes({{-0.4f, 0.4f, 0xFF800000}, {0.4f, 0.4f, 0xFF008000}, {0.4f, -0.4f, 0xFF808080}}, "3D quad");
}

TEST_F(ShapePixelsTest, TheQuadRunsClockwiseAndCarriesSpritesAndScreenQuads) {
  const float centred[4] = {0, 0, 1, 1};  // clip space: centre, width, height
  const float opaque[4] = {0, 0, 0, 1};
  begin();
  drawQuad2D("dx9uielement", centred, opaque, quadrants->object());
  end();
  expectProbes({{-0.25f, 0.25f, kRed}, {0.25f, 0.25f, kGreen}, {-0.25f, -0.25f, kBlue}, {0.25f, -0.25f, kWhite},
                {0.6f, 0, kBackground}, {0, -0.6f, kBackground}},
               "sprite");
  // A Direct3D front face: kept by the default culling, dropped by CW.
  begin();
  drawQuad2D("dx9uielement", centred, opaque, quadrants->object(), D3DCULL_CCW);
  end();
  EXPECT_TRUE(near(at(-0.25f, 0.25f), kRed));
  begin();
  drawQuad2D("dx9uielement", centred, opaque, quadrants->object(), D3DCULL_CW);
  end();
  EXPECT_EQ(drawnPixels(), 0);

  // A screen quad: black at half opacity over white, at its place.
  const float corner[4] = {-0.5f, 0.5f, 1, 1};
  const float half[4] = {0, 0, 0, 0.5f};
  begin(kWhite);
  drawQuad2D("dx9screenquad", corner, half, nullptr);
  end();
  expectProbes({{-0.5f, 0.5f, 0xFF808080}, {0.5f, -0.5f, kWhite}, {0.1f, 0.1f, kWhite}}, "screen quad");
}

TEST_F(ShapePixelsTest, GlyphInstancesTakeTheirPlacesAndPageRectangles) {
  struct Instance {
    float placement[4];
    float pageRect[4];
  } glyphs[2] = {{{-0.5f, 0, 0.4f, 0.4f}, {0, 0, 0.5f, 0.5f}},      // the red texel
                 {{0.5f, 0, 0.4f, 0.4f}, {0, 0.5f, 0.5f, 0.5f}}};  // the blue one
  VertexBufferRef instances =
      cache->createVertexBuffer(sizeof glyphs, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
  void* data = nullptr;
  ASSERT_EQ(instances->object()->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  std::memcpy(data, glyphs, sizeof glyphs);
  instances->object()->Unlock();

  const ShapeMesh& quad = *dx->shapeMeshes->get(ShapeQuad2D);
  const float green[4] = {0, 1, 0, 1};
  const float outline[4] = {1, 0, 0, 0};
  begin();
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(shader<DX9VertexShader>("dx9text.vs")->shader);
  device->SetPixelShader(shader<DX9PixelShader>("dx9text.ps")->shader);
  device->SetPixelShaderConstantF(0, green, 1);
  device->SetPixelShaderConstantF(1, outline, 1);
  device->SetTexture(0, quadrants->object());
  device->SetVertexDeclaration(VertexP2T2Instanced);
  device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 2);
  device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
  device->SetIndices(quad.indexBuffer->object());
  device->SetStreamSource(0, quad.vertexBuffer->object(), 0, 16);
  device->SetStreamSource(1, instances->object(), 0, 32);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quad.vertexCount, 0, quad.triangleCount), D3D_OK);
  device->SetStreamSourceFreq(0, 1);
  device->SetStreamSourceFreq(1, 1);
  end();
  // With the outline on, red in the page is the glyph's inside (coloured),
  // no red is outline (black).
  expectProbes({{-0.5f, 0, kGreen}, {0.5f, 0, 0xFF000000}, {0, 0, kBackground}, {-0.5f, 0.3f, kBackground}},
               "glyphs");
}

TEST_F(ShapePixelsTest, TheSkyShowsItsCubeFaceInEachDirectionWhereverTheCameraStands) {
  TextureRef sky = cache->loadCubeTexture((dir / "sky.dds").string());
  ASSERT_NE(sky->object(), nullptr);
  // The graphics frame's projection (fov 0.95, square), looking down -z.
  const float f = 1 / std::tan(0.95f);
  const Mat projection = {{f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.0004f, -20.004f, 0, 0, -1, 0}};
  Mat away = Mat::identity();  // the camera far from the sky cube's centre
  away.m[3] = -30;
  away.m[7] = 4;
  away.m[11] = 250;
  struct Case {
    const char* looking;
    Mat view;
    uint32_t expected;  // faces +X red, -X green, +Y blue, -Y yellow, +Z magenta, -Z cyan
  } cases[] = {
      {"-z", Mat::identity(), 0xFF00FFFF},
      {"+x", Mat::rows({0, 0, 1, 0, 1, 0, -1, 0, 0}), 0xFFFF0000},
      {"+y", Mat::rows({1, 0, 0, 0, 0, 1, 0, -1, 0}), 0xFF0000FF},
      {"-z, away", away, 0xFF00FFFF},
  };
  const ShapeMesh& box = *dx->shapeMeshes->get(ShapeSkybox);
  for (const Case& c : cases) {
    begin();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(shader<DX9VertexShader>("dx9skybox.vs")->shader);
    device->SetPixelShader(shader<DX9PixelShader>("dx9skybox.ps")->shader);
    setMatrix(0, projection * c.view);
    device->SetTexture(0, sky->object());
    device->SetStreamSource(0, box.vertexBuffer->object(), 0, 12);
    device->SetIndices(box.indexBuffer->object());
    device->SetVertexDeclaration(box.declaration);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, box.vertexCount, 0, box.triangleCount), D3D_OK);
    end();
    expectProbes({{0, 0, c.expected}, {0.1f, -0.1f, c.expected}}, c.looking);
    EXPECT_EQ(drawnPixels(), (int)(kSize * kSize)) << c.looking << ": the sky covers the whole view";
  }
}

TEST_F(ShapePixelsTest, AParticleQuadInViewSpaceGoesThroughTheProjectionOnly) {
  // One quad 4 units wide at 30 units in front of the camera, corners in the
  // order the particle pass writes them: TL, BL, TR, BL, BR, TR.
  struct Vertex {
    float x, y, z, u, v;
  } quad[6] = {{-2, 2, -30, 0, 0}, {-2, -2, -30, 0, 1}, {2, 2, -30, 1, 0},
               {-2, -2, -30, 0, 1}, {2, -2, -30, 1, 1}, {2, 2, -30, 1, 0}};
  VertexBufferRef buffer = cache->createVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  void* data = nullptr;
  ASSERT_EQ(buffer->object()->Lock(0, sizeof quad, &data, D3DLOCK_DISCARD), D3D_OK);
  std::memcpy(data, quad, sizeof quad);
  buffer->object()->Unlock();
  const float f = 1 / std::tan(0.95f);
  const Mat projection = {{f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.0004f, -20.004f, 0, 0, -1, 0}};
  begin();
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 1);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetVertexShader(shader<DX9VertexShader>("dx9particle.vs")->shader);
  device->SetPixelShader(shader<DX9PixelShader>("dx9particle.ps")->shader);
  setMatrix(0, projection);
  device->SetTexture(0, quadrants->object());
  device->SetVertexDeclaration(VertexP3T2);
  device->SetStreamSource(0, buffer->object(), 0, 20);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  end();
  // Half-width 2 at distance 30 lands at f * 2 / 30 in clip space.
  const float edge = f * 2 / 30;
  expectProbes({{-edge / 2, edge / 2, kRed}, {edge / 2, -edge / 2, kWhite}, {edge * 1.5f, 0, kBackground}},
               "particle");
}

TEST_F(ShapePixelsTest, DebugLineShadersDrawInTheirColour) {
  const ShapeMesh& box = *dx->shapeMeshes->get(ShapeSkybox);
  const float yellow[4] = {1, 1, 0, 1};
  begin();
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(shader<DX9VertexShader>("dx9debugline.vs")->shader);
  device->SetPixelShader(shader<DX9PixelShader>("dx9debugline.ps")->shader);
  setMatrix(0, kOrtho);
  device->SetPixelShaderConstantF(0, yellow, 1);
  device->SetStreamSource(0, box.vertexBuffer->object(), 0, 12);
  device->SetIndices(box.indexBuffer->object());
  device->SetVertexDeclaration(VertexP3);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, box.vertexCount, 0, box.triangleCount), D3D_OK);
  end();
  expectProbes({{0, 0, 0xFFFFFF00}, {0.9f, 0.9f, kBackground}}, "debug line colour");
}

TEST_F(ShapePixelsTest, TheMeshShadersLightTheirTextureAndFollowTheirBones) {
  // One lit quad facing the viewer in each mesh layout; the skinned one is
  // carried a quarter unit to the right by bone 1 (bone 0 would flatten it).
  struct Static {
    float p[3], n[3], uv[2], t[3], b[3];
  };
  struct Skinned {
    Static v;
    uint8_t bones[4];
    float weights[4];
  };
  const ShapeMesh& plane = *dx->shapeMeshes->get(ShapePlane);
  std::vector<Static> statics;
  std::vector<Skinned> skinned;
  for (const ShapeVertex& v : plane.vertices) {
    Static s = {{v.x, v.y, v.z}, {v.nx, v.ny, v.nz}, {v.u, v.v}, {1, 0, 0}, {0, 1, 0}};
    statics.push_back(s);
    skinned.push_back({s, {1, 0, 0, 0}, {1, 0, 0, 0}});
  }
  auto upload = [&](const void* data, uint32_t bytes) {
    VertexBufferRef buffer = cache->createVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    void* out = nullptr;
    EXPECT_EQ(buffer->object()->Lock(0, 0, &out, 0), D3D_OK);
    std::memcpy(out, data, bytes);
    buffer->object()->Unlock();
    return buffer;
  };
  VertexBufferRef staticBuffer = upload(statics.data(), 4 * sizeof(Static));
  VertexBufferRef skinnedBuffer = upload(skinned.data(), 4 * sizeof(Skinned));
  ASSERT_EQ(sizeof(Static), 56u);
  ASSERT_EQ(sizeof(Skinned), 76u);

  struct Case {
    const char* what;
    const char* vs;
    const char* ps;
    IDirect3DVertexBuffer9* buffer;
    UINT stride;
    IDirect3DVertexDeclaration9* declaration;
    float shift;  // clip-space x the bones move the quad by
    UINT lightsAt;  // where the vertex shader takes the lights
  } cases[] = {
      {"simple", "dx9simplemesh.vs", "dx9simplemesh.ps", plane.vertexBuffer->object(), 32, VertexP3N3T2, 0, kVertexLightRegister},
      {"static", "dx9staticmesh.vs", "dx9skinnedmesh.ps", staticBuffer->object(), 56, VertexP3N3T2TB, 0, kVertexLightRegister},
      {"skinned", "dx9skinnedmesh.vs", "dx9skinnedmesh.ps", skinnedBuffer->object(), 76, VertexSkinned, 0.4f, kSkinnedVertexLightRegister},
  };
  // Ambient 0.2, reflectance 0.5, no colour of its own, one white light
  // shining straight at the quad, the result scaled by 1.1. The light is
  // given as the mesh pass gives it: as one of the eight (c3-c26, i0-i8),
  // and merged (c29 the unit vector toward it, c37 its colour, i9 the
  // counts), which is what the pixel shaders read where they light per pixel.
  float ps[45][4] = {};
  const float fixed[3][4] = {{0.2f, 0.2f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}};
  std::memcpy(ps, fixed, sizeof fixed);
  ps[11][2] = -1;  // direction of light 0
  for (float& c : ps[19]) c = 1;
  ps[27][0] = 255;
  ps[28][0] = 1.1f;
  ps[29][2] = 1;  // toward the light
  for (int k = 0; k < 3; ++k) ps[37][k] = 1;
  int lights[10][4] = {};
  lights[0][0] = 2;  // directional
  const float bones[6][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                             {1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // And at the vertices, as the vertex shaders take the merged lights:
  // eight registers toward each, eight of their colours (none in an empty
  // slot; the w of the first two the counts).
  float vertexLights[16][4] = {};
  for (int k = 0; k < 8; ++k) vertexLights[k][2] = 1;
  for (int count : {1, 0}) {
    lights[8][0] = count;
    lights[9][0] = lights[9][1] = count;
    for (int k = 0; k < 3; ++k) vertexLights[8][k] = (float)count;
    vertexLights[8][3] = vertexLights[9][3] = (float)count;
    for (const Case& c : cases) {
      begin();
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
      device->SetRenderState(D3DRS_ZENABLE, TRUE);
      device->SetVertexShader(shader<DX9VertexShader>(c.vs)->shader);
      device->SetPixelShader(shader<DX9PixelShader>(c.ps)->shader);
      setMatrix(4, Mat::identity());
      setMatrix(8, kOrtho);
      device->SetVertexShaderConstantF(12, &bones[0][0], 6);
      device->SetVertexShaderConstantF(c.lightsAt, &vertexLights[0][0], 16);
      device->SetPixelShaderConstantF(0, &ps[0][0], 45);
      device->SetPixelShaderConstantI(0, &lights[0][0], 10);
      device->SetTexture(0, quadrants->object());
      device->SetStreamSource(0, c.buffer, 0, c.stride);
      device->SetIndices(plane.indexBuffer->object());
      device->SetVertexDeclaration(c.declaration);
      setMatrix(0, Mat::identity());
      ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
      end();
      const float scale = count ? 0.77f : 0.22f;  // (0.2 + 0.5 x light) x 1.1
      auto shade = [&](uint32_t colour) {
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
          out |= (uint32_t)std::lround(((colour >> shift) & 0xFF) * scale) << shift;
        return out;
      };
      const float x = c.shift;
      expectProbes({{x - 0.4f, 0.4f, shade(kRed)}, {x + 0.4f, -0.4f, shade(kWhite)}, {x - 0.9f, 0, kBackground}},
                   std::string(c.what) + (count ? ", lit" : ", unlit"));
    }
  }
}

TEST_F(ShapePixelsTest, ShutDownInTheGraphicsOrderFreesEachObjectOnce) {
  // Graphics shuts the device down first, then frees the particle buffer it
  // made on the device itself, then the meshes (whose slots the cache has
  // emptied), the debug lines and the device object. Every GL object goes
  // while the context still exists, and nothing is released twice.
  IDirect3DVertexBuffer9* particles = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(3600000, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &particles, nullptr), D3D_OK);
  auto lines = std::make_unique<DX9DebugLine>(*dx);
  VertexBufferRef meshBuffer = cache->createVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  begin();
  drawShape(ShapeCube, kFront, true, quadrants->object());
  end();

  dx->shutdown();
  EXPECT_EQ(dx->device, nullptr);
  EXPECT_EQ(meshBuffer->object(), nullptr);
  EXPECT_EQ(quadrants->object(), nullptr);
  void* data = nullptr;
  ASSERT_EQ(particles->Lock(0, 0, &data, 0), D3D_OK);  // the device lives on for it
  std::memset(data, 0, 64);
  EXPECT_EQ(particles->Unlock(), D3D_OK);
  EXPECT_EQ(particles->Release(), 0u);
  meshBuffer.reset();
  lines.reset();
  dx.reset();

  // The context went with the last object: a new device can be made.
  IDirect3D9* d3d = gpu::createHeadlessDirect3D9(kSize, kSize);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  IDirect3DDevice9* next = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &next), D3D_OK);
  if (next) next->Release();
  d3d->Release();
}
