// The camera on its own: the view of each mode, the limits of its setters,
// the shake's timing, camera scripts switched, reverted and failing, the
// audio listener, and the script class with the copies its methods answer.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Core.h"
#include "core/Random.h"
#include "graphics/Camera.h"
#include "script/ScratchFolder.h"
#include "script/ScriptMatrix4.h"
#include "script/ScriptQuaternion.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Bind.h"
#include "squirrel/stdlib/include/sqstdaux.h"

using namespace Thornwick;

namespace {

// Where the column-vector view puts a world point.
Vec3 inView(const Matrix4& v, const Vec3& p) {
  return {v(0, 0) * p.x + v(0, 1) * p.y + v(0, 2) * p.z + v(0, 3), v(1, 0) * p.x + v(1, 1) * p.y + v(1, 2) * p.z + v(1, 3),
          v(2, 0) * p.x + v(2, 1) * p.y + v(2, 2) * p.z + v(2, 3)};
}

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

TEST(CameraTest, EachModeLooksFromItsEyeToItsPoint) {
  // The view puts the eye at the origin and the point it looks at straight
  // ahead, on -z at the distance between them.
  struct Row {
    int mode;
    float yaw, pitch, distance;
    Vec3 eye, at;  // worked out by hand from position (1, 2, 3), eye offset (0, 1, 0), target (0, 0, -20)
  } rows[] = {
      {1, 0, 0, 150, {1, 3, 3}, {0, 0, -20}},
      // On the sphere around (1, 3, 3): yaw pi/2 along +x, distance 10.
      {3, 1.5707964f, 0, 10, {11, 3, 3}, {0, 0, -20}},
      // Pitch pi/6 lifts the point: (0, 5, 8.660254) for distance 10 at yaw 0.
      {3, 0, 0.5235988f, 10, {1, 8, 11.660254f}, {0, 0, -20}},
      // Mode 0 looks at the sphere point itself, not offset by the eye.
      {0, 0, 0, 10, {1, 3, 3}, {0, 0, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    Camera camera;
    camera.setCameraMode(row.mode);
    camera.setPosition({1, 2, 3});
    camera.setEye({0, 1, 0});
    camera.setTarget({0, 0, -20});
    camera.setDistance(row.distance);
    camera.yaw = row.yaw;
    camera.pitch = row.pitch;
    ASSERT_TRUE(camera.dirty);
    const Matrix4& view = camera.getMatrix();
    EXPECT_FALSE(camera.dirty);
    EXPECT_TRUE(near(inView(view, row.eye), {0, 0, 0}));
    const Vec3 d = row.at - row.eye;
    EXPECT_TRUE(near(inView(view, row.at), {0, 0, -length(d)}, 1e-3f));
  }
}

TEST(CameraTest, OtherModesKeepTheLastViewAndEyeOnTargetGivesZeros) {
  Camera camera;
  camera.setPosition({0, 0, 10});
  const Matrix4 before = camera.getMatrix();
  camera.setCameraMode(2);
  camera.setPosition({5, 5, 5});
  EXPECT_EQ(camera.getMatrix(), before);
  EXPECT_FALSE(camera.dirty);
  // Mode 3 at distance 0 with the target on the eye: no axis has a length.
  camera.setCameraMode(3);
  camera.setTarget({5, 5, 5});
  camera.setDistance(0);
  Matrix4 zeros;
  zeros(3, 3) = 1;
  EXPECT_EQ(camera.getMatrix(), zeros);
}

TEST(CameraTest, SettersKeepTheirLimits) {
  Camera camera;
  const float limit = 0.95f * 1.5707964f;
  camera.addAngleY(limit);
  EXPECT_FLOAT_EQ(camera.pitch, limit);
  camera.addAngleY(0.01f);  // past the limit: refused whole, not clamped
  EXPECT_FLOAT_EQ(camera.pitch, limit);
  camera.addAngleY(-2 * limit);
  EXPECT_FLOAT_EQ(camera.pitch, -limit);
  camera.addAngleY(-0.01f);
  EXPECT_FLOAT_EQ(camera.pitch, -limit);

  camera.addDistance(-1000);
  EXPECT_EQ(camera.distance, 5);
  camera.setDistance(0);
  EXPECT_EQ(camera.distance, 0);

  // toggleCameraMode: 3 gives 1, anything else 3.
  for (auto [from, to] : {std::pair{0, 3}, {1, 3}, {2, 3}, {3, 1}}) {
    camera.setCameraMode(from);
    camera.toggleCameraMode();
    EXPECT_EQ(camera.mode, to) << "from " << from;
  }
}

TEST(CameraTest, RotateScalesByTheStepTwice) {
  Camera camera;
  camera.dt = 0.5f;
  camera.rotate({0, 2, 0});  // about up by 0.5 x 0.5 x 2 = 0.5 radians
  EXPECT_TRUE(near(camera.direction, {-std::sin(0.5f), 0, -std::cos(0.5f)}));
  EXPECT_TRUE(near(camera.right, {std::cos(0.5f), 0, -std::sin(0.5f)}));
  EXPECT_TRUE(near(camera.up, {0, 1, 0}));
  camera.moveX(4);  // eye offset along right by dt x 4
  EXPECT_TRUE(near(camera.eyeOffset, camera.right * 2.0f));
}

TEST(CameraTest, AShakeRunsTwelveFramesForAFifthOfASecondThenTheEyeDecays) {
  Core& core = Core::instance();
  core.frameNumber = 1000;
  seedRandom(1);  // draws 41, 18467, 6334, 26500, 19169, ...: -up, right, -right, up, -up
  Camera camera;
  camera.shake(0.1f, 0.2f);
  EXPECT_TRUE(camera.shaking);
  const float step = 15.0f * 0.1f;
  const Vec3 expected[] = {{0, 0, 0}, {step, 0, 0}, {0, 0, 0}, {0, step, 0}, {0, 0, 0}};
  for (int frame = 1; frame <= 11; ++frame) {
    core.frameNumber = 1000 + frame;
    camera.updateManual();
    ASSERT_TRUE(camera.shaking) << "frame " << frame;
    if (frame <= 5) EXPECT_TRUE(near(camera.eyeOffset, expected[frame - 1])) << "frame " << frame;
    EXPECT_GE(camera.eyeOffset.y, 0) << "frame " << frame;
  }
  EXPECT_FALSE(camera.dirty) << "the shake does not ask for a new view";
  const Vec3 held = camera.eyeOffset;
  core.frameNumber = 1012;  // 12 / 60 is not below 0.2: the shake ends, nothing else this frame
  camera.updateManual();
  EXPECT_FALSE(camera.shaking);
  EXPECT_EQ(camera.shakeMagnitude, 0);
  EXPECT_EQ(camera.shakeDuration, 0);
  EXPECT_EQ(camera.eyeOffset, held);
  core.frameNumber = 1013;
  camera.updateManual();
  EXPECT_TRUE(near(camera.eyeOffset, held * 0.98f));
  EXPECT_FALSE(camera.dirty);
}

// Camera scripts in a script machine of their own, from the scratch
// folder's assets/script.
class CameraScriptTest : public Thornwick::testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    previousVM = bind::defaultVM();
    vm = bind::openVM(1024);
    bind::setDefaultVM(vm);
    sqstd_seterrorhandlers(vm);
    bindScriptMathTypes(vm);
    Camera::bindScript(vm);
    bind::RootTable(vm).Func("note", &note);
    bind::RootTable(vm).Func("liveCamera", &liveCamera);
    live = camera.get();
    // The vector classes take no constructor arguments.
    run("::camera <- {}\n::v3 <- function(x, y, z) { local v = ScriptVec3(); v.x = x; v.y = y; v.z = z; return v; };");
    notes().clear();
  }
  void TearDown() override {
    placeAudioListener = nullptr;
    camera.reset();
    bind::closeVM(vm);
    bind::setDefaultVM(previousVM);
    ScratchFolder::TearDown();
  }

  static std::vector<std::string>& notes() {
    static std::vector<std::string> n;
    return n;
  }
  static void note(std::string text) { notes().push_back(std::move(text)); }
  static inline Camera* live = nullptr;
  static Camera* liveCamera() { return live; }

  void run(const std::string& text) {
    bind::Script script(vm);
    script.CompileString(text);
    ASSERT_TRUE(script.Run());
  }

  // A camera script that notes its setup and updates under `tag`.
  void writeCameraScript(const std::string& file, const std::string& tag) {
    writeScript(file, "camera.setup <- function(c) { note(\"" + tag + " setup\"); }\n"
                      "camera.update <- function(c, dt) { note(\"" + tag + " update \" + dt); }\n");
  }

  HSQUIRRELVM vm = nullptr;
  HSQUIRRELVM previousVM = nullptr;
  std::unique_ptr<Camera> camera = std::make_unique<Camera>();
};

TEST_F(CameraScriptTest, ASwitchSetsUpTheScriptAndItsUpdateRunsEveryFrame) {
  writeCameraScript("one.nut", "one");
  camera->setPosition({4, 4, 4});
  camera->switchScript("one.nut");
  EXPECT_EQ(camera->position, (Vec3{0, 0, 0})) << "a switch starts from a reset camera";
  camera->dt = 0.5f;
  camera->updateManual();
  camera->updateManual();
  EXPECT_EQ(notes(), (std::vector<std::string>{"one setup", "one update 0.5", "one update 0.5"}));
}

TEST_F(CameraScriptTest, AFailingSwitchFallsBackToTheScriptBefore) {
  writeCameraScript("one.nut", "one");
  writeCameraScript("two.nut", "two");
  writeScript("broken.nut", "camera.update <- function(c, dt) { note(\"broken\") ");
  writeScript("noupdate.nut", "camera.setup <- function(c) { note(\"noupdate setup\"); }\n");
  camera->switchScript("one.nut");
  camera->switchScript("two.nut");
  capture();
  camera->switchScript("broken.nut");
  const std::string said = captured();
  EXPECT_NE(said.find("Camera script \"./assets/script/broken.nut\" not used: it does not compile"), std::string::npos)
      << said;
  notes().clear();
  camera->updateManual();
  EXPECT_EQ(notes(), (std::vector<std::string>{"two update 0"}));

  capture();
  camera->switchScript("noupdate.nut");
  EXPECT_NE(captured().find("Camera script \"./assets/script/noupdate.nut\" not used: it has no camera.update"),
            std::string::npos);
  notes().clear();
  camera->updateManual();
  EXPECT_EQ(notes(), (std::vector<std::string>{"two update 0"})) << "setup of a script without update never runs";

  // Missing files fail like broken ones.
  capture();
  camera->switchScript("nowhere.nut");
  EXPECT_NE(captured().find("\"./assets/script/nowhere.nut\" not used"), std::string::npos);
  notes().clear();
  camera->updateManual();
  EXPECT_EQ(notes(), (std::vector<std::string>{"two update 0"}));
}

TEST_F(CameraScriptTest, RevertAndDisable) {
  writeCameraScript("one.nut", "one");
  writeCameraScript("two.nut", "two");
  camera->switchScript("one.nut");
  camera->switchScript("two.nut");
  camera->revertScript();
  notes().clear();
  camera->updateManual();
  EXPECT_EQ(notes(), (std::vector<std::string>{"one update 0"}));
  camera->switchScript("two.nut");
  camera->disableScript();  // back to one, then nothing at all
  notes().clear();
  camera->updateManual();
  EXPECT_TRUE(notes().empty());
  EXPECT_TRUE(camera->currentUpdate.IsNull());
  EXPECT_TRUE(camera->previousUpdate.IsNull());
}

TEST_F(CameraScriptTest, TheListenerTakesTheOldFacingAndTheNewPositionOnSetPositionOnly) {
  struct Call {
    Vec3 front, top, position;
  };
  static std::vector<Call> calls;
  calls.clear();
  placeAudioListener = [](const Vec3& f, const Vec3& t, const Vec3& p) { calls.push_back({f, t, p}); };
  camera->dt = 1;
  camera->rotY(1.5707964f);  // now looking along -x
  const Vec3 facing = camera->direction, top = camera->up;
  camera->setPosition({1, 2, 3});
  camera->setTarget({9, 9, 9});
  camera->setEye({0, 5, 0});
  camera->moveX(1);
  camera->shake(1, 1);
  camera->updateManual();
  run("::camera <- {}\nlocal c = liveCamera(); c.setDistance(20); c.setPosition(v3(7, 8, 9));");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].front, facing);
  EXPECT_EQ(calls[0].top, top);
  EXPECT_EQ(calls[0].position, (Vec3{1, 2, 3}));
  EXPECT_EQ(calls[1].position, (Vec3{7, 8, 9}));
  EXPECT_EQ(camera->position, (Vec3{7, 8, 9}));
}

