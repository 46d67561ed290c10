// The particle pass on a headless GL device (EGL surfaceless, llvmpipe),
// checked by the pixels read back: quads sized in world units through the
// graphics frame's projection, nearer systems blended over farther ones
// whatever order they came in, a system without its texture drawn opaque
// black, and a system larger than the buffer drawn whole, farthest first
// across its rounds.
#include <unistd.h>

#include <cmath>

#include "core/Random.h"
#include "graphics/GraphicsTest.h"
#include "graphics/ParticleManager.h"

using namespace graphicstest;

namespace {

constexpr UINT kSize = 64;
constexpr uint32_t kBackground = 0xFF202020;

class ParticlePixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "0", 0);  // see the mesh pixel tests: keeps the leak check working
    previous = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("ostrel_particle_pixels_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "assets" / "texture");
    std::filesystem::create_directory_symlink(SHADER_DIR, dir / "assets" / "shader");
    std::filesystem::current_path(dir);
    writeDds((dir / "assets/texture/red.dds").string(), 2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    writeDds((dir / "assets/texture/blue.dds").string(), 2, 2, std::vector<uint32_t>(4, 0xFF0000FFu));
    std::string why;
    dx = makeHeadlessDevice(kSize, window, why);
    if (!dx) GTEST_SKIP() << "no headless GL device here: " << why;
    scene.frameTime = 1.0f / 60;
    manager = std::make_unique<ParticleManager>(*dx, &scene);
    // The graphics frame's projection for a square target: 1 / tan(0.95) on
    // both axes, handed over transposed.
    f = 1 / std::tan(0.95f);
    Matrix4 p;
    p.m[0] = f, p.m[5] = f, p.m[10] = -1.0004f, p.m[11] = -20.004f, p.m[14] = -1;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) projectionT(c, r) = p(r, c);
  }

  void TearDown() override {
    manager.reset();
    dx.reset();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }

  BillBoard* board(const std::string& file, const Vec3& at) { return manager->spawnBillboard(file, at); }

  void draw() {
    IDirect3DDevice9* device = dx->device;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);  // the order alone decides what is in front
    manager->draw(*dx, projectionT);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w = 0, h = 0;
    ASSERT_TRUE(gpu::readBackBuffer(device, pixels, w, h));
    ASSERT_EQ(w, kSize);
  }

  // The pixel at clip-space (x, y).
  uint32_t at(float x, float y) const {
    int column = std::clamp((int)((x + 1) * 0.5f * kSize), 0, (int)kSize - 1);
    int row = std::clamp((int)((1 - y) * 0.5f * kSize), 0, (int)kSize - 1);
    return pixels[row * kSize + column] | 0xFF000000u;
  }

  FakeWindow window;
  std::unique_ptr<DX9Device> dx;
  ParticleScene scene;
  std::unique_ptr<ParticleManager> manager;
  Matrix4 projectionT;
  float f = 1;
  std::vector<uint32_t> pixels;
  std::filesystem::path dir, previous;
};

}  // namespace

TEST_F(ParticlePixelsTest, AMarkerIsASquareOfItsSizeInWorldUnits) {
  board("red.dds", {0, 0, -100});
  draw();
  const float edge = f * 25 / 100;  // half size 25 at 100 units
  EXPECT_TRUE(near(at(0, 0), 0xFFFF0000u));
  EXPECT_TRUE(near(at(edge * 0.9f, -edge * 0.9f), 0xFFFF0000u));
  EXPECT_TRUE(near(at(edge * 1.2f, 0), kBackground));
  EXPECT_TRUE(near(at(0, edge * 1.2f), kBackground));
}

TEST_F(ParticlePixelsTest, TheNearerSystemIsDrawnOverTheFartherWhateverTheirOrder) {
  for (bool nearFirst : {true, false}) {
    manager = std::make_unique<ParticleManager>(*dx, &scene);
    // Red spans x -25 to 25 at 150 units; blue 0 to 50 at 100 units.
    if (nearFirst) board("blue.dds", {25, 0, -100});
    board("red.dds", {0, 0, -150});
    if (!nearFirst) board("blue.dds", {25, 0, -100});
    draw();
    EXPECT_TRUE(near(at(f * 0.3f, 0), 0xFF0000FFu)) << "near first " << nearFirst;
    EXPECT_TRUE(near(at(f * 0.1f, 0), 0xFF0000FFu)) << "where they overlap, near first " << nearFirst;
    EXPECT_TRUE(near(at(-f * 0.1f, 0), 0xFFFF0000u)) << "the far one shows beside it";
  }
}

