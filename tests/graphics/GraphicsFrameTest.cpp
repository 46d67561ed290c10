// The graphics frame on the recording null Direct3D: the passes of one frame
// in order with their states, the load countdown and the messages it queues,
// the full-screen switch and the lost device.
#include <cmath>

#include "core/Core.h"
#include "core/Exception.h"
#include "core/EventHandler.h"
#include "core/RawStore.h"
#include "graphics/Camera.h"
#include "graphics/DX9DebugLine.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsTest.h"
#include "graphics/OverlayRenderer.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Bind.h"

using namespace graphicstest;

namespace {

// Remembers the messages the frame queues.
class Recorder : public IListener {
 public:
  // Message names in the order they were delivered.
  std::vector<std::string> names;
  // Keeps only the name; the store and the other arguments are ignored.
  bool handleMessage(const std::string& name, const RawStore&, uint8_t, float) override {
    names.push_back(name);
    return false;
  }
};

class GraphicsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window state is static on DX9Device, so it is reset here to stop one test's full-screen
    // switch reaching the next.
    DX9Device::windowState = DisplayWindowState{};
    graphics.createDevice(
        nullptr, [](UINT) { return gpu::createNullDirect3D9(); }, &window);
    d3d = graphics.device->device;
    EventHandler& events = gEngine->eventHandler;
    events.registerListener(recorder);
    events.subscribe(recorder.handle, "LoadUI");
    events.subscribe(recorder.handle, "LoadObjectLibrary");
    // Cleared so the calls made while creating the device are not counted in any test.
    gpu::clearRecordedCalls(d3d);
  }
  void TearDown() override {
    // The event handler belongs to the global engine and outlives this fixture, so the recorder
    // must leave it before it is destroyed.
    gEngine->eventHandler.unregisterListener(recorder);
    graphics.shutdown();
  }

  // One frame's calls.
  std::vector<std::string> frame() {
    // Cleared before update so the result holds only this frame's calls.
    gpu::clearRecordedCalls(d3d);
    graphics.update();
    return gpu::recordedCalls(d3d);
  }
  // Returns the index of the first line at or after from that starts with prefix, or -1 if none
  // does.
  static int indexOf(const std::vector<std::string>& calls, const std::string& prefix, int from = 0) {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].compare(0, prefix.size(), prefix) == 0) return (int)i;
    return -1;
  }
  // Messages a frame queues reach the recorder only when the event handler runs, so tests call
  // frame and then this.
  void deliver() { gEngine->eventHandler.update(); }

  FakeWindow window;
  Graphics graphics;
  IDirect3DDevice9* d3d = nullptr;
  Recorder recorder;
};

// True when `expected` appear in `calls` in this order (others may come between).
::testing::AssertionResult inOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
  // Greedy scan with exact matches: for calls {A, X, B}, expected {A, B} passes, but expected {B,
  // A} fails because the search for A resumes after B's index.
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < calls.size() && calls[at] != want) ++at;
    if (at == calls.size()) return ::testing::AssertionFailure() << "missing or out of order: " << want;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// The calls between the n-th BeginScene and the EndScene after it.
std::vector<std::string> sceneCalls(const std::vector<std::string>& calls, int n) {
  // n counts from 1, and the BeginScene and EndScene lines themselves are not included; n = 2
  // gives the 2D pass.
  std::vector<std::string> out;
  int seen = 0;
  bool inside = false;
  for (const std::string& line : calls) {
    // Each BeginScene compares its count with n, so a later scene turns inside back off.
    if (line == "BeginScene") inside = ++seen == n;
    else if (line == "EndScene") inside = false;
    else if (inside) out.push_back(line);
  }
  return out;
}

