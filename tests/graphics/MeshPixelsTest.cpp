// The mesh pass drawn on a headless GL device (EGL surfaceless, llvmpipe)
// and checked by the pixels read back: placement by position and scale,
// culling of opaque and transparent meshes, the mesh colour, the ambient
// level, a light on a textured mesh, and skinning by the bone matrices.
#include "graphics/MeshTest.h"

using namespace meshtest;

namespace {

constexpr uint32_t kBackground = 0xFF202020;

class MeshPixelsTest : public MeshDeviceTest {
 protected:
  Mesh* load(const std::string& name, const Bytes& bytes) {
    write(name, bytes);
    Mesh* mesh = manager->loadMesh(name, false);
    EXPECT_NE(mesh, nullptr) << name;
    return mesh;
  }

  void draw(std::initializer_list<Mesh*> meshes) {
    IDirect3DDevice9* device = dx->device;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    for (Mesh* mesh : meshes) manager->drawMesh(*mesh, Matrix4::identity(), orthoT());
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

  std::vector<uint32_t> pixels;
};

// What the mesh shaders make of a mesh colour c with no texture: c x 1.1.
uint32_t shaded(float r, float g, float b) {
  auto channel = [](float v) { return (uint32_t)std::lround(std::min(1.0f, v * 1.1f) * 255); };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

TEST_F(MeshPixelsTest, EveryVertexTypeDrawsItsColourWherePlaced) {
  for (uint32_t type : {0u, 1u, 2u}) {
    Bytes file = quad(type);
    if (type == 1) file.u32(0);  // skinned, no bones
    Mesh* mesh = load("quad_" + std::to_string(type) + ".bin", file);
    ASSERT_NE(mesh, nullptr);
    mesh->diffuse[1] = 0.5f;
    draw({mesh});
    EXPECT_TRUE(near(at(0, 0), shaded(0, 0.5f, 0))) << "type " << type;
    EXPECT_TRUE(near(at(0.9f, 0.9f), kBackground)) << "type " << type;  // the quad ends at 0.8
    // Moved by its position and shrunk by its scale: only the top right.
    mesh->position = {0.5f, 0.5f, 0};
    mesh->scale = {0.5f, 0.5f, 1};
    draw({mesh});
    EXPECT_TRUE(near(at(0.8f, 0.8f), shaded(0, 0.5f, 0))) << "type " << type;
    EXPECT_TRUE(near(at(0, 0), kBackground)) << "type " << type;
    EXPECT_TRUE(near(at(0.35f, 0.8f), kBackground)) << "type " << type;
  }
}

TEST_F(MeshPixelsTest, OpaqueMeshesCullClockwiseFacesAndTransparentOnesBlend) {
  Mesh* back = load("back_1.bin", quad(2, 0.5f, 0, true));
  ASSERT_NE(back, nullptr);
  back->diffuse[0] = 1;
  draw({back});
  EXPECT_TRUE(near(at(0, 0), kBackground));
  // Transparent: both sides drawn, blended by the mesh colour's alpha.
  back->transparent = true;
  back->diffuse[3] = 0.5f;
  draw({back});
  const uint32_t expected = 0xFF000000u | (uint32_t)std::lround(0.5f * 255 + 0.5f * 0x20) << 16 | 0x10 << 8 | 0x10;
  EXPECT_TRUE(near(at(0, 0), expected, 4));
}

TEST_F(MeshPixelsTest, AmbientAndLightsShadeTheDiffuseMap) {
  writeDds((dir / "white.dds").string(), 1, 1, {0xFFFFFFFF});
  Mesh* mesh = load("lit_1.bin", quad(0));
  ASSERT_NE(mesh, nullptr);
  mesh->diffuseMap = dx->resourceCache->loadTexture((dir / "white.dds").string());
  ASSERT_NE(mesh->diffuseMap->object(), nullptr);
  // No light: the ambient level only.
  draw({mesh});
  EXPECT_TRUE(near(at(0, 0), shaded(0.2f, 0.2f, 0.2f)));
  // A directional light shining down -z, onto the quad's face: ambient plus
  // half the light's colour.
  scene.lightTypes[0] = 2;
  scene.lightDirections[0] = {0, 0, -1};
  scene.lightColours[0][0] = 1, scene.lightColours[0][1] = 0, scene.lightColours[0][2] = 0, scene.lightColours[0][3] = 1;
  scene.lightCount = 1;
  draw({mesh});
  EXPECT_TRUE(near(at(0, 0), shaded(0.7f, 0.2f, 0.2f)));
  // A light past the count is not used.
  scene.lightCount = 0;
  draw({mesh});
  EXPECT_TRUE(near(at(0, 0), shaded(0.2f, 0.2f, 0.2f)));
}

TEST_F(MeshPixelsTest, SkinnedMeshFollowsItsBoneAndReportsItsPosition) {
  Bytes file = quad(1, 0.25f);
  file.u32(1).bone(-1, "root");
  file.u32(1).animation("x", 1, 1);
  Mesh* mesh = load("robot_idle_1.bin", file);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(mesh->controller);
  mesh->diffuse[2] = 0.5f;
  mesh->position = {0, 0.25f, 0};
  // Row vectors: the translation sits in row 3.
  Matrix4& bone = mesh->controller->boneMatrices[0];
  bone = Matrix4::identity();
  bone(3, 0) = 0.25f;
  draw({mesh});
  // The quad spans x 0 to 0.5 and y 0 to 0.5 in the world, times 1.6 on screen.
  EXPECT_TRUE(near(at(0.4f, 0.4f), shaded(0, 0, 0.5f)));
  EXPECT_TRUE(near(at(-0.2f, 0.4f), kBackground));
  EXPECT_TRUE(near(at(0.4f, -0.2f), kBackground));
  EXPECT_EQ(mesh->controller->skeleton->bones[0].worldPosition, (Vec3{0.25f, 0.25f, 0}));
}
