// The script classes "Body" and "Physics". Neither has a script
// constructor: bodies come from the Factory's "getBody", the system from
// "gPhysics". A deleted body kept by a script answers "the object is not a
// class instance".
#include <cstdint>

#include "core/Timer.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "platform/os/Clock.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {
namespace {

bool isMotionEnabled(Body* b) { return b->motionEnabled; }
void setIsMotionEnabled(Body* b, bool on) { b->motionEnabled = on; }
bool isCollisionEnabled(Body* b) { return b->collisionEnabled; }
void setIsCollisionEnabled(Body* b, bool on) { b->collisionEnabled = on; }
void setCollisionDebug(Body* b, bool on) { b->colliding = on; }
bool isColliding(Body* b) { return b->colliding; }
Quaternion getOrientation(Body* b) { return b->current.orientation; }
// Turns the body at once; its volumes follow, and its Transform with the
// next step.
void setOrientation(Body* b, const Quaternion& q) {
  b->current.orientation = q;
  b->updateVolumes();
}
// Every bit of a non-zero mask must be among this step's contacts; 0 asks
// for any contact at all.
bool collidingWith(Body* b, int mask) {
  const uint32_t bits = static_cast<uint32_t>(mask);
  return bits ? (b->contactBits & bits) == bits : b->contactBits != 0;
}

// The one stopwatch of "strafeCC", shared by every object: started during
// static initialisation, so the first strafe can come 1.5 s after start.
struct Stopwatch {
  int64_t start = os::performanceCounter();
  double secondsPerTick = 1.0 / static_cast<double>(os::performanceFrequency());
  double seconds() const { return static_cast<double>(os::performanceCounter() - start) * secondsPerTick; }
};
Stopwatch strafeWatch;

constexpr double kStrafeInterval = 1.5;  // seconds between two strafes

}  // namespace

void moveCCForward(Physics*, Object* object, float speed) {
  const float dt = averagedFrameTime();
  Body* body = object->getComponent<Body>();
  ModelAxes axes;
  if (!body || !Physics::modelAxes || !Physics::modelAxes(*object, axes)) return;
  const Vec3 velocity{speed * axes.direction.x, speed * axes.direction.y, speed * axes.direction.z};
  body->current.position = body->current.position + velocity * dt;
}

void strafeCC(Physics*, Object* object, float distance) {
  Body* body = object->getComponent<Body>();
  ModelAxes axes;
  if (!body || !Physics::modelAxes || !Physics::modelAxes(*object, axes)) return;
  if (!(strafeWatch.seconds() > kStrafeInterval)) return;
  body->current.position = body->current.position + axes.right * distance;
  strafeWatch.start = os::performanceCounter();
}

void restartStrafeStopwatch() { strafeWatch = Stopwatch{}; }

void Body::bindScript(HSQUIRRELVM vm) {
  bind::Class<Body, bind::NoConstructor>(vm, "Body")
      .Func("getTypeName", &Body::getTypeName)
      .Func("getTypeID", &Body::getTypeID)
      .GlobalFunc("IsMotionEnabled", &isMotionEnabled)
      .GlobalFunc("setIsMotionEnabled", &setIsMotionEnabled)
      .GlobalFunc("IsCollisionEnabled", &isCollisionEnabled)
      .GlobalFunc("setIsCollisionEnabled", &setIsCollisionEnabled)
      .GlobalFunc("setCollisionDebug", &setCollisionDebug)
      .GlobalFunc("isColliding", &isColliding)
      .GlobalFunc("getOrientation", &getOrientation)
      .GlobalFunc("setOrientation", &setOrientation)
      .GlobalFunc("collidingWith", &collidingWith);
}

void Physics::bindScript(HSQUIRRELVM vm) {
  bind::Class<Physics, bind::NoConstructor>(vm, "Physics")
      .GlobalFunc("moveCCForward", &moveCCForward)
      .GlobalFunc("strafeCC", &strafeCC);
}

}  // namespace Thornwick
