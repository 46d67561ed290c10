#pragma once
// The real game in this process: the program's two layers on its one core,
// started in a scratch copy of the shipped content (assets/levels, objects
// and script copied, so that a test may add a script of its own; the art,
// sounds, shaders and fonts linked). The graphics system runs on the null
// Direct3D, which draws nothing and keeps no record here, with frame pacing
// off: minutes of game time (the fight counts frames) pass in as many frames
// as the machine can step.
//
// A run starts and shuts down the core, so each test needs a program of its
// own (CTest runs every test case alone). Nothing here waits on the clock:
// a run steps frames until the game reaches the state asked for, and fails
// when it has not within a budget of frames.
//
// A run may put the game on a clock that steps a sixtieth of a second a
// frame (useFrameClock, before start): the animations, which move by the
// measured frame time, then keep pace with the fight, which counts frames,
// as they do in the shipped game, and a run plays the same on any machine
// under any load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/Core.h"
#include "core/GameLayer.h"
#include "core/RawStore.h"
#include "core/ViewLayer.h"
#include "graphics/DX9Device.h"
#include "graphics/Graphics.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Level.h"
#include "objects/Object.h"
#include "core/Timer.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Clock.h"
#include "script/ScriptGlobal.h"
#include "ui/UserInterface.h"

namespace quarrymoortest {

using namespace Thornwick;

// The game's clock stepped by hand: exactly a sixtieth of a second a frame.
class FrameClock : public os::Clock {
 public:
  int64_t counter() override { return now; }
  int64_t frequency() override { return 1'000'000'000; }
  void sleepMilliseconds(uint32_t ms) override { now += int64_t(ms) * 1'000'000; }
  void nextFrame() { now += 16'666'667; }

  int64_t now = 0;
};

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // llvmpipe's threads outlive what LeakSanitizer's tracer can follow.
    setenv("LP_NUM_THREADS", "0", 0);
    previous = std::filesystem::current_path();
    char pattern[] = "/tmp/quarrymoor-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    const std::filesystem::path shipped = std::filesystem::path(OSTREL_ROOT) / "assets";
    std::filesystem::create_directories(dir / "assets");
    for (const char* folder : {"levels", "objects", "script"})
      std::filesystem::copy(shipped / folder, dir / "assets" / folder, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(shipped / "userconfig.cfg", dir / "assets" / "userconfig.cfg");
    for (const char* folder : {"mesh", "texture", "sound", "shader", "font"})
      std::filesystem::create_directory_symlink(shipped / folder, dir / "assets" / folder);
    std::filesystem::current_path(dir);
  }

  void TearDown() override {
    Core& core = Core::instance();
    if (core.running) {
      core.requestQuit();
      core.step();
    }
    args.release();
    Graphics::direct3dSource = nullptr;
    if (clock) {
      os::setClock(nullptr);
      resetAveragedFrameTime();
      clock.reset();
    }
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void writeScript(const std::string& name, const std::string& text) const {
    std::ofstream(dir / "assets" / "script" / name, std::ios::binary) << text;
  }

  // Before start: the game runs on a clock stepped a sixtieth of a second
  // before every frame, starting ten seconds after the core's timer started
  // (the process is younger than that here), so that every run reads the
  // same times (the physics works on the timer's seconds, and a different
  // start rounds them differently) and none goes back.
  void useFrameClock() {
    clock = std::make_unique<FrameClock>();
    const int64_t tenSeconds = 10 * os::performanceFrequency();
    const int64_t started = Core::instance().timer.startCount, now = os::performanceCounter();
    clock->now = started + ((now - started) / tenSeconds + 1) * tenSeconds;
    os::setClock(clock.get());
    resetAveragedFrameTime();
  }

  // Starts the game as its entry does, then lets its frames run unpaced;
  // on the null Direct3D unless given another.
  void start(std::function<IDirect3D9*(UINT)> direct3d = {}) {
    Graphics::direct3dSource = direct3d ? direct3d : [](UINT) { return gpu::createNullDirect3D9(); };
    Core& core = Core::instance();
    args.setI("instance", 0);
    args.setI("prev_instance", 0);
    args.setT("cmd_line", "");
    args.setI("cmd_show", 0);
    ViewLayer(args).addToCore(core.layerManager);
    GameLayer().addToCore(core.layerManager);
    core.startup(args);
    ASSERT_NE(Graphics::instance, nullptr);
    ASSERT_NE(Graphics::instance->device, nullptr);
    gpu::setRecording(Graphics::instance->device->device, false);
    gpu::setFramePacing(Graphics::instance->device->device, false);
  }

  // Steps frames until `reached` holds (checked after every frame); false
  // when the game stopped or `budget` frames went by first.
  bool stepUntil(const std::function<bool()>& reached, int budget) {
    Core& core = Core::instance();
    for (int i = 0; i < budget && core.running; ++i) {
      if (beforeFrame) beforeFrame();
      if (clock) clock->nextFrame();
      core.step();
      ++frames;
      if (reached()) return true;
    }
    return false;
  }

  static std::string currentMenu() {
    return UserInterface::instance ? UserInterface::instance->currentName : std::string();
  }
  static std::string currentLevel() {
    Factory* factory = Factory::instance;
    if (!factory || factory->currentLevel < 0) return {};
    return factory->levels[factory->currentLevel]->name;
  }
  static Object* player() {
    ScriptGlobal* global = ScriptGlobal::getInstance();
    return global && Factory::instance ? Factory::instance->getObjectByID(global->player1Id) : nullptr;
  }
  static int32_t playerHealth() {
    Object* p = player();
    Data* data = p ? p->getComponent<Data>() : nullptr;
    return data ? data->gets32("health") : -1;
  }
  // A bound action, sent as the input system sends a key's (flags 9).
  static void act(const std::string& action) { Core::instance().eventHandler.send(action, 9); }

  std::filesystem::path previous, dir;
  RawStore args;
  long frames = 0;
  std::unique_ptr<FrameClock> clock;
  // Run before every frame that stepUntil steps (a player at the keys).
  std::function<void()> beforeFrame;
};

}  // namespace quarrymoortest
