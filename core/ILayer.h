#pragma once
// ILayer: an ordered list of systems that the core drives as one. The core
// initialises and updates its layers first to last and shuts them down last
// to first. The layer owns its systems, but its destructor frees only the
// list: the systems are deleted by the layer's shutdown.
#include <string>
#include <vector>

namespace Thornwick {

class ISystem;

class ILayer {
public:
  virtual ~ILayer() = default;
  virtual void init() = 0;
  virtual void shutdown() = 0;
  virtual void update() = 0;
  virtual std::string getName() = 0;

  std::vector<ISystem*> systems;  // owned, in insertion order
};

}  // namespace Thornwick
