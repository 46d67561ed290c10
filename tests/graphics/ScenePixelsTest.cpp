// Whole frames of a scene on the headless GL device (EGL, llvmpipe), read
// back as the window shows them: a shape and a converted model seen through
// a camera script land where the camera and the projection put them, a yaw
// turns the model, the transparent pass blends over the opaque one, a
// meshless model draws nothing, and a copy draws on after its source goes.
// Expected places are worked out here from the camera and the projection.
#include <cmath>

#include "graphics/PngWriter.h"
#include "graphics/SceneFixture.h"
#include "platform/process/Shell.h"

using namespace scenetest;

namespace {

constexpr uint32_t kSky = 0xFF404040;
// The camera script's eye, looking at the origin: past 20 units, where the
// projection's near plane lies.
constexpr float kEyeZ = 50;

struct Rgb {
  int r, g, b;
};
Rgb rgb(uint32_t p) { return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}; }

class ScenePixelsTest : public SceneFixture {
 protected:
  bool headless() const override { return true; }

  void prepareAssets() override {
    const auto texture = dir / "assets" / "texture";
    writeDds((texture / "skybox_sunset.dds").string(), 1, 1, std::vector<uint32_t>(6, kSky), /*cube=*/true);
    pngtest::writePng(texture / "blue.jpg", 1, 1, {0xFF0000FF});
    pngtest::writePng(texture / "red.jpg", 1, 1, {0xFFFF0000});
    pngtest::writePng(texture / "box_d.png", 1, 1, {0xFF00FF00});
    pngtest::writePng(texture / "ember.png", 1, 1, {0xFFFF0000});
    pngtest::writePng(texture / "glass_d.png", 1, 1, {0xFF0000FF});
    pngtest::writePng(texture / "glass_a.png", 1, 1, {0x80FFFFFF});
    pngtest::writePng(texture / "rig_d.png", 1, 1, {0xFF00FF00});
  }

  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The unit cube the tools ship, converted as a developer would.
    for (const char* name : {"box_1.bin", "glass_1.bin"}) {
      const std::string command = std::string("'") + FBXCONVERTER_PATH + "' '" + OSTREL_ROOT_DIR +
                                  "/tools/fbxconverter/cube.obj' '" + (dir / "assets/mesh" / name).string() + "'";
      ASSERT_EQ(process::runShellCommand(command), 0) << command;
    }
    writeFile("assets/script/camera_test.nut",
              "camera.setup <- function(c) {\n"
              "  local eye = ScriptVec3(); eye.z = 50;\n"
              "  c.setPosition(eye);\n"
              "  c.setTarget(ScriptVec3());\n"
              "}\n"
              "camera.update <- function(c, dt) {}\n");
    graphics->camera->switchScript("camera_test.nut");
  }

  void draw() {
    graphics->update();

    UINT w = 0, h = 0;
    ASSERT_TRUE(gpu::readWindow(graphics->device->device, pixels, w, h));
    ASSERT_EQ(w, kSize);
  }

  // The pixel a world point lands on: the view of an eye at (0, 0, 50)
  // looking at the origin is a move by -50 along z, and the projection
  // scales x by 1 / tan(fov) (the "fov" default 0.75) and y by that times
  // the back buffer's aspect (full screen gives it the desktop's size, the
  // window shows it in its 64 x 64 pixels) before the divide by the
  // distance in front of the eye.
  uint32_t at(float x, float y, float z) const {
    const float f = 1.0f / std::tan(0.75f);
    const float aspect = (float)graphics->backBufferWidth() / (float)graphics->backBufferHeight();
    const float depth = kEyeZ - z;
    const float nx = f * x / depth, ny = aspect * f * y / depth;
    const int column = std::clamp((int)((nx + 1) * 0.5f * kSize), 0, (int)kSize - 1);
    const int row = std::clamp((int)((1 - ny) * 0.5f * kSize), 0, (int)kSize - 1);
    return pixels[row * kSize + column] | 0xFF000000u;
  }

  std::vector<uint32_t> pixels;
};

::testing::AssertionResult isSky(uint32_t p) { return near(p, kSky, 2); }
::testing::AssertionResult mostly(uint32_t p, char channel) {
  const Rgb c = rgb(p);
  const int main = channel == 'r' ? c.r : channel == 'g' ? c.g : c.b;
  const int others = c.r + c.g + c.b - main;
  if (main > 30 && others < 12) return ::testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X is not mostly %c", p, channel);
  return ::testing::AssertionFailure() << text;
}