TEST_F(GraphicsFrameTest, OneFrameRunsThePassesInOrderWithTheirStates) {
  // At 0 the 3D passes draw in this frame; left at its starting value the scene stays empty, as
  // BeforeLoadReadyTheSceneIsEmpty shows.
  graphics.loadCountdown = 0;
  ShapeDrawRecord wire;
  // A non-solid record selects wireframe, "SetRenderState 8 2" below, where the solid sphere in
  // the next test gets "8 3".
  wire.solid = false;
  wire.colour = Color::Blue;
  graphics.frameShapes.push_back(wire);
  const std::vector<std::string> calls = frame();
  EXPECT_TRUE(inOrder(calls, {
                                 // Only depth is cleared, to 1.
                                 "Clear 0 2 4278190080 1 0",
                                 "BeginScene",
                                 // The sky: no depth, no culling, 12-byte vertices, 8 vertices, 12 triangles.
                                 "SetRenderState 7 0", "SetRenderState 14 0", "SetRenderState 22 1",
                                 "SetStreamSource 0 vb11 0 12", "DrawIndexedPrimitive 4 0 0 8 0 12",
                                 // The shape: depth, clockwise culling, blending, wireframe, 32-byte vertices.
                                 "SetRenderState 7 1", "SetRenderState 14 1", "SetRenderState 22 2",
                                 "SetRenderState 27 1", "SetRenderState 15 0", "SetRenderState 8 2",
                                 "SetPixelShaderConstantF 0 1 0.5 0.5 0.5 1",
                                 "SetVertexShaderConstantF 0 4 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                                 "DrawIndexedPrimitive 4 0 0 24 0 12",
                                 "EndScene",
                                 // The 2D pass in a scene of its own, then the frame is shown.
                                 "BeginScene", "SetRenderState 7 0", "EndScene", "Present",
                             }));
  EXPECT_EQ(countLines(calls, "BeginScene"), 2);
  EXPECT_EQ(countLines(calls, "Present"), 1);
  // The frame consumes its shape records, so each record is drawn for one frame only.
  EXPECT_TRUE(graphics.frameShapes.empty());
  EXPECT_EQ(graphics.lightCount, 8);
}

TEST_F(GraphicsFrameTest, TheShapePassPlacesScalesAndTintsEachRecord) {
  graphics.loadCountdown = 0;
  ShapeDrawRecord moved;
  moved.type = ShapeType::ShapeSphere;
  moved.position = {1, 2, 3};
  moved.scale = {2, 3, 4};
  graphics.frameShapes.push_back(moved);
  const std::vector<std::string> calls = frame();
  // The world matrix T x S, transposed for the shader: translation in the last row.
  EXPECT_TRUE(inOrder(calls, {"SetRenderState 8 3", "SetVertexShaderConstantF 0 4 2 0 0 0 0 3 0 0 0 0 4 0 1 2 3 1"}));
}

TEST_F(GraphicsFrameTest, RecordsWithoutAShapePassMeshAreLeftOut) {
  graphics.loadCountdown = 0;
  // None of these types has a mesh in the shape pass, so three records still leave a single draw
  // in the first scene.
  for (ShapeType type : {ShapeType::ShapeQuad3D, ShapeType::ShapeQuad2D, ShapeType::ShapeSkybox}) {
    ShapeDrawRecord record;
    record.type = type;
    graphics.frameShapes.push_back(record);
  }
  const std::vector<std::string> scene = sceneCalls(frame(), 1);
  EXPECT_EQ(countLines(scene, "DrawIndexedPrimitive"), 1);  // the sky only
}

TEST_F(GraphicsFrameTest, BeforeLoadReadyTheSceneIsEmpty) {
  // With no LoadReady, each frame shows an empty scene yet still presents.
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> calls = frame();
    EXPECT_TRUE(sceneCalls(calls, 1).empty());
    EXPECT_EQ(countLines(calls, "Present"), 1);
  }
  EXPECT_EQ(graphics.loadCountdown, -1);  // idle: not counted on down
}

TEST_F(GraphicsFrameTest, TheLoadCountdownQueuesTheLoadMessagesTwoScenesOn) {
  RawStore none;
  // Each row: the messages handled before the frame, what the frame queues,
  // and whether it draws the 3D passes.
  struct Step {
    const char* before;
    std::vector<std::string> queued;
    bool draws3D;
  } steps[] = {
      {"LoadReady", {}, false},
      {nullptr, {"LoadUI", "LoadObjectLibrary"}, false},
      {nullptr, {}, true},
      {"LoadReady", {}, false},
      {"LoadReady", {}, false},  // restarts the gap
      {nullptr, {"LoadUI", "LoadObjectLibrary"}, false},
      {nullptr, {}, true},
  };
  int row = 0;
  for (const Step& step : steps) {
    // The row number is attached to any failure inside this iteration.
    SCOPED_TRACE(row++);
    // The graphics system takes LoadReady, which is why handleMessage returns true.
    if (step.before) EXPECT_TRUE(graphics.handleMessage(step.before, none, 0, 0));
    const std::vector<std::string> calls = frame();
    // Cleared before delivery so the comparison sees only what this frame queued.
    recorder.names.clear();
    deliver();
    EXPECT_EQ(recorder.names, step.queued);
    EXPECT_EQ(countLines(sceneCalls(calls, 1), "DrawIndexedPrimitive") > 0, step.draws3D);
  }
}

