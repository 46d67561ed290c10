// A skinned mesh read from two files (a mesh list's merge) animated by its
// controller and drawn on a headless GL device (EGL surfaceless, llvmpipe):
// the quad follows its animated root bone, a second bone's world position
// follows the root for objects attached to it, a switch and a blend move
// the quad where their poses put it, and a name no animation bears changes
// nothing and says nothing.
#include "core/Core.h"
#include "graphics/MeshTest.h"

using namespace meshtest;

namespace {

constexpr uint32_t kBackground = 0xFF202020;

struct Key {
  float time, tx, ty, tz;
};

// An animation record whose tracks hold these keys, turning nothing.
void animation(Bytes& b, const std::vector<std::vector<Key>>& tracks) {
  b.u32(4).text("anim").u32(0).u32((uint32_t)tracks.size());
  for (const auto& track : tracks) {
    b.u32((uint32_t)track.size());
    for (const Key& k : track) b.floats({k.time, k.tx, k.ty, k.tz, 0, 0, 0, 1});
  }
}

// A quad of half-size 0.25 on the root bone, and a hand bone a quarter up
// from the root; the root's track is `root`.
Bytes skinnedFile(const std::vector<Key>& root) {
  Bytes file = quad(1, 0.25f);
  file.u32(2).bone(-1, "Bone_Root").bone(0, "Bone_Hand");
  file.u32(1);
  animation(file, {root, {{0, 0, 0.25f, 0}, {1, 0, 0.25f, 0}}});
  return file;
}

class AnimationPixelsTest : public MeshDeviceTest {
 protected:
  void draw(Mesh& mesh) {
    IDirect3DDevice9* device = dx->device;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    manager->drawMesh(mesh, Matrix4::identity(), orthoT());
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w = 0, h = 0;
    ASSERT_TRUE(gpu::readBackBuffer(device, pixels, w, h));
    ASSERT_EQ(w, kSize);
  }

  // The pixel at clip-space (x, y), opaque.
  uint32_t at(float x, float y) const {
    int column = std::clamp((int)((x + 1) * 0.5f * kSize), 0, (int)kSize - 1);
    int row = std::clamp((int)((1 - y) * 0.5f * kSize), 0, (int)kSize - 1);
    return pixels[row * kSize + column] | 0xFF000000u;
  }

  // The model's per-frame work: the counter moves on, then the controller.
  void frame(AnimationController& c) {
    ++Core::instance().frameNumber;
    c.update();
    c.computeBoneMatrices();
  }

  std::vector<uint32_t> pixels;
};

// The mesh colour (0, 0, 0.5) as the mesh shaders draw it: times 1.1.
const uint32_t kBlue = 0xFF000000u | (uint32_t)std::lround(0.55f * 255);

}  // namespace

TEST_F(AnimationPixelsTest, TheQuadFollowsItsAnimatedBoneAndTheHandBoneFollowsTheRoot) {
  write("robot_idle_1.bin", skinnedFile({{0, 0, 0, 0}, {1, 0.5f, 0, 0}}));
  write("robot_walk_1.bin", skinnedFile({{0, 0, -0.5f, 0}, {1, 0, -0.5f, 0}}));
  Mesh* mesh = manager->mergeAnimations({"robot_idle_1.bin", "robot_walk_1.bin"});
  ASSERT_TRUE(mesh && mesh->controller);
  AnimationController& c = *mesh->controller;
  ASSERT_EQ(c.animations.size(), 2u);
  EXPECT_EQ(c.animations[0]->name, "robot_idle");
  EXPECT_EQ(c.animations[1]->name, "robot_walk");
  mesh->diffuse[2] = 0.5f;
  Bone* hand = c.skeleton->findBone("Bone_Hand");
  ASSERT_NE(hand, nullptr);
  const Vec3* followed = &hand->worldPosition;  // what an attached object reads

  // Time 0: the quad sits on the origin, spanning 0.4 either way on screen.
  c.computeBoneMatrices();
  draw(*mesh);
  EXPECT_TRUE(near(at(0, 0), kBlue));
  EXPECT_TRUE(near(at(0.6f, 0), kBackground));
  EXPECT_EQ(*followed, (Vec3{0, 0.25f, 0}));

  // One frame at speed 25: time 0.4, the root a fifth of the way to x 0.5.
  c.speed = 25;
  frame(c);
  draw(*mesh);
  EXPECT_TRUE(near(at(0.6f, 0), kBlue));
  EXPECT_TRUE(near(at(-0.2f, 0), kBackground));
  EXPECT_NEAR(followed->x, 0.2f, 1e-5f);
  EXPECT_NEAR(followed->y, 0.25f, 1e-5f);

  // Two more frames pass the length (1.2 > 1): back to time 0.
  frame(c);
  frame(c);
  EXPECT_EQ(c.time, 0.0f);
  draw(*mesh);
  EXPECT_TRUE(near(at(0, 0), kBlue));
  EXPECT_TRUE(near(at(0.6f, 0), kBackground));

  // An animation name not in the mesh: nothing changes, nothing is said.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  c.changeAnimNow("robot_run");
  c.changeAnim("robot_Walk");
  c.blendToAnim("walk", 0.17f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(c.current == c.animations[0]);
  EXPECT_FALSE(c.changePending);
  EXPECT_FALSE(c.blending);

  // A blend to the walk, halfway after 30 frames with the clock stopped:
  // the root halfway down to y -0.5.
  c.speed = 0;
  c.blendToAnim("robot_walk", 1.0f);
  for (int i = 0; i < 30; ++i) frame(c);
  EXPECT_FLOAT_EQ(c.blendFactor, 0.5f);
  draw(*mesh);
  EXPECT_TRUE(near(at(0, -0.4f), kBlue));
  EXPECT_TRUE(near(at(0, 0.2f), kBackground));
  EXPECT_NEAR(followed->y, 0, 1e-5f);

  // The blend ends at frame 60 and switches to the walk at the next: the
  // quad drops to y -0.5.
  for (int i = 0; i < 31; ++i) frame(c);
  EXPECT_FALSE(c.blending);
  EXPECT_TRUE(c.current == c.animations[1]);
  draw(*mesh);
  EXPECT_TRUE(near(at(0, -0.6f), kBlue));
  EXPECT_TRUE(near(at(0, 0), kBackground));
  EXPECT_NEAR(followed->y, -0.25f, 1e-5f);
}
