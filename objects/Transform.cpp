/*
 * Copies a Transform's three fields and moves them to and from a DataNode.
 */
#include "objects/Transform.h"

#include "objects/DataNode.h"

namespace Thornwick {

void Transform::copyFrom(const Component& source) {
  // The cast is unchecked, so the source must be a Transform.
  const auto& other = static_cast<const Transform&>(source);
  position = other.position;
  scale = other.scale;
  rotation = other.rotation;
}

void Transform::serialize(DataNode& node, bool reading) {
  // Reading takes entries from the node it is handed, while writing nests them under a new child,
  // so a reader must pass that child.
  if (reading) {
    if (const Vec3* v = node.find<Vec3>("position")) position = *v;
    if (const Vec3* v = node.find<Vec3>("scale")) scale = *v;
    if (const Quaternion* q = node.find<Quaternion>("rotation")) rotation = *q;
    return;
  }
  DataNode& child = node.addChild("Transform");
  child.add<Vec3>("position", position);
  child.add<Vec3>("scale", scale);
  child.add<Quaternion>("rotation", rotation);
}

}  // namespace Thornwick
