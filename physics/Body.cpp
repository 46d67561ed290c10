#include "physics/Body.h"

#include "objects/DataNode.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "physics/BoundingVolume.h"
#include "physics/Physics.h"

namespace Thornwick {
namespace {

// The last child of that name: a node that gives a state twice means the
// later one.
const DataNode* lastChild(const DataNode& node, const char* name) {
  const DataNode* found = nullptr;
  for (const auto& child : node.children)
    if (child->name == name) found = child.get();
  return found;
}

template <class T>
void readEntry(const DataNode& node, const char* name, T& field) {
  if (const T* value = node.find<T>(name)) field = *value;
}

void readState(const DataNode& node, BodyState& s) {
  readEntry<float>(node, "mass", s.mass);
  readEntry<Vec3>(node, "scale", s.scale);
  readEntry<float>(node, "invMass", s.invMass);
  readEntry<float>(node, "inerTensor", s.inerTensor);
  readEntry<float>(node, "invInerTensor", s.invInerTensor);
  readEntry<float>(node, "static", s.isStatic);
  readEntry<float>(node, "drag", s.drag);
  readEntry<Vec3>(node, "position", s.position);
  readEntry<Vec3>(node, "momentum", s.momentum);
  readEntry<Vec3>(node, "deltaPos", s.deltaPos);
  readEntry<Vec3>(node, "angMomentum", s.angMomentum);
  readEntry<Vec3>(node, "angVelocity", s.angVelocity);
  readEntry<Quaternion>(node, "orientation", s.orientation);
  readEntry<Quaternion>(node, "spin", s.spin);
}

// velocity is derived and never written.
void writeState(DataNode& node, const BodyState& s) {
  node.add<float>("mass", s.mass);
  node.add<Vec3>("scale", s.scale);
  node.add<float>("invMass", s.invMass);
  node.add<float>("inerTensor", s.inerTensor);
  node.add<float>("invInerTensor", s.invInerTensor);
  node.add<float>("static", s.isStatic);
  node.add<float>("drag", s.drag);
  node.add<Vec3>("position", s.position);
  node.add<Vec3>("momentum", s.momentum);
  node.add<Vec3>("deltaPos", s.deltaPos);
  node.add<Vec3>("angMomentum", s.angMomentum);
  node.add<Vec3>("angVelocity", s.angVelocity);
  node.add<Quaternion>("orientation", s.orientation);
  node.add<Quaternion>("spin", s.spin);
}

}  // namespace

// Every listing goes, not only the first: a body registered twice must not
// leave a pointer to itself behind.
Body::~Body() {
  if (Physics* physics = Physics::instance) physics->forgetBody(this);
  deleteVolumes();
}

void Body::attach() {
  if (Physics* physics = Physics::instance) physics->registerComponent(componentTypeId<Body>(), this);
}

void Body::detach() {
  if (Physics* physics = Physics::instance) physics->unregisterComponent(componentTypeId<Body>(), this);
}

void Body::copyFrom(const Component& source) {
  const auto& other = static_cast<const Body&>(source);
  current = other.current;
  previous = other.previous;
  motionEnabled = other.motionEnabled;
  collisionEnabled = other.collisionEnabled;
  narrowType = other.narrowType;
  coltype = other.coltype;
  rebuildVolumes();
  contactBits = 0;
}

void Body::serialize(DataNode& node, bool reading) {
  if (reading) {
    // u1 entries are read as bools by the data files.
    readEntry<bool>(node, "motionEnabled", motionEnabled);
    readEntry<bool>(node, "collisionEnabled", collisionEnabled);
    readEntry<NarrowPhaseType>(node, "narrowType", narrowType);
    readEntry<CollisionType>(node, "coltype", coltype);
    if (const DataNode* state = lastChild(node, "previous")) readState(*state, previous);
    if (const DataNode* state = lastChild(node, "current")) readState(*state, current);
  } else {
    DataNode& out = node.addChild("Body");
    out.add<bool>("motionEnabled", motionEnabled);
    out.add<bool>("collisionEnabled", collisionEnabled);
    out.add<NarrowPhaseType>("narrowType", narrowType);
    out.add<CollisionType>("coltype", coltype);
    writeState(out.addChild("previous"), previous);
    writeState(out.addChild("current"), current);
  }
  rebuildVolumes();
  contactBits = 0;
}

void Body::deleteVolumes() {
  delete obb;
  obb = nullptr;
  narrowVolume = nullptr;
  delete broadVolume;
  broadVolume = nullptr;
}

// The engine has one volume kind, so a BoundingSphere body gets the box an
// Obb body gets: it collides like one, where a body without volumes would
// pass through everything and its collision messages would never come.
void Body::rebuildVolumes() {
  deleteVolumes();
  obb = new OBB(current.position, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, current.scale.x * 0.5f, current.scale.y * 0.5f,
                current.scale.z * 0.5f);
  narrowVolume = obb;
  broadVolume = obb->getEnclosingAABB();
  obb->body = this;
  broadVolume->body = this;
  updateVolumes();
}

void Body::updateVolumes() {
  if (broadVolume) broadVolume->update(current.position, current.orientation);
  if (narrowVolume) narrowVolume->update(current.position, current.orientation);
}

void Body::syncTransform() {
  if (!owner) return;
  Transform* transform = owner->getComponent<Transform>();
  if (!transform) return;
  transform->position = current.position;
  transform->rotation = current.orientation;
  transform->scale = current.scale;
}

}  // namespace Thornwick
