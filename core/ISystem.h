#pragma once
// ISystem: one of the engine's systems (window, input, graphics, sound,
// physics, user interface, factory). A layer initialises its systems once in
// its order, updates them once per frame in that order, and shuts them down
// once in the reverse order.
#include <cstdint>
#include <string>

namespace Thornwick {

class ILayer;
class Component;

class ISystem {
public:
  virtual ~ISystem() = default;
  virtual void init() = 0;
  virtual void shutdown() = 0;
  virtual void update() = 0;
  virtual std::string getName() = 0;
  // A component of type `typeId` joins or leaves the system; by default the
  // system keeps no components.
  virtual void registerComponent(uint32_t typeId, Component* component) {}
  virtual void unregisterComponent(uint32_t typeId, Component* component) {}

  ILayer* owner = nullptr;  // the layer holding the system
};

}  // namespace Thornwick
