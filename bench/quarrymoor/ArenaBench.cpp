// The shipped game's arena, frame by frame: the engine's CPU time per frame
// by system, on the headless GL device (llvmpipe, 1280x720) and on the null
// device (which draws nothing), each in a child process of its own (a run
// starts and stops the program's one core). The game runs from a scratch
// copy of assets/; from the main menu it starts the fight, lets 120 frames
// pass, then times the fight's start (no one plays): 120 frames on the
// headless device, where llvmpipe draws each at present, 1200 on the null.
//
//   arena_bench             both devices
//   arena_bench headless    one of them
//   arena_bench null
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/GameLayer.h"
#include "core/ILayer.h"
#include "core/ISystem.h"
#include "core/RawStore.h"
#include "core/ViewLayer.h"
#include "graphics/Camera.h"
#include "graphics/DX9Device.h"
#include "graphics/DX9DebugLine.h"
#include "graphics/Graphics.h"
#include "graphics/ParticleManager.h"
#include "core/DevConsole.h"
#include "core/Timer.h"
#include "objects/Factory.h"
#include "objects/Level.h"
#include "platform/gpu/Gpu.h"
#include "script/ScriptGlobal.h"
#include "ui/UserInterface.h"

using namespace Thornwick;

namespace {

constexpr int kWarmFrames = 120;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::map<std::string, double> spent;
std::vector<std::string> order;
void add(const std::string& what, double seconds) {
  if (!spent.count(what)) order.push_back(what);
  spent[what] += seconds;
}

// Graphics::update, step by step: the frame's set-up and the models' and
// particles' updates, the 3D pass's submission, the 2D overlay, the present.
void timedGraphicsUpdate(Graphics& g) {
  double t = threadSeconds();
  if (!g.device || g.device->checkLost()) return;
  g.updateMatrices();
  g.frameTime = averagedFrameTime();
  g.scene.frameTime = g.frameTime;
  g.particleScene.frameTime = g.frameTime;
  g.camera->dt = g.frameTime;
  g.camera->updateManual();
  g.console->draw(g.frameTime);
  if (!gEngine->gamePaused) {
    g.updateGraphicsComponents();
    g.particleManager->update();
    g.updateLights();
  }
  double now = threadSeconds();
  add("graphics: models, particles, camera", now - t);
  t = now;
  g.renderTarget = g.device->getRenderTarget();
  g.device->currentTarget = g.renderTarget;
  IDirect3DDevice9* d3d = g.device->device;
  d3d->SetRenderTarget(0, g.renderTarget->surface);
  d3d->Clear(0, nullptr, g.renderTarget->clearFlags, g.renderTarget->clearColour, g.renderTarget->clearDepth,
             g.renderTarget->clearStencil);
  g.drawScene();
  now = threadSeconds();
  add("graphics: 3D drawing submission", now - t);
  t = now;
  g.draw2D();
  now = threadSeconds();
  add("graphics: 2D overlay (menus, HUD, console)", now - t);
  t = now;
  g.device->present();
  g.frameShapes.clear();
  g.debugLines->clear();
  add("graphics: present (GL draws the frame here)", threadSeconds() - t);
}

// Core::step with every part timed; the systems by name ("Factory" runs the
// objects' script updates, the fight among them).
void timedStep(Core& core) {
  ++core.frameCount;
  core.frameNumber = static_cast<uint32_t>(core.frameCount);
  double t = threadSeconds();
  core.eventHandler.update();
  double now = threadSeconds();
  add("router (messages and their handlers)", now - t);
  t = now;
  core.taskManager.dispatchTasks();
  for (ILayer* layer : core.layerManager.layers) {
    for (ISystem* system : layer->systems) {
      if (Graphics* g = dynamic_cast<Graphics*>(system)) {
        timedGraphicsUpdate(*g);
        t = threadSeconds();
        continue;
      }
      system->update();
      now = threadSeconds();
      std::string name = system->getName();
      if (dynamic_cast<Factory*>(system)) name += " (objects' scripts, the fight)";
      add(name, now - t);
      t = now;
    }
  }
}

int run(const std::string& device) {
  setenv("LP_NUM_THREADS", "0", 0);
  char pattern[] = "/tmp/quarrymoor-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern, shipped = std::filesystem::path(OSTREL_ROOT) / "assets";
  std::filesystem::create_directories(dir / "assets");
  for (const char* folder : {"levels", "objects", "script", "mesh", "texture", "sound", "shader", "font"})
    std::filesystem::create_directory_symlink(shipped / folder, dir / "assets" / folder);
  std::filesystem::copy_file(shipped / "userconfig.cfg", dir / "assets" / "userconfig.cfg");
  std::filesystem::current_path(dir);

  if (device == "headless")
    Graphics::direct3dSource = [](UINT) { return gpu::createHeadlessDirect3D9(1280, 720); };
  else
    Graphics::direct3dSource = [](UINT) { return gpu::createNullDirect3D9(); };
  Core& core = Core::instance();
  RawStore args;
  args.setI("instance", 0);
  args.setI("prev_instance", 0);
  args.setT("cmd_line", "");
  args.setI("cmd_show", 0);
  ViewLayer(args).addToCore(core.layerManager);
  GameLayer().addToCore(core.layerManager);
  core.startup(args);
  int status = 0;
  if (!Graphics::instance || !Graphics::instance->device) {
    std::printf("%s: no graphics device\n", device.c_str());
    status = 1;
  } else {
    IDirect3DDevice9* d3d = Graphics::instance->device->device;
    gpu::setRecording(d3d, false);
    gpu::setFramePacing(d3d, false);
    auto stepUntil = [&](auto reached) {
      for (int i = 0; i < 3000 && core.running; ++i) {
        core.step();
        if (reached()) return true;
      }
      return false;
    };
    auto menu = [] { return UserInterface::instance ? UserInterface::instance->currentName : std::string(); };
    bool ok = stepUntil([&] { return menu() == "menu_main"; });
    if (ok) {
      core.eventHandler.send("menu_active", 9);
      ok = stepUntil([&] {
        Factory* f = Factory::instance;
        return f && f->currentLevel >= 0 && f->levels[f->currentLevel]->name == "arena" && menu().empty();
      });
    }
    if (!ok) {
      std::printf("%s: the arena did not load from the main menu\n", device.c_str());
      status = 1;
    } else {
      const int kFrames = device == "headless" ? 120 : 1200;
      for (int i = 0; i < kWarmFrames; ++i) core.step();
      const double start = threadSeconds();
      for (int i = 0; i < kFrames; ++i) timedStep(core);
      const double total = threadSeconds() - start;
      std::printf("\nThe arena on the %s device: %d frames, CPU time per frame by system\n", device.c_str(), kFrames);
      for (const std::string& what : order)
        std::printf("  %-45s %9.1f us\n", what.c_str(), spent[what] / kFrames * 1e6);
      std::printf("  %-45s %9.1f us (%.0f frames a second)\n", "the whole frame", total / kFrames * 1e6,
                  kFrames / total);
    }
  }
  core.requestQuit();
  core.step();
  args.release();
  Graphics::direct3dSource = nullptr;
  std::filesystem::current_path("/");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return run(argv[1]);
  int status = 0;
  for (const char* device : {"headless", "null"}) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      const int result = run(device);
      std::fflush(stdout);
      _exit(result);
    }
    int result = 1;
    if (child < 0 || waitpid(child, &result, 0) < 0 || !WIFEXITED(result) || WEXITSTATUS(result) != 0) status = 1;
  }
  return status;
}
