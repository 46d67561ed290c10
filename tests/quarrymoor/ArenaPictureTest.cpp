// The arena as the player sees it, drawn by the shipped shaders on the
// headless GL device (llvmpipe), against pictures stored from the shaders
// the game had before they were made cheaper: the fight's intro with its
// letterbox bars, the first moments of the fight (HUD, mines, the skinned
// robot and player mid-clip), and the same with the laser column, a
// transparent model, standing in front of the robot.
//
// The game runs from its main menu into the fight as in play, on a clock of
// the test's own (1/60 s a frame) and with the random generator seeded, so
// every frame is the same from run to run; every camera script of the scratch copy is replaced by one fixed
// camera, so that the pictures show the models from the same place whatever
// the shipped cameras do. A picture passes when its root-mean-square
// difference from the stored one, over the red, green and blue of every
// pixel, is at most kTolerance percent of full scale.
//
// The stored pictures are remade (written into the source tree) with
//   OSTREL_REMAKE_ARENA_PICTURES=1 ctest -R ArenaPicture
// which draws them with the shaders kept in fixtures/arena/shaders: the
// mesh shaders as they were when the pictures were first made. Remake them
// when the content changes what these frames show, never to make a shader
// change pass.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Random.h"
#include "core/Timer.h"
#include "game/BossFight.h"
#include "platform/gpu/Image.h"
#include "quarrymoor/GameRun.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Bind.h"
#include "support/FakeClock.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace quarrymoortest {
namespace {

constexpr UINT kWidth = 320, kHeight = 180;

// Percent of full scale. The cheaper shaders draw these frames within
// 0.003% of the kept ones; drawing with Direct3D's fill rule moved them by
// 0.13 to 0.20% (a row or column of pixels along edges), which is the size
// of change a rasterization detail brings. A light lost moves them by 3.7
// to 4.6%, the emissive maps left out by 0.5 to 4.2%.
constexpr double kTolerance = 0.35;

const std::filesystem::path kFixtures = std::filesystem::path(OSTREL_ROOT) / "tests/quarrymoor/fixtures/arena";

// Stands for every camera script: the view from ::testEye to ::testTarget.
const char* const kCamera = R"(
camera.setup <- function(c) { c.setCameraMode(1); }
camera.update <- function(c, dt) {
  c.setPosition(::testEye);
  c.setTarget(::testTarget);
}
)";

bool remaking() {
  const char* v = std::getenv("OSTREL_REMAKE_ARENA_PICTURES");
  return v && *v && std::string(v) != "0";
}

// A stored picture, read as the game reads a PNG texture (A8R8G8B8 in
// memory B, G, R, A).
bool readPicture(const std::filesystem::path& path, std::vector<uint32_t>& argb, int& w, int& h) {
  gpu::Image image;
  std::string error;
  if (!gpu::loadImageFile(path.string(), image, error) || image.data.empty()) {
    ADD_FAILURE() << error;
    return false;
  }
  if (image.format != D3DFMT_A8R8G8B8 && image.format != D3DFMT_X8R8G8B8) {
    ADD_FAILURE() << path << ": not a 32-bit picture";
    return false;
  }
  w = (int)image.width;
  h = (int)image.height;
  const std::vector<uint8_t>& texels = image.data[0];
  argb.resize((size_t)w * h);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint8_t* p = texels.data() + 4 * i;
    argb[i] = (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
  }
  return true;
}

void writePicture(const std::filesystem::path& path, const std::vector<uint32_t>& argb, int w, int h) {
  std::vector<uint8_t> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgba[4 * i] = uint8_t(argb[i] >> 16);
    rgba[4 * i + 1] = uint8_t(argb[i] >> 8);
    rgba[4 * i + 2] = uint8_t(argb[i]);
    rgba[4 * i + 3] = 255;
  }
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(stbi_write_png(path.string().c_str(), w, h, 4, rgba.data(), w * 4)) << path;
}

// Root-mean-square difference of the colour channels, percent of 255.
double rmsePercent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  return 100.0 * std::sqrt(sum / (3.0 * (double)a.size())) / 255.0;
}

