#include "core/GameLayer.h"


#include "core/CfgFile.h"
#include "core/Core.h"
#include "core/FatalError.h"
#include "core/LayerManager.h"
#include "objects/Factory.h"
#include "physics/Physics.h"
#include "platform/os/Debug.h"
#include "ui/UserInterface.h"

namespace Thornwick {

void GameLayer::init() {
  {
    Physics physics;
    addSystem(physics);
  }
  {
    UserInterface userInterface;
    addSystem(userInterface);
  }
  {
    Factory factory;
    addSystem(factory);
  }
  initSystems();
  // "core_startup" arrives with flags that deliver it to every subscriber, so
  // the configuration runs even when someone before us consumed it.
  EventHandler& router = gEngine->eventHandler;
  router.registerListener(*this);
  router.subscribe(handle, "core_startup");
  router.subscribe(handle, "exit_game");
}

void GameLayer::shutdown() { shutdownSystems(); }

namespace {

// The factory has found that the levels give the player nothing to play
// (it has said why on the debugger output): the box, and the end.
void endWhenTheLevelsCannotGoOn() {
  if (Factory::instance && !Factory::instance->haltReason.empty() && !gEngine->quitRequested)
    fatalError(Factory::instance->haltReason);
}

}  // namespace

void GameLayer::update() {
  if (!configurationProblem.empty()) {
    const std::string problem = std::move(configurationProblem);
    configurationProblem.clear();
    if (!gEngine->quitRequested) {
      os::debugOutput(problem + "\n");
      fatalError(problem);
    }
  }
  // The level list is read when "EventsReady" is delivered, before this
  // update; "intro" is loaded by the factory's update, inside it.
  endWhenTheLevelsCannotGoOn();
  updateSystems();
  endWhenTheLevelsCannotGoOn();
}

std::string GameLayer::getName() { return "GameLogic"; }

bool GameLayer::handleMessage(const std::string& name, const RawStore&, uint8_t, float) {
  if (name == "core_startup") {
    const CfgFile configuration("assets\\userconfig.cfg");
    configuration.queueCommands();
    configurationProblem = configuration.startupProblem();
    return true;
  }
  if (name == "exit_game") {
    gEngine->requestQuit();
    return true;
  }
  return false;
}

bool GameLayer::handleCommand(const std::string& command, const std::vector<std::string>&) {
  if (command != "exit") return false;
  gEngine->requestQuit();
  return true;
}

void GameLayer::addToCore(LayerManager& layers) const { layers.add(new GameLayer(*this)); }

}  // namespace Thornwick
