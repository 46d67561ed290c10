#pragma once
// Transform: an object's placement as the simulation and the renderer see
// it. The Body writes it after every physics step and the drawables read it;
// it is separate from the Object's own position, scale and rotation, which
// scripts and level loading set. Every field is zero in a new transform (the
// rotation is the zero quaternion). It runs in no system.
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/Component.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class Transform : public Component {
 public:
  void attach() override {}
  void detach() override {}
  std::string getTypeName() const override { return "Transform"; }
  int getTypeID() const override { return componentTypeId<Transform>(); }
  void copyFrom(const Component& source) override;
  // Reading takes the first vec3 "position", vec3 "scale" and Quat
  // "rotation" of the node; a missing entry leaves its field as it was.
  // Writing appends a child "Transform" holding the three.
  void serialize(DataNode& node, bool reading) override;

  static Component* create() { return new Transform; }
  // The script class "Transform": no script constructor and no access to
  // the rotation.
  static void bindScript(HSQUIRRELVM vm);

  Vec3 getPosition() const { return position; }
  Vec3 getScale() const { return scale; }
  void setPosition(const Vec3& v) { position = v; }
  void setScale(const Vec3& v) { scale = v; }

  static inline int typeId = 0;

  Vec3 scale;
  Quaternion rotation;
  Vec3 position;
};

}  // namespace Thornwick
