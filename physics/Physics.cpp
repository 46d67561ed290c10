/*
 * Holds the bodies and advances them each unpaused frame: contact bits are cleared, the detector
 * runs on the positions the last step left, then each body is integrated and its volumes and
 * Transform follow. Bodies leave through unregisterComponent, forgetBody or deleteAllBodies, and
 * each path clears the id map, the three lists and the detector's records.
 */
#include "physics/Physics.h"

#include <algorithm>

#include "core/Core.h"
#include "core/Timer.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/Integrator.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {
namespace {

template <class T>
void eraseFirst(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

template <class T>
void eraseAll(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// The copy is the system itself: nothing of the prototype is taken.
Physics::Physics(const Physics&) : ISystem(), IListener() {}

// instance is cleared only when it points to this system, so a pointer to another system is left
// alone.
Physics::~Physics() {
  clearConstraints();
  unpublish();
  if (instance == this) instance = nullptr;
}

void Physics::init() {
  integrator = std::make_unique<Integrate_RK4>();
  detector = std::make_unique<CollisionDetector>(*this);
  EventHandler& router = Core::instance().eventHandler;
  router.registerListener(*this);
  router.subscribe(handle, "PHYS_NEWBDY");
  router.subscribe(handle, "PHYS_DELBDYS");
  // Without a default VM nothing is published, and published stays false so unpublish does
  // nothing.
  if (HSQUIRRELVM vm = bind::defaultVM()) {
    bindScript(vm);
    bind::RootTable(vm).SetInstance("gPhysics", this);
    published = true;
  }
  // Set last, once the integrator, detector and subscriptions exist.
  instance = this;
}

void Physics::update() {
  if (Core::instance().gamePaused) return;
  const float dt = averagedFrameTime();
  // Cleared before detection so the bits hold only this step's contacts.
  for (Body* body : bodies) body->contactBits = 0;
  if (detector) detector->detect();
  integrateBodies(dt);
}

void Physics::integrateBodies(float dt) {
  for (Body* body : bodies) {
    // Without an integrator, before init or after shutdown, a body is not moved, but its volumes
    // and Transform are still synced.
    if (integrator) integrator->integrate(body, dt);
    body->updateVolumes();
    body->syncTransform();
  }
}

void Physics::shutdown() {
  integrator.reset();
  deleteAllBodies();
  unpublish();
  if (instance == this) instance = nullptr;
}

void Physics::registerComponent(uint32_t typeId, Component* component) {
  if (typeId != static_cast<uint32_t>(componentTypeId<Body>()) || !component) return;
  auto* body = static_cast<Body*>(component);
  // A later body with the same id replaces the earlier one in the map, though both stay listed.
  bodiesById[body->id] = body;
  addBody(body);
}

// A body is listed once however often it registers: listed twice, it would
// be integrated twice a step and fall at twice its speed.
void Physics::addBody(Body* body) {
  if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
  if (std::find(broadPhaseBodies.begin(), broadPhaseBodies.end(), body) == broadPhaseBodies.end())
    broadPhaseBodies.push_back(body);
  eraseFirst(removedBodies, body);
}

void Physics::unregisterComponent(uint32_t typeId, Component* component) {
  if (typeId != static_cast<uint32_t>(componentTypeId<Body>()) || !component) return;
  // Only the first listing goes here; forgetBody removes every one.
  unlist(static_cast<Body*>(component), /*everyListing=*/false);
}

void Physics::forgetBody(Body* body) {
  unlist(body, /*everyListing=*/true);
  // Manifolds naming the body are deleted with it, so no constraint keeps its pointer.
  std::erase_if(constraints, [&](Constraint* c) {
    if (c->bodyA != body && c->bodyB != body) return false;
    delete c;
    return true;
  });
}

void Physics::unlist(Body* body, bool everyListing) {
  auto it = bodiesById.find(body->id);
  // An entry is erased only while it still maps to this body, so a body that took over the id
  // keeps its entry.
  if (it != bodiesById.end() && it->second == body) bodiesById.erase(it);
  for (std::vector<Body*>* list : {&bodies, &broadPhaseBodies, &removedBodies}) {
    if (everyListing) eraseAll(*list, body);
    else eraseFirst(*list, body);
  }
  if (detector) detector->forgetBody(body);
}

void Physics::clearConstraints() {
  for (Constraint* c : constraints) delete c;
  constraints.clear();
}

void Physics::deleteAllBodies() {
  // Deleting a body takes it out of `bodies`, so the loop walks a copy.
  const std::vector<Body*> doomed = bodies;
  for (Body* body : doomed) {
    if (Object* object = body->owner) {
      auto slot = object->components.find(componentTypeId<Body>());
      // Erased only if the slot still holds this body, so the object no longer reaches it.
      if (slot != object->components.end() && slot->second == body) object->components.erase(slot);
    }
    delete body;  // its destructor takes it out of every list here
  }
  bodies.clear();
}

bool Physics::handleMessage(const std::string& message, const RawStore&, uint8_t, float) {
  // Reported as handled, with no effect.
  if (message == "PHYS_NEWBDY") return true;
  if (message == "PHYS_DELBDYS") {
    deleteAllBodies();
    return true;
  }
  return false;
}

void Physics::unpublish() {
  // The flag makes the second call, from shutdown and then the destructor, do nothing.
  if (!published) return;
  published = false;
  if (HSQUIRRELVM vm = bind::defaultVM()) bind::RootTable(vm).SetValue("gPhysics", nullptr);
}

}  // namespace Thornwick
