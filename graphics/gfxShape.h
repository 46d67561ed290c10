#pragma once
// gfxShape: an object shown as one of the built-in debug shapes (plane,
// cube, sphere, cylinder, cone, torus) in flat blue or red, filled or as a
// wireframe. It files itself with the graphics system when attached; the
// system takes its Transform into the record every frame (unless paused)
// and draws a copy of the record in the shape pass.
//
// The record's scale starts at (0, 0, 0): a shape whose object has no
// Transform, and whose node gives no "scale", is there but too small to see.
#include "graphics/Graphics.h"
#include "graphics/GraphicsComponent.h"
#include "objects/Component.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class gfxShape : public Component, public GraphicsComponent {
 public:
  gfxShape();
  // Leaves the graphics system when still filed there.
  ~gfxShape() override;
  gfxShape(const gfxShape&) = delete;
  gfxShape& operator=(const gfxShape&) = delete;

  void attach() override;
  void detach() override;
  std::string getTypeName() const override { return "ShapeComponent"; }
  int getTypeID() const override { return componentTypeId<gfxShape>(); }
  void copyFrom(const Component& source) override;
  // Reading: vec3 "position", vec3 "scale", ShapeType "type", Color "color",
  // u1 "solid"; a missing entry keeps its field. Writing appends a child
  // "gfxShape" with the five.
  void serialize(DataNode& node, bool reading) override;

  // Nothing: the graphics system syncs shapes instead of updating them.
  void update(float dt) override {}
  // Position and scale from the owner's Transform, when it has one.
  void syncTransform() override;

  static Component* create() { return new gfxShape; }
  // The script class "gfxShape" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  static inline int typeId = 0;

  ShapeDrawRecord record;
};

}  // namespace Thornwick
