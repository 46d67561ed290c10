#pragma once
// A real Physics system (the copy the game layer makes), initialised, with a
// clock that moves only when the case moves it: the integrator's time and
// the frame-time average both read it, starting at 0. Bodies are made with
// objects that own them, as the factory makes them; the objects are the
// case's to keep or drop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/Timer.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "physics/Body.h"
#include "physics/BoundingVolume.h"
#include "physics/Physics.h"
#include "support/FakeClock.h"

namespace Thornwick::testing {

class PhysicsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Core::instance().gamePaused = false;
    Core::instance().timer.start();
    resetAveragedFrameTime();
    Physics prototype;
    physics = std::make_unique<Physics>(prototype);
    physics->init();
  }

  void TearDown() override {
    objects.clear();  // their bodies leave the system as they go
    if (physics) physics->shutdown();
    physics.reset();
    Physics::modelAxes = nullptr;
    Core::instance().gamePaused = false;
    resetAveragedFrameTime();
  }

  // An object owning a body (and a Transform unless told otherwise), the
  // body attached to the system. The body is at rest with invMass and
  // invInerTensor 1, identity orientation, an Obb of the given scale.
  Body* makeBody(Vec3 position = {}, bool withTransform = true, Vec3 scale = {1, 1, 1}) {
    auto object = std::make_unique<Object>("thing", static_cast<int32_t>(objects.size() + 1), "thing");
    if (withTransform) object->components[componentTypeId<Transform>()] = new Transform;
    auto* body = new Body;
    body->id = ++nextComponentId;
    body->current.position = position;
    body->current.scale = scale;
    body->current.invMass = 1;
    body->current.invInerTensor = 1;
    body->current.orientation = Quaternion(1, 0, 0, 0);
    body->rebuildVolumes();
    body->owner = object.get();
    object->components[componentTypeId<Body>()] = body;
    body->attach();
    objects.push_back(std::move(object));
    return body;
  }

  // Makes the next frame-time average `dt`: every interval of the ring
  // becomes dt, as after eight calls one dt apart.
  void setFrameTime(double dt) {
    clock.stepPerRead = 0;
    resetAveragedFrameTime();
    averagedFrameTime();
    for (int i = 0; i < 8; ++i) {
      clock.advanceSeconds(dt);
      averagedFrameTime();
    }
    clock.advanceSeconds(dt);
  }

  FakeClock clock;
  std::unique_ptr<Physics> physics;
  std::vector<std::unique_ptr<Object>> objects;
  uint32_t nextComponentId = 0;
};

}  // namespace Thornwick::testing