TEST_F(ParticlePixelsTest, ASystemWithoutItsTextureIsDrawnOpaqueBlack) {
  // Stage 0 is empty and samples (0, 0, 0, 1), as on Direct3D 9: the alpha
  // test keeps every texel and the blend covers the background.
  board("missing.dds", {0, 0, -100});
  draw();
  const float edge = f * 25 / 100;
  EXPECT_TRUE(near(at(0, 0), 0xFF000000u));
  EXPECT_TRUE(near(at(edge * 0.9f, -edge * 0.9f), 0xFF000000u));
  EXPECT_TRUE(near(at(edge * 1.2f, 0), kBackground));
}

TEST_F(ParticlePixelsTest, ASystemLargerThanTheBufferIsDrawnWholeFarthestFirst) {
  // Five quads in a row, each overlapping the next, through a buffer
  // of two. Each quad samples its own texel of a five-colour strip, and each
  // is nearer than the one to its left, so where two overlap the right one,
  // drawn later, must show: across rounds as within one.
  const std::vector<uint32_t> colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu};
  writeDds((dir / "assets/texture/strip.dds").string(), 5, 1, colours);
  manager->maxParticles = 2;
  auto* row = new Explosion([&] {
    ParticleDesc d;
    d.device = dx.get();
    d.scene = &scene;
    d.texturePath = FilePath("./assets/texture/strip.dds");
    d.count = 5;
    return d;
  }());
  // Quad k spans clip-space x from a(k) = -0.75 + 0.3k to a(k) + 0.4 and y
  // from -0.2 to 0.2, at a depth of 110 - 5k units: each nearer than the one
  // to its left. They are filed nearest first, so the draw's sort decides.
  auto a = [](int k) { return -0.75f + 0.3f * k; };
  for (int k = 0; k < 5; ++k) {
    const float z = -110.0f + 5 * k, scale = -z / f;
    const float left = a(k) * scale, right = (a(k) + 0.4f) * scale, top = 0.2f * scale;
    const float u = (k + 0.5f) / 5;
    ParticleQuad& q = row->quads[4 - k];
    q.corners[0] = {{left, top, z}, u, 0.5f};
    q.corners[1] = {{left, -top, z}, u, 0.5f};
    q.corners[2] = {{right, top, z}, u, 0.5f};
    q.corners[3] = {{right, -top, z}, u, 0.5f};
  }
  manager->add(row);
  draw();
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(near(at(a(k) + 0.2f, 0), colours[k])) << "quad " << k << " is drawn";
    if (k == 4) continue;
    EXPECT_TRUE(near(at(a(k) + 0.35f, 0), colours[k + 1])) << "quad " << k + 1 << " lies over " << k;
  }
  EXPECT_TRUE(near(at(0, 0.5f), kBackground));
}

TEST_F(ParticlePixelsTest, AnExplosionDrawsAroundItsEmitter) {
  seedRandom(1);
  auto* explosion = new Explosion([&] {
    ParticleDesc d;
    d.device = dx.get();
    d.scene = &scene;
    d.texturePath = FilePath("./assets/texture/red.dds");
    d.count = 50;
    d.position = {0, 0, -300};
    return d;
  }());
  manager->add(explosion);
  manager->update();
  draw();
  EXPECT_TRUE(near(at(0, 0), 0xFFFF0000u)) << "after one step every particle still covers the emitter";
  EXPECT_TRUE(near(at(0.9f, 0.9f), kBackground));
}

TEST_F(ParticlePixelsTest, EverySystemIsDrawnFromTheSharedBuffer) {
  board("red.dds", {-40, 0, -100});
  board("blue.dds", {40, 0, -150});
  draw();
  EXPECT_TRUE(near(at(-f * 0.4f, 0), 0xFFFF0000u));
  EXPECT_TRUE(near(at(f * 40 / 150, 0), 0xFF0000FFu));
  EXPECT_TRUE(near(at(0, 0), kBackground));
}
