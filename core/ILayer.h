#pragma once
// ILayer: an ordered list of systems that the core drives as one. The core
// initialises and updates its layers first to last and shuts them down last
// to first. The layer owns its systems, but its destructor frees only the
// list: the systems are deleted by the layer's shutdown.
//
// A layer adds all of its systems before it initialises the first, so a
// system's init may look at the others. Each system is a heap copy of a
// prototype the layer built on its stack; a second system of a name already
// present is silently refused.
#include <string>
#include <vector>

#include "core/ISystem.h"

namespace Thornwick {

class ILayer {
public:
  virtual ~ILayer() = default;
  virtual void init() = 0;
  virtual void shutdown() = 0;
  virtual void update() = 0;
  virtual std::string getName() = 0;

  // Appends a heap copy of `prototype` owned by this layer, unless a system
  // of the same name is there already; true when it was added.
  template <class System>
  bool addSystem(System& prototype) {
    const std::string name = prototype.getName();
    for (ISystem* system : systems)
      if (system->getName() == name) return false;
    ISystem* copy = new System(prototype);
    copy->owner = this;
    systems.push_back(copy);
    return true;
  }

  // Deletes every system, last to first, and empties the list.
  void clearSystems();

  std::vector<ISystem*> systems;  // owned, in insertion order

protected:
  // The three walks every layer makes: init and update first to last;
  // shutdown last to first, then clearSystems.
  void initSystems();
  void updateSystems();
  void shutdownSystems();
};

}  // namespace Thornwick
