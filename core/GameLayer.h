#pragma once
// GameLayer ("GameLogic"): the layer of the game's own systems, in their
// order: Physics, UserInterface, Factory. It is also a listener: on
// "core_startup" it queues the lines of the user configuration file
// "assets\\userconfig.cfg" as console lines, which the first frame runs; the
// message "exit_game" and the console line "exit" end the program at the
// next frame. It registers and subscribes only after its systems' init.
//
// A configuration that cannot let the first level load (it cannot be read,
// or no line of it says "event startupComplete") would leave the window
// black for ever: once its lines have run, in the first frame, and unless
// one of them ended the program, the layer says what is wrong on the
// debugger output and in the fatal-error box, and the program ends. So it
// does when the factory finds that the levels give nothing to play
// (Factory::haltReason: no level list, no first level, no "intro").
#include <string>
#include <vector>

#include "core/ILayer.h"
#include "core/IListener.h"

namespace Thornwick {

class LayerManager;

class GameLayer : public ILayer, public IListener {
 public:
  GameLayer() = default;

  // Adds every system, initialises them first to last, then registers with
  // the core's router and subscribes to "core_startup", then "exit_game".
  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;

  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;
  bool handleCommand(const std::string& command, const std::vector<std::string>& words) override;

  // Appends a heap copy of this layer (unregistered, with its systems) to
  // the core's layers.
  void addToCore(LayerManager& layers) const;

 private:
  // Set on "core_startup" when the configuration cannot start the game;
  // reported by the next update, after the lines have run.
  std::string configurationProblem;
};

}  // namespace Thornwick
