/*
 * Keeps one ShapeDrawRecord per component: the constructor sets its defaults, serialize and
 * copyFrom fill it, and syncTransform refreshes its position and scale from the owner's Transform.
 * Attach and detach file and unfile the component with the graphics system under its type id; both
 * do nothing while no graphics instance exists.
 */
#include "graphics/gfxShape.h"

#include "objects/DataNode.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {

gfxShape::gfxShape() {
  record.type = ShapeType::ShapeCube;
  record.colour = Color::Blue;
  record.solid = true;
  record.scale = {0, 0, 0};
}

gfxShape::~gfxShape() { detach(); }

void gfxShape::attach() {
  // With no graphics instance at attach time the shape is never filed, and nothing here files it
  // later.
  if (Graphics::instance) Graphics::instance->registerComponent(getTypeID(), this);
}

void gfxShape::detach() {
  if (Graphics::instance) Graphics::instance->unregisterComponent(getTypeID(), this);
}

// The source must be a gfxShape; the whole record is taken, position and scale included.
void gfxShape::copyFrom(const Component& source) { record = static_cast<const gfxShape&>(source).record; }

void gfxShape::serialize(DataNode& node, bool reading) {
  if (reading) {
    if (const Vec3* v = node.find<Vec3>("position")) record.position = *v;
    if (const Vec3* v = node.find<Vec3>("scale")) record.scale = *v;
    if (const ShapeType* t = node.find<ShapeType>("type")) record.type = *t;
    if (const Color* c = node.find<Color>("color")) record.colour = *c;
    if (const bool* b = node.find<bool>("solid")) record.solid = *b;
    return;
  }
  DataNode& child = node.addChild("gfxShape");
  child.add<Vec3>("position", record.position);
  child.add<Vec3>("scale", record.scale);
  child.add<ShapeType>("type", record.type);
  child.add<Color>("color", record.colour);
  child.add<bool>("solid", record.solid);
}

void gfxShape::syncTransform() {
  // A component with no owner, or an owner without a Transform, keeps its last record; rotation is
  // never taken.
  const Transform* transform = owner ? owner->getComponent<Transform>() : nullptr;
  if (!transform) return;
  record.position = transform->position;
  record.scale = transform->scale;
}

void gfxShape::bindScript(HSQUIRRELVM vm) {
  bind::Class<gfxShape, bind::NoConstructor>(vm, "gfxShape")
      .Func("getTypeName", &gfxShape::getTypeName)
      .Func("getTypeID", &gfxShape::getTypeID);
}

}  // namespace Thornwick