TEST_F(GraphicsFrameTest, FullScreenToggles) {
  RawStore none;
  ASSERT_TRUE(graphics.device->fullscreen);  // the program starts in full screen
  EXPECT_TRUE(graphics.handleMessage("GFX_TOGGLE_FULLSCREEN", none, 0, 0));
  EXPECT_FALSE(graphics.device->fullscreen);
  // Windowed is a BOOL where any nonzero value means windowed, so the check is that it is no
  // longer FALSE.
  EXPECT_FALSE(graphics.device->presentParams.Windowed == FALSE);
  EXPECT_TRUE(graphics.handleMessage("GFX_TOGGLE_FULLSCREEN", none, 0, 0));
  EXPECT_TRUE(graphics.device->fullscreen);
  EXPECT_EQ(graphics.device->presentParams.Windowed, FALSE);
}

TEST_F(GraphicsFrameTest, WhileTheDeviceIsLostNothingRuns) {
  graphics.loadCountdown = 0;
  // Present reports a lost device, so the first frame loses it.
  gpu::injectResults(d3d, gpu::Call::Present, {D3DERR_DEVICELOST});
  frame();
  // The second frame still finds the device lost, so it opens no scene and does not present.
  gpu::injectResults(d3d, gpu::Call::TestCooperativeLevel, {D3DERR_DEVICELOST});
  graphics.drawLine({0, 0, 0}, {1, 1, 1}, 3);
  const std::vector<std::string> calls = frame();
  EXPECT_EQ(countLines(calls, "BeginScene"), 0);
  EXPECT_EQ(countLines(calls, "Present"), 0);
  // The line drawn while the device was lost survives, because the frame that would clear it did
  // not run.
  EXPECT_EQ(graphics.debugLines->lines.size(), 1u);  // not even cleared
}

TEST_F(GraphicsFrameTest, DebugLinesLastOneFrame) {
  // The third argument is the key; its entry holds the two end points.
  graphics.drawLine({0, 0, 0}, {1, 2, 3}, 5);
  ASSERT_EQ(graphics.debugLines->lines[5].size(), 2u);
  frame();
  EXPECT_TRUE(graphics.debugLines->lines.empty());
}

TEST_F(GraphicsFrameTest, VibrationShakesTheCameraUnlessItIsStill) {
  RawStore args;
  args.setF("avg", 0);
  args.setF("hf", 1);
  args.setF("lf", 1);
  // Vibration is handled but handleMessage still returns false; an avg of 0 starts no shake.
  EXPECT_FALSE(graphics.handleMessage("Vibration", args, 0, 0));
  EXPECT_FALSE(graphics.camera->shaking);
  RawStore shaking;
  shaking.setF("avg", 0.75f);
  shaking.setF("hf", 1);
  shaking.setF("lf", 1);
  EXPECT_FALSE(graphics.handleMessage("Vibration", shaking, 0, 0));
  EXPECT_TRUE(graphics.camera->shaking);
  EXPECT_EQ(graphics.camera->shakeMagnitude, 0.75f);
  // The magnitude is taken from avg, while the duration is 0.2 whatever the arguments.
  EXPECT_EQ(graphics.camera->shakeDuration, 0.2f);
  EXPECT_EQ(graphics.camera->shakeStartFrame, gEngine->frameNumber);
  RawStore missing;
  missing.setF("avg", 0.5f);
  // Only avg is given; the missing hf and lf make handleMessage throw.
  EXPECT_THROW(graphics.handleMessage("Vibration", missing, 0, 0), Exception);
}

TEST_F(GraphicsFrameTest, OnlyOfferedModesAreResolutions) {
  // The null adapter offers no modes.
  EXPECT_TRUE(graphics.displayModes.empty());
  EXPECT_FALSE(graphics.hasResolution(1280, 720));
  gpu::clearRecordedCalls(d3d);
  // 1280 x 720 is not among the offered modes, so setResolution issues no Reset.
  graphics.setResolution(1280, 720);
  EXPECT_EQ(countLines(gpu::recordedCalls(d3d), "Reset"), 0);
}

TEST_F(GraphicsFrameTest, OtherMessagesAreNotTaken) {
  RawStore none;
  // Each of these names is left for other systems: handleMessage returns false.
  for (const char* name : {"GFX_DEBUG_LINE", "GFX_SHAPE", "cam_zoom", "cam_rot", "cam_pan", "gfx_addparticle"})
    EXPECT_FALSE(graphics.handleMessage(name, none, 0, 0)) << name;
}

