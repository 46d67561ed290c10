#pragma once
// Core: the engine object. The program has one, built on first use through
// Core::instance (the first console variable's static initialiser) and
// destroyed at process exit after every static object that registered with
// it. It owns the message router, the layers, the worker pool, the listener
// table registry, the timer, the script machine and the engine's flags and
// counters. Everything here runs on the main thread.
//
// Frames: the first step is frame 1; everything sent during start-up carries
// frame 0. One step delivers the due messages and console lines, dispatches
// tasks and updates the layers. requestQuit makes the next step the shut-down
// step: queued messages are dropped, the layers shut down last to first,
// `running` clears and every listener is unregistered.
//
// The script machine is a ScriptVM* reached as `Core::instance().scriptVM`;
// the core opens and closes it through the script library's hooks (see
// core/ScriptHost.h), so the core does not depend on the script library.
// When the process ends with the layers still started (after the fatal box),
// the core shuts them down before it closes the machine, so systems that let
// go of script objects in their shutdown still find the machine open.
#include <cstdint>
#include <map>
#include <string>

#include "core/EventHandler.h"
#include "core/LayerManager.h"
#include "core/RawStore.h"
#include "core/ResourceMaster.h"
#include "core/ScriptHost.h"
#include "core/TaskManager.h"
#include "core/Timer.h"

namespace Thornwick {

class Core {
public:
  // The program's engine object, built on first use; safe to call from any
  // static initialiser.
  static Core& instance();
  // Destroys it; registered to run at process exit by the first instance().
  static void destroyInstance();

  // The program uses instance(); tests build cores of their own.
  Core();
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void startup(const RawStore& args);
  void step();
  void requestQuit();

  EventHandler eventHandler;
  LayerManager layerManager;
  TaskManager taskManager;
  ResourceMaster resourceMaster;
  Timer timer;
  ScriptVM* scriptVM = nullptr;
  std::map<std::string, std::string> scriptEvents;  // event name -> script handler name
  bool gamePaused = false;
  bool levelLoaded = false;
  bool running = false;
  bool quitRequested = false;
  float frameTimeCap = 0.0f;  // seconds; 0 = no cap (nothing sets one)
  float lastFrameEnd = 0.0f;
  uint32_t frameNumber = 0;  // low 32 bits of frameCount: the clock of messages
  uint64_t frameCount = 0;
  uint32_t nextTypeId = 0;  // the last component type id handed out

private:
  friend void installScriptHost(const ScriptHost& host);
  void openScriptVM();
  void shutdownStep();
};

// The engine object for the other subsystems, stored by a static initialiser
// right after the console variables (null before that).
extern Core* gEngine;

}  // namespace Thornwick