class ArenaPicture : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    if (HasFatalFailure()) return;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "assets" / "script")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("camera_", 0) == 0) writeScript(name, kCamera);
    }
    if (remaking()) {
      // The shipped shaders, with the kept originals in place of the newer ones.
      const std::filesystem::path shaders = dir / "assets" / "shader";
      std::filesystem::remove(shaders);
      std::filesystem::copy(std::filesystem::path(OSTREL_ROOT) / "assets" / "shader", shaders);
      for (const auto& entry : std::filesystem::directory_iterator(kFixtures / "shaders"))
        std::filesystem::copy_file(entry.path(), shaders / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
  }

  // The game on the headless device, its back buffer at the pictures' size
  // (full screen would take the desktop's), the fixed camera above the
  // arena's front edge looking at the robot.
  void startOnGl() {
    clock.now = 0;
    start([](UINT) { return gpu::createHeadlessDirect3D9(kWidth, kHeight); });
    if (HasFatalFailure()) return;
    // The factory seeds the generator from the time of day.
    Core::instance().timer.start();
    resetAveragedFrameTime();
    seedRandom(1);
    DX9Device& device = *Graphics::instance->device;
    device.presentParams.BackBufferWidth = kWidth;
    device.presentParams.BackBufferHeight = kHeight;
    device.reset();
    look({-560, 560, 890}, {-7.5f, 260, -120});
  }

  void look(const Vec3& eye, const Vec3& target) {
    char text[160];
    std::snprintf(text, sizeof text, "::testEye <- vec3(%g, %g, %g); ::testTarget <- vec3(%g, %g, %g);", eye.x, eye.y,
                  eye.z, target.x, target.y, target.z);
    ASSERT_TRUE(ScriptVM::getInstance()->runString(text));
  }

  void frame() {
    clock.advanceSeconds(1.0 / 60.0);
    Core::instance().step();
    ++frames;
  }
  bool framesUntil(const std::function<bool()>& reached, int budget) {
    for (int i = 0; i < budget && Core::instance().running; ++i) {
      frame();
      if (reached()) return true;
    }
    return false;
  }

  // From the main menu into the arena, its menu closed.
  void enterArena() {
    ASSERT_TRUE(framesUntil([] { return currentMenu() == "menu_main"; }, 600)) << "no main menu";
    act("menu_active");
    ASSERT_TRUE(framesUntil([] { return currentLevel() == "arena" && currentMenu().empty(); }, 600))
        << "the arena did not load";
  }

  // The picture the window shows now, against the stored one of that name.
  void matches(const std::string& name) {
    std::vector<uint32_t> shown;
    UINT w = 0, h = 0;
    ASSERT_TRUE(gpu::readWindow(Graphics::instance->device->device, shown, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const std::filesystem::path stored = kFixtures / (name + ".png");
    if (remaking()) {
      writePicture(stored, shown, (int)w, (int)h);
      std::printf("%s: written\n", stored.string().c_str());
      return;
    }
    std::vector<uint32_t> expected;
    int ew = 0, eh = 0;
    ASSERT_TRUE(readPicture(stored, expected, ew, eh)) << stored;
    ASSERT_EQ(ew, (int)w);
    ASSERT_EQ(eh, (int)h);
    const double rmse = rmsePercent(shown, expected);
    std::printf("%s: %.3f%% RMSE against the stored picture (tolerance %.2f%%)\n", name.c_str(), rmse, kTolerance);
    if (rmse > kTolerance) {
      const std::filesystem::path kept = std::filesystem::temp_directory_path() / ("arena-picture-" + name + ".png");
      writePicture(kept, shown, (int)w, (int)h);
      ADD_FAILURE() << name << " differs from " << stored << " by " << rmse << "% RMSE; the frame drawn is in "
                    << kept;
    }
  }

  Thornwick::testing::FakeClock clock;
};

TEST_F(ArenaPicture, TheFightsIntroWithItsBars) {
  startOnGl();
  ASSERT_FALSE(HasFatalFailure());
  enterArena();
  ASSERT_FALSE(HasFatalFailure());
  // The bars are fully in after 30 frames; the robot is in its intro clip.
  for (int i = 0; i < 200; ++i) frame();
  ASSERT_TRUE(bossFight().letterboxOn);
  matches("intro");
}

TEST_F(ArenaPicture, TheFightsStartAndTheLaserColumn) {
  startOnGl();
  ASSERT_FALSE(HasFatalFailure());
  enterArena();
  ASSERT_FALSE(HasFatalFailure());
  // The intro's cut-scene ends and its bars go: the player has the controls.
  ASSERT_TRUE(framesUntil([] { return !bossFight().letterboxOn && bossFight().letterboxHeight <= 0; }, 3000))
      << "the intro did not end";
  for (int i = 0; i < 60; ++i) frame();
  matches("fight");

  // The column of light of phase 3, in front of the robot.
  Object* column = Factory::instance->createFromArchetype("a2goddLaser");
  ASSERT_NE(column, nullptr);
  Factory::instance->initObject(*column);
  column->setPosition({-7.5f, 0, 60});
  for (int i = 0; i < 2; ++i) frame();
  matches("laser");
}

}  // namespace
}  // namespace quarrymoortest