TEST_F(GraphicsFrameTest, TheProjectionFollowsTheBackBuffer) {
  graphics.updateMatrices();
  const float t = std::tan(0.75f);  // the "fov" default
  const float aspect = (float)graphics.backBufferWidth() / (float)graphics.backBufferHeight();
  EXPECT_FLOAT_EQ(graphics.projection.m[0], 1 / t);
  // The aspect ratio scales the second row rather than dividing the first: m[5] is aspect / tan,
  // while m[0] stays 1 / tan.
  EXPECT_FLOAT_EQ(graphics.projection.m[5], aspect / t);
  EXPECT_FLOAT_EQ(graphics.projection.m[11], -20.004f);
  EXPECT_EQ(graphics.projection.m[14], -1);
  // projectionT is the transpose: element 11 (row 2, column 3) equals element 14 (row 3, column 2)
  // of projection.
  EXPECT_EQ(graphics.projectionT.m[11], graphics.projection.m[14]);
}

// "gGraphics" in a script machine of its own.
TEST(GraphicsScriptTest, TheScriptMethodsReachTheSystem) {
  // The default VM is saved and put back at the end so later tests keep their own.
  const HSQUIRRELVM previousVM = bind::defaultVM();
  HSQUIRRELVM vm = bind::openVM(1024);
  bind::setDefaultVM(vm);
  // ScriptVec3 must be bound before the script can construct one.
  bindScriptVec3(vm);
  DX9Device::windowState = DisplayWindowState{};
  FakeWindow window;
  {
    Graphics graphics;
    graphics.createDevice(
        nullptr, [](UINT) { return gpu::createNullDirect3D9(); }, &window);
    graphics.frameTime = 0.25f;
    // Set directly so the script's hasResolution finds 1280 x 720 but not 1024 x 768.
    graphics.displayModes = {{1280, 720}};
    bind::Script script(vm);
    script.CompileString(
        "local to = ScriptVec3(); to.x = 1; to.y = 2; to.z = 3;\n"
        "gGraphics.drawLine(ScriptVec3(), to, 5.7);\n"
        "if (!gGraphics.hasResolution(1280, 720) || gGraphics.hasResolution(1024, 768)) throw \"modes\";\n"
        "if (gGraphics.getDT() != 0.25) throw \"dt\";\n"
        "gGraphics.shakeCam(0.5, 1.5);\n");
    // Run fails if any of the script's throw checks fires.
    EXPECT_TRUE(script.Run());
    // The 5.7 passed from the script lands under key 5.
    ASSERT_EQ(graphics.debugLines->lines.count(5), 1u);
    EXPECT_EQ(graphics.debugLines->lines[5][1], (Vec3{1, 2, 3}));
    EXPECT_EQ(graphics.camera->shakeMagnitude, 0.5f);
    EXPECT_EQ(graphics.camera->shakeDuration, 1.5f);
    script.Release();
    graphics.shutdown();
  }
  bind::closeVM(vm);
  bind::setDefaultVM(previousVM);
}

// On the headless GL device: a frame that clears to a colour and puts a
// half-black quad over it, read back from what Present showed.
TEST(GraphicsPixelsTest, AFrameShowsTheClearColourAndTheOverlay) {
  DX9Device::windowState = DisplayWindowState{};
  FakeWindow window;
  Graphics graphics;
  // A machine without a headless GL device throws here, and the test is skipped rather than
  // failed.
  try {
    graphics.createDevice(
        nullptr, [](UINT) { return gpu::createHeadlessDirect3D9(128, 128); }, &window);
  } catch (Exception& e) {
    GTEST_SKIP() << "no headless GL device here";
  }
  // Both colour and depth are cleared, so the clear colour fills the frame under the quad.
  graphics.device->clearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  graphics.device->clearColour = 0xFF4080C0;
  // A quarter of the back buffer's sides, centred a quarter in: window
  // pixels 16 to 48 whatever size full screen gave the back buffer.
  const float bw = (float)graphics.backBufferWidth(), bh = (float)graphics.backBufferHeight();
  ASSERT_TRUE(graphics.overlay->addScreenQuad({bw / 4, bh / 4, bw / 4, bh / 4, 1.0f}));
  graphics.update();
  std::vector<uint32_t> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(gpu::readWindow(graphics.device->device, pixels, w, h));
  ASSERT_EQ(w, 128u);
  // Setting the alpha byte to full makes each comparison ignore whatever alpha the read-back
  // holds.
  auto at = [&](UINT x, UINT y) { return pixels[y * w + x] | 0xFF000000u; };
  // Points (100, 100) and (60, 60) lie outside the quad and keep the clear colour; (32, 32) lies
  // inside it.
  EXPECT_TRUE(near(at(100, 100), 0xFF4080C0));
  EXPECT_TRUE(near(at(32, 32), 0xFF000000));
  EXPECT_TRUE(near(at(60, 60), 0xFF4080C0));
  graphics.shutdown();
}

}  // namespace