TEST_F(ScenePixelsTest, AShapeAndAModelLandWhereTheCameraPutsThem) {
  writeArchetype("block",
                 "  Transform\n  {\n    vec3:position = -10, 0, 0\n    vec3:scale = 10, 10, 10\n  }\n"
                 "  gfxShape\n  {\n    Color:color = Blue\n  }\n");
  writeArchetype("box",
                 "  Transform\n  {\n    vec3:position = 10, 0, 0\n  }\n"
                 "  gfxModel\n  {\n    Text:modelfile = box_1.bin\n    u1:hasd = 1\n    vec3:scale = 15, 5, 5\n  }\n");
  make("block");
  Object* box = make("box");
  ASSERT_NE(box, nullptr);
  draw();
  // The shape's front face spans x -15 to -5 and y -5 to 5 at z = 5.
  EXPECT_TRUE(mostly(at(-10, 0, 5), 'b'));
  EXPECT_TRUE(mostly(at(-13.5f, 4, 5), 'b'));
  EXPECT_TRUE(isSky(at(-16.5f, 0, 5)));
  EXPECT_TRUE(isSky(at(-10, 6.5f, 5)));
  // The model, three times as long along x as it is high, spans x 2.5 to
  // 17.5 at z = 2.5, and its diffuse map is green.
  EXPECT_TRUE(mostly(at(10, 0, 2.5f), 'g'));
  EXPECT_TRUE(mostly(at(16.5f, 0, 2.5f), 'g'));
  EXPECT_TRUE(isSky(at(19, 0, 2.5f)));
  EXPECT_TRUE(isSky(at(0, 0, 5))) << "between the two";
  EXPECT_TRUE(isSky(at(0, 15, 0)));

  // A quarter turn: the long side now runs along z, so its far end is gone.
  const std::string id = std::to_string(box->id);
  ASSERT_TRUE(vm->runString("gGraphics.Yaw(gFactory.getObjectByID(" + id + "), 1.5708);"));
  draw();
  EXPECT_TRUE(mostly(at(10, 0, 7.5f), 'g'));
  EXPECT_TRUE(isSky(at(16.5f, 0, 2.5f)));

  // Another diffuse map: the same place in its colour.
  box->getComponent<gfxModel>()->switchDiffuse("ember.png");
  draw();
  EXPECT_TRUE(mostly(at(10, 0, 7.5f), 'r'));
}

TEST_F(ScenePixelsTest, TheTransparentPassBlendsOverTheOpaqueOne) {
  // The glass, made first, is in front of the green box and half over it.
  writeArchetype("glass",
                 "  Transform\n  {\n    vec3:position = -5, 0, 10\n  }\n"
                 "  gfxModel\n  {\n    Text:modelfile = glass_1.bin\n    u1:hasd = 1\n    u1:hasa = 1\n"
                 "    vec3:scale = 10, 10, 0.5\n  }\n");
  writeArchetype("box",
                 "  Transform\n  {\n    vec3:position = 0, 0, 0\n  }\n"
                 "  gfxModel\n  {\n    Text:modelfile = box_1.bin\n    u1:hasd = 1\n    vec3:scale = 10, 10, 10\n  }\n");
  make("glass");
  make("box");
  draw();
  EXPECT_TRUE(mostly(at(2.5f, 0, 5), 'g')) << "the box alone";
  const Rgb both = rgb(at(-2.5f, 0, 10.25f));
  EXPECT_GT(both.g, 20) << "the box shows through the glass";
  EXPECT_GT(both.b, 20) << "the glass is drawn over it";
  const Rgb glass = rgb(at(-9, 0, 10.25f));
  EXPECT_GT(glass.b, rgb(kSky).b + 10) << "the glass over the sky";
  EXPECT_GT(glass.r, both.r + 10) << "the grey sky shows through, where the green box does not";
}

TEST_F(ScenePixelsTest, AMeshlessModelDrawsNothingAndACopyOutlivesItsSource) {
  writeArchetype("box",
                 "  gfxModel\n  {\n    Text:modelfile = box_1.bin\n    u1:hasd = 1\n    vec3:scale = 10, 10, 10\n  }\n");
  writeArchetype("ghost", "  gfxModel\n  {\n    Text:modelfile = nothing_here.bin\n    u1:hasd = 1\n  }\n");
  Object* source = make("box");
  draw();
  const std::vector<uint32_t> alone = pixels;
  make("ghost");
  draw();
  EXPECT_EQ(pixels, alone) << "the meshless model adds nothing";
  EXPECT_TRUE(mostly(at(0, 0, 5), 'g'));

  Object* copy = factory->cloneObject(*source);
  ASSERT_NE(copy, nullptr);
  source->destroy();
  factory->update();
  ASSERT_EQ(graphics->models.size(), 2u);  // the ghost and the copy
  draw();
  EXPECT_TRUE(mostly(at(0, 0, 5), 'g')) << "the copy draws on the buffers it shared";
  EXPECT_TRUE(isSky(at(0, 15, 0)));
}