TEST_F(CameraScriptTest, ChainedCallsChangeTheCopyTheyAreGiven) {
  run("::camera <- {}\nlocal c = liveCamera();"
      "local copy = c.setTarget(v3(1, 2, 3));"
      "copy.setTarget(v3(7, 7, 7)).setDistance(40);"
      "c.addDistance(-1000).setDistance(99);"
      "note(c.getTarget().x + \" \" + copy.getTarget().x);");
  EXPECT_EQ(camera->target, (Vec3{1, 2, 3}));
  EXPECT_EQ(camera->distance, 5) << "setDistance went to the copy addDistance answered";
  EXPECT_EQ(notes(), (std::vector<std::string>{"1 7"}));
}

TEST_F(CameraScriptTest, EachModeFromAFixtureCameraScript) {
  // Each script places the camera in its setup and turns it in its update,
  // as the game's orbit and close-up scripts do; the rows give where the eye
  // ends up and what it looks at, worked out by hand.
  struct Row {
    const char* file;
    const char* setup;
    const char* update;
    Vec3 eye, at;
  } rows[] = {
      {"camera_follow.nut", "c.setCameraMode(1); c.setPosition(v3(0, 5, 20)); c.setTarget(v3(0, 5, 0));",
       "c.moveY(2);", {0, 5.98f, 20}, {0, 5, 0}},  // up by dt x 2, then the eye offset's decay
      {"camera_orbit.nut", "c.setCameraMode(3); c.setPosition(v3(1, 0, 0)); c.setDistance(10); c.setTarget(v3(1, 0, 0));",
       "c.addAngleX(1.5707964);", {11, 0, 0}, {1, 0, 0}},
      {"camera_point.nut", "c.setCameraMode(0); c.setDistance(4);", "c.addAngleY(0.5235988);", {0, 0, 0},
       {0, 2, 3.4641016f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    writeScript(row.file, std::string("camera.setup <- function(c) { ") + row.setup + " }\n" +
                              "camera.update <- function(c, dt) { " + row.update + " }\n");
    camera->switchScript(row.file);
    camera->dt = 0.5f;
    camera->updateManual();
    const Matrix4& view = camera->getMatrix();
    EXPECT_TRUE(near(inView(view, row.eye), {0, 0, 0}, 1e-3f));
    EXPECT_TRUE(near(inView(view, row.at), {0, 0, -length(row.at - row.eye)}, 1e-3f));
  }
  // Mode 2 from a script: the view stays what it was.
  writeScript("camera_still.nut", "camera.setup <- function(c) { c.setCameraMode(2); c.setPosition(v3(9, 9, 9)); }\n"
                                  "camera.update <- function(c, dt) { c.setTarget(v3(1, 1, 1)); }\n");
  camera->switchScript("camera_still.nut");
  camera->updateManual();
  EXPECT_EQ(camera->getMatrix(), Matrix4::identity()) << "a switch resets the view, mode 2 keeps it";
}

TEST_F(CameraScriptTest, TheScriptClassHasItsMethods) {
  run("foreach (k, v in Camera)"
      "  if (k != \"constructor\" && typeof v == \"function\")"
      "    note(k + \"/\" + (v.getinfos().paramscheck - 1));");
  std::sort(notes().begin(), notes().end());
  EXPECT_EQ(notes(), (std::vector<std::string>{
                         "addAngleX/1", "addAngleY/1", "addDistance/1", "disableScript/0", "getDir/0", "getEye/0",
                         "getMatrix/0", "getPosition/0", "getRight/0", "getTarget/0", "getUp/0", "moveX/1",
                         "moveY/1", "moveZ/1", "rotX/1", "rotY/1", "rotZ/1", "rotate/1", "setCameraMode/1",
                         "setDistance/1", "setEye/1", "setPosition/1", "setTarget/1", "shake/2", "switchScript/1",
                         "toggleCameraMode/0", "updateDT/1", "updateManual/0"}));
  notes().clear();
  run("try { Camera(); } catch (e) { note(e); }"
      "local c = liveCamera(); c.updateDT(0.25); note(\"\" + c.getMatrix().m33);");
  EXPECT_EQ(notes(), (std::vector<std::string>{"the class 'Camera' has no script constructor", "1"}));
  EXPECT_EQ(camera->dt, 0.25f);
}

}  // namespace
