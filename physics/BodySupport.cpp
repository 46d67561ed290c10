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

Vec3 bodyScale(const Component& body) { return static_cast<const Body&>(body).current.scale; }

}  // namespace

void installPhysics() {
  Factory::bodySupport = {&Body::create, &componentTypeId<Body>, &setBodyPosition, &bodyScale};
  setScriptBinder(ScriptBindingSlot::Body, &Body::bindScript);
}

}  // namespace Thornwick
