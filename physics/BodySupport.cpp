/*
 * Connects bodies to the object factory. installPhysics fills Factory::bodySupport with functions
 * that create a Body, give its type id, and set or read its placement, and it registers the Body
 * script binder.
 */
#include "objects/Factory.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/PhysicsInstall.h"
#include "script/ScriptBindings.h"

namespace Thornwick {
namespace {

void setBodyPosition(Object& object, const Vec3& position) {
  if (Body* body = object.getComponent<Body>()) body->current.position = position;
}

// The component must be a Body, because the cast is unchecked.
Vec3 bodyScale(const Component& body) { return static_cast<const Body&>(body).current.scale; }

// Takes scale and rotation from the object but not its position. The rebuild is needed because an
// OBB's half extents never change after it is made.
void placeBody(Object& object) {
  Body* body = object.getComponent<Body>();
  if (!body) return;
  body->current.scale = object.scale;
  body->current.orientation = object.rotation;
  body->rebuildVolumes();
}

// Without a Body it returns false and leaves the three outputs untouched.
bool bodyPlacement(const Object& object, Vec3& position, Vec3& scale, Quaternion& orientation) {
  const Body* body = object.getComponent<Body>();
  if (!body) return false;
  position = body->current.position;
  scale = body->current.scale;
  orientation = body->current.orientation;
  return true;
}

}  // namespace

void installPhysics() {
  Factory::bodySupport = {&Body::create, &componentTypeId<Body>, &setBodyPosition, &bodyScale, &placeBody,
                          &bodyPlacement};
  setScriptBinder(ScriptBindingSlot::Body, &Body::bindScript);
}

}  // namespace Thornwick
