#pragma once
// Body: the rigid-body component. An object gets one from its archetype's
// "Body" node; attaching it hands it to Physics, which integrates it once a
// frame, keeps its volumes on it, and copies its placement into the
// object's Transform.
//
// What it keeps true:
// - The simulation reads and writes `current` only; `previous` is stored,
//   copied and written back to data files, never computed with.
// - A body's volumes are either both built (an OBB and the AABB around it,
//   both pointing back at the body) or both absent (a new body, before it
//   is read or copied). Every narrow type gets the same two volumes: the
//   OBB is the engine's only narrow-phase volume, and a BoundingSphere
//   body collides as a box of its scale.
// - Leaving the simulation (detach, destruction, "PHYS_DELBDYS") goes
//   through Physics::unregisterComponent, so no list of Physics keeps a
//   pointer to a body that is gone.
#include <cstdint>
#include <string>

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/Component.h"
#include "objects/DataEnums.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class AABB;
class BoundingVolume;
class DataNode;
class OBB;

// One state of a body. `velocity`, `spin` and `angVelocity` are derived from
// the integrated quantities (Integrator::updateDerived) and never read from
// data; `mass`, `inerTensor`, `deltaPos`, `static` and `drag` are carried
// for the data files only. The inertia is isotropic: one scalar.
// A new body's states are zero but for a unit scale and a drag of 1 (drag
// is carried, never applied).
struct BodyState {
  Vec3 scale{1, 1, 1};
  float mass = 0;
  float invMass = 0;
  float inerTensor = 0;
  float invInerTensor = 0;
  Vec3 position;
  Vec3 velocity;
  Vec3 momentum;
  Vec3 deltaPos;
  Quaternion orientation;
  Quaternion spin;
  Vec3 angMomentum;
  Vec3 angVelocity;
  float isStatic = 0;  // "static" in data files
  float drag = 1;

  friend bool operator==(const BodyState&, const BodyState&) = default;
};

class Body : public Component {
 public:
  Body() = default;
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
  // Leaves Physics (attached or not), then deletes the volumes.
  ~Body() override;

  void attach() override;
  void detach() override;
  std::string getTypeName() const override { return "Body"; }
  int getTypeID() const override { return componentTypeId<Body>(); }
  // Both states, the two switches and the two types; not `colliding`.
  void copyFrom(const Component& source) override;
  // Reading: the entries of the node itself and its last "previous" and
  // "current" children; whatever is missing keeps its value. Writing:
  // appends a child "Body". Either way the volumes end rebuilt and
  // contactBits 0.
  void serialize(DataNode& node, bool reading) override;

  // Builds the volumes afresh from current.position, current.orientation and
  // current.scale.
  void rebuildVolumes();
  // Moves both volumes to current.position and current.orientation.
  void updateVolumes();
  // Copies current.position, orientation and scale into the owner's
  // Transform, when it has one.
  void syncTransform();

  static Component* create() { return new Body; }
  // The script class "Body" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  static inline int typeId = 0;

  BodyState current;
  BodyState previous;
  bool motionEnabled = false;
  bool collisionEnabled = false;
  bool colliding = false;
  AABB* broadVolume = nullptr;              // owned
  BoundingVolume* narrowVolume = nullptr;   // owned; the same object as obb
  OBB* obb = nullptr;
  NarrowPhaseType narrowType = NarrowPhaseType::Obb;
  CollisionType coltype = CollisionType{0};
  uint32_t contactBits = 0;

 private:
  void deleteVolumes();
};

}  // namespace Thornwick
