#include "core/GameLayer.h"


#include "core/CfgFile.h"
#include "core/Core.h"
#include "core/LayerManager.h"
#include "objects/Factory.h"
#include "physics/Physics.h"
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

void GameLayer::update() { updateSystems(); }

std::string GameLayer::getName() { return "GameLogic"; }

bool GameLayer::handleMessage(const std::string& name, const RawStore&, uint8_t, float) {
  if (name == "core_startup") {
    CfgFile("assets\\userconfig.cfg").queueCommands();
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
