#include "core/Core.h"

#include <cstdlib>
#include <new>

#include "core/PrintListener.h"

namespace Thornwick {
namespace {

// Constant-initialised, so instance() works before any dynamic initialiser.
constinit Core* theCore = nullptr;
constinit ScriptHost hooks{};

constexpr uint8_t kCoreFlags = 0x28;  // priority 4, deliver to every subscriber

}  // namespace

Core& Core::instance() {
  if (!theCore) {
    // The pointer is set before the constructor runs, so code that the
    // construction reaches (the script machine's setup) finds this core.
    void* memory = ::operator new(sizeof(Core));
    theCore = static_cast<Core*>(memory);
    try {
      new (memory) Core();
    } catch (...) {
      theCore = nullptr;
      ::operator delete(memory);
      throw;
    }
    std::atexit(&Core::destroyInstance);
  }
  return *theCore;
}

void Core::destroyInstance() {
  if (!theCore) return;
  Core* core = theCore;
  core->~Core();
  theCore = nullptr;
  ::operator delete(core);
}

const ScriptHost& scriptHost() { return hooks; }

void installScriptHost(const ScriptHost& host) {
  hooks = host;
  if (theCore && !theCore->scriptVM) theCore->openScriptVM();
}

void Core::openScriptVM() {
  if (hooks.open) scriptVM = hooks.open();
}

// Members are built in declaration order: the router, the layers, the worker
// pool, the table registry (which becomes the registry singleton) and the
// timer's tick length; then the script machine runs its setup script, and
// only after it the timer starts.
Core::Core() {
  eventHandler.useFrameCounter(&frameNumber);
  openScriptVM();
  timer.start();
}

Core::~Core() {
  // Only after a fatal error are the layers still started here; their systems
  // may hold script objects, so they go before the script machine.
  layerManager.shutdownIfStarted();
  scriptEvents.clear();
  if (scriptVM && hooks.close) hooks.close(scriptVM);
  scriptVM = nullptr;
  // Then, by member order: the registry, the pool, the layers, the router.
}

void Core::startup(const RawStore& args) {
  resourceMaster.registerManager(eventHandler.listeners);
  if (hooks.registerScriptBindings) hooks.registerScriptBindings();
  layerManager.started = true;
  layerManager.initLayers();
  running = true;
  quitRequested = false;
  // The tracer is the core's own: when an earlier core's shut-down let it go,
  // it starts afresh here instead of subscribing with its old handle.
  if (!printListener.owner) printListener.handle = 0;
  eventHandler.registerListener(printListener);
  eventHandler.subscribe(printListener.handle, EventHandler::kAllMessages);
  eventHandler.sendImmediateWith("startup_info", kCoreFlags, args);
  eventHandler.sendImmediate("core_startup", kCoreFlags);
}

void Core::step() {
  if (!running) return;
  if (quitRequested) {
    shutdownStep();
    return;
  }
  ++frameCount;
  frameNumber = static_cast<uint32_t>(frameCount);
  if (frameTimeCap != 0.0f) {
    preciseSleep(frameTimeCap - static_cast<float>(timer.getElapsedTime() - lastFrameEnd));
  }
  eventHandler.update();
  // A quit asked for by this frame's messages (a menu's Quit, the console's
  // "exit") shuts down at the next step; until then nothing is updated or
  // drawn for a game that is ending, which on a slow display took a whole
  // frame more.
  if (quitRequested) return;
  taskManager.dispatchTasks();
  layerManager.updateLayers();
  lastFrameEnd = static_cast<float>(timer.getElapsedTime());
}

void Core::requestQuit() {
  eventHandler.sendImmediate("core_shutdown", kCoreFlags);
  quitRequested = true;
}

void Core::shutdownStep() {
  eventHandler.clearQueue();
  layerManager.shutdownLayers();
  layerManager.started = false;
  running = false;
  eventHandler.unregisterAll();
}

}  // namespace Thornwick
