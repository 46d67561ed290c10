#pragma once
// Physics: the game layer's first system. It owns every rigid body of the
// world (the Body components attached to it) and advances them once per
// frame: each body is integrated, its volumes are moved with it and its
// placement is copied into its object's Transform.
//
// What it keeps true:
// - `bodies` lists exactly the registered bodies, in registration order,
//   each once however often it registered; every way out
//   (detach, the body's destructor, "PHYS_DELBDYS") removes it from every
//   list and map here, so no pointer outlives its body.
// - While the game is paused a step does nothing at all.
// - Contacts are detected on the positions the previous step left, so the
//   collision messages and contact bits of a contact come one step after
//   it (see CollisionDetector).
//
// Its copy constructor is the real system (the game layer adds systems by
// copying prototypes): the copy takes nothing from the prototype. Scripts
// reach the initialised system as the root-table global "gPhysics".
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/IListener.h"
#include "core/ISystem.h"
#include "core/math/Vector.h"
#include "physics/CollisionDetector.h"
#include "physics/Constraint.h"
#include "physics/Integrator.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class Body;
class Object;

// What a body's object looks along: the model's direction and right
// vectors. Only objects with a drawable model have them.
struct ModelAxes {
  Vec3 direction;
  Vec3 right;
};

class Physics : public ISystem, public IListener {
 public:
  Physics() = default;
  Physics(const Physics& prototype);
  Physics& operator=(const Physics&) = delete;
  ~Physics() override;

  // The integrator and the detector, the subscriptions, the script class
  // "Physics" and "gPhysics"; then `instance`.
  void init() override;
  void update() override;
  // Deletes the integrator and any body still listed; clears `instance`.
  void shutdown() override;
  std::string getName() override { return name; }
  void registerComponent(uint32_t typeId, Component* component) override;
  void unregisterComponent(uint32_t typeId, Component* component) override;

  // "PHYS_NEWBDY" (no effect) and "PHYS_DELBDYS" (every body deleted).
  bool handleMessage(const std::string& message, const RawStore& args, uint8_t flags, float sendTime) override;

  // The last part of a step: every body integrated over dt seconds, its
  // volumes moved with it and its placement copied to its Transform.
  void integrateBodies(float dt);

  void addBody(Body* body);
  // Deletes the contact manifolds held in `constraints`.
  void clearConstraints();
  // Takes a body that is being destroyed out of every list and map, every
  // time it is listed.
  void forgetBody(Body* body);
  // Deletes every listed body, taking each out of its object first so that
  // the object neither uses nor deletes it again.
  void deleteAllBodies();

  // The script class "Physics" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  // The system of the running game: set at the end of init, cleared by
  // shutdown.
  static inline Physics* instance = nullptr;
  // The model axes of an object, installed by the graphics system; false
  // (and nothing moves) when the object has no model or none is installed.
  static inline bool (*modelAxes)(const Object& object, ModelAxes& axes) = nullptr;

  std::vector<Body*> bodies;
  std::vector<Body*> broadPhaseBodies;
  std::vector<Body*> removedBodies;  // nothing adds to it
  std::vector<Constraint*> constraints;  // owned: the latest step's contact manifolds
  std::unique_ptr<Integrator> integrator;
  std::unique_ptr<CollisionDetector> detector;
  std::string name = "Physics";
  std::map<uint32_t, Body*> bodiesById;

 private:
  // Out of the id map, the three lists (the first listing or every one) and
  // the detector's contact records.
  void unlist(Body* body, bool everyListing);
  void unpublish();
  bool published = false;
};

// "moveCCForward"(object, speed) and "strafeCC"(object, distance), the
// functions of the script class "Physics".
void moveCCForward(Physics* physics, Object* object, float speed);
void strafeCC(Physics* physics, Object* object, float distance);

// Puts the one stopwatch of "strafeCC" back to "started now" (tests only).
void restartStrafeStopwatch();

}  // namespace Thornwick