// The rigged fixture, converted as a developer would: a bar two units tall
// whose upper half follows Bone_Arm, which the clip "rig_wave" turns a
// quarter turn to the left over its first half second; "rig_lift" raises
// the whole bar by one. Scaled by ten here.
TEST_F(ScenePixelsTest, TheConvertedRigAnimatesAndCarriesWhatFollowsItsBone) {
  const std::string command = std::string("'") + FBXCONVERTER_PATH + "' '" + RIG_FIXTURE + "' '" +
                              (dir / "assets/mesh/rig.txt").string() + "'";
  ASSERT_EQ(process::runShellCommand(command), 0) << command;
  writeArchetype("robot",
                 "  Transform\n  {\n    vec3:position = 0, 0, 0\n  }\n"
                 "  gfxModel\n  {\n    Text:modelfile = rig.txt\n    u1:hasmultanims = 1\n    u1:hasd = 1\n"
                 "    vec3:scale = 10, 10, 10\n  }\n");
  writeArchetype("gem", "  Transform\n  {\n    vec3:position = 0, 0, 0\n  }\n");
  Object* robot = make("robot");
  Object* gem = make("gem");
  ASSERT_NE(robot, nullptr);
  gfxModel& model = *robot->getComponent<gfxModel>();
  ASSERT_NE(model.mesh, nullptr);
  ASSERT_TRUE(model.mesh->controller);
  ASSERT_TRUE(vm->runString("gFactory.attachObjectToBone(gFactory.getObjectByID(" + std::to_string(gem->id) +
                            "), \"Bone_Tip\", false);"));
  Core& core = Core::instance();
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      ++core.frameNumber;  // the blends' clock
      draw();
      factory->update();
    }
  };
  auto near2 = [](const Vec3& a, const Vec3& b, float eps) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
  };

  step(1);
  const std::vector<uint32_t> first = pixels;
  EXPECT_TRUE(mostly(at(0, 15, 1), 'g')) << "the arm stands straight up";
  EXPECT_TRUE(isSky(at(-7, 10, 1)));
  const Vec3 upright = factory->getBonePos("Bone_Tip");
  EXPECT_TRUE(near2(upright, {0, 20, 0}, 0.5f)) << upright.x << " " << upright.y;
  EXPECT_EQ(gem->position, upright) << "the attached object follows the bone";

  step(30);  // 31 steps of 0.016 s: about half a second into the clip
  EXPECT_NE(pixels, first);
  EXPECT_TRUE(isSky(at(0, 15, 1))) << "the arm has turned away";
  EXPECT_TRUE(mostly(at(-7, 10, 1), 'g')) << "and lies to the left";
  const Vec3 turned = factory->getBonePos("Bone_Tip");
  EXPECT_TRUE(near2(turned, {-10, 10, 0}, 1.0f)) << turned.x << " " << turned.y;
  EXPECT_EQ(gem->position, turned);

  // "ChangeAnimNOW" switches at once: the lift raises the whole bar.
  ASSERT_TRUE(vm->runString("gFactory.getgfxModel(gFactory.getObjectByID(" + std::to_string(robot->id) +
                            ")).ChangeAnimNOW(\"rig_lift\");"));
  step(31);
  EXPECT_EQ(model.mesh->controller->current->name, "rig_lift");
  EXPECT_GT(factory->getBonePos("Bone_Tip").y, 23) << "half a second into the lift";
  EXPECT_TRUE(mostly(at(0, 7, 1), 'g'));
  EXPECT_TRUE(isSky(at(0, 2, 1))) << "the bar's foot has left the ground";

  // "blendToAnim" goes back to the wave over 0.17 s of frames.
  ASSERT_TRUE(vm->runString("gFactory.getgfxModel(gFactory.getObjectByID(" + std::to_string(robot->id) +
                            ")).blendToAnim(\"rig_wave\");"));
  step(1);
  EXPECT_TRUE(model.mesh->controller->blending);
  step(12);
  EXPECT_FALSE(model.mesh->controller->blending);
  EXPECT_EQ(model.mesh->controller->current->name, "rig_wave");
}

}  // namespace
