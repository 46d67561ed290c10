/*
 * Tests the physics system on its own: attaching and detaching bodies, a step, pausing, the two
 * messages it handles, and shutdown. Bodies come from the fixture's makeBody, so ending an object
 * ends its body. The expected result of a step comes from a separate RK4 step on a copy of the
 * body's state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.h"
#include "core/RawStore.h"
#include "physics/Integrator.h"
#include "physics/PhysicsInstall.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class PhysicsTest : public PhysicsFixture {
 protected:
  // True when the system's handle is in the message's subscriber list, however many times it
  // appears there.
  bool subscribed(const std::string& message) const {
    const auto& lists = Core::instance().eventHandler.subscriptions;
    auto it = lists.find(message);
    return it != lists.end() && std::count(it->second.begin(), it->second.end(), physics->handle) > 0;
  }
  // Calls the handler directly, outside the event router, with an empty payload; the result says
  // whether the system took the message.
  bool deliver(const std::string& message) { return physics->handleMessage(message, RawStore(), 0, 0.0f); }
  // One step of the integrator alone on a copy of the body's state.
  BodyState stepped(const Body& body, float dt) {
    // Only `current` is copied into a body the system never lists, so the step leaves the real
    // body and the system untouched.
    Body copy;
    copy.current = body.current;
    Integrate_RK4().integrate(&copy, dt);
    return copy.current;
  }
};

TEST_F(PhysicsTest, InitSetsUpTheSystem) {
  EXPECT_EQ(physics->getName(), "Physics");
  EXPECT_EQ(Physics::instance, physics.get());
  ASSERT_NE(physics->integrator, nullptr);
  EXPECT_EQ(physics->integrator->getName(), "RK4");
  EXPECT_TRUE(subscribed("PHYS_NEWBDY"));
  EXPECT_TRUE(subscribed("PHYS_DELBDYS"));

  Physics prototype;
  EXPECT_EQ(prototype.getName(), "Physics");
  // A copy made only by construction has no integrator until init runs.
  EXPECT_EQ(prototype.integrator, nullptr) << "a prototype is not initialised";
}

TEST_F(PhysicsTest, AttachAndDetachListAndUnlistABody) {
  Body* a = makeBody();
  Body* b = makeBody();
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{a, b}));
  // Each body is listed in attach order both for the step and for the broad phase, and is found by
  // its id.
  EXPECT_EQ(physics->broadPhaseBodies, (std::vector<Body*>{a, b}));
  EXPECT_TRUE(physics->removedBodies.empty());
  EXPECT_EQ(physics->bodiesById.at(a->id), a);

  a->detach();
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{b}));
  EXPECT_EQ(physics->broadPhaseBodies, (std::vector<Body*>{b}));
  EXPECT_EQ(physics->bodiesById.count(a->id), 0u);

  // Other component kinds are none of the system's business.
  Transform t;
  // A component of another type is ignored, so the list keeps its one body.
  physics->registerComponent(componentTypeId<Transform>(), &t);
  EXPECT_EQ(physics->bodies.size(), 1u);
}

TEST_F(PhysicsTest, ADestroyedObjectTakesItsBodyOutOfTheSystem) {
  makeBody();
  Body* kept = makeBody();
  // Erasing the first object destroys it and its body, which leaves the system along with it.
  objects.erase(objects.begin());
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{kept}));
  EXPECT_EQ(physics->bodiesById.size(), 1u);
}

TEST_F(PhysicsTest, AStepIntegratesEveryBodyAndMovesItsVolumesAndTransform) {
  Body* body = makeBody({0, 5, 0});
  setFrameTime(0.01);
  // Computed before the update, from the same 0.01 s the step will use.
  const BodyState expected = stepped(*body, 0.01f);
  physics->update();
  EXPECT_FLOAT_EQ(body->current.position.y, expected.position.y);
  EXPECT_LT(body->current.velocity.y, -0.09f);
  EXPECT_EQ(body->obb->centre, body->current.position);
  EXPECT_EQ(body->broadVolume->centre, body->current.position);
  const Transform* t = body->owner->getComponent<Transform>();
  EXPECT_EQ(t->position, body->current.position);
  EXPECT_EQ(t->rotation, body->current.orientation);
  EXPECT_EQ(t->scale, body->current.scale);
}

TEST_F(PhysicsTest, ABodyWithoutTransformIsStillIntegrated) {
  Body* body = makeBody({0, 5, 0}, /*withTransform=*/false);
  setFrameTime(0.01);
  physics->update();
  EXPECT_LT(body->current.position.y, 5.0f);
  EXPECT_EQ(body->owner->getComponent<Transform>(), nullptr);
}

TEST_F(PhysicsTest, ABodyRegisteredTwiceIsListedAndIntegratedOnce) {
  Body* twice = makeBody();
  // The body has now been offered three times (attach, register, addBody), yet the list below
  // holds it once.
  physics->registerComponent(componentTypeId<Body>(), twice);
  physics->addBody(twice);
  Body* once = makeBody();
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{twice, once}));
  EXPECT_EQ(physics->broadPhaseBodies, (std::vector<Body*>{twice, once}));
  setFrameTime(0.01);
  physics->update();
  // Equal velocities mean the body registered more than once was stepped only once.
  EXPECT_EQ(twice->current.velocity, once->current.velocity) << "one step each";
  EXPECT_EQ(twice->current.position, once->current.position);
  // One detach unlists it, and its object's end leaves nothing behind.
  twice->detach();
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{once}));
  // After it is attached again, its object's destruction removes it once and leaves no entry
  // behind.
  twice->attach();
  objects.erase(objects.begin());
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{once}));
  EXPECT_EQ(physics->broadPhaseBodies, (std::vector<Body*>{once}));
}

TEST_F(PhysicsTest, WhilePausedNothingMovesAndContactBitsStay) {
  Body* body = makeBody({0, 5, 0});
  body->contactBits = 16;
  // While paused the update neither integrates nor clears contact bits.
  Core::instance().gamePaused = true;
  setFrameTime(0.01);
  physics->update();
  EXPECT_EQ(body->current.position, (Vec3{0, 5, 0}));
  EXPECT_EQ(body->contactBits, 16u);
  Core::instance().gamePaused = false;
  // Unpaused, the step first clears contact bits, then moves the body.
  physics->update();
  EXPECT_EQ(body->contactBits, 0u) << "a step starts from no contacts";
  EXPECT_LT(body->current.position.y, 5.0f);
}

TEST_F(PhysicsTest, DeleteBodiesEmptiesTheSystemAndTheirObjects) {
  Body* twice = makeBody();
  physics->registerComponent(componentTypeId<Body>(), twice);
  makeBody();
  // The body registered twice is still deleted only once, and each object's Body entry is cleared.
  EXPECT_TRUE(deliver("PHYS_DELBDYS"));
  EXPECT_TRUE(physics->bodies.empty());
  EXPECT_TRUE(physics->broadPhaseBodies.empty());
  EXPECT_TRUE(physics->bodiesById.empty());
  for (const auto& object : objects) EXPECT_EQ(object->getComponent<Body>(), nullptr);
  // The objects go later without touching the deleted bodies (a sanitizer
  // run would catch it), and a step over no bodies is harmless.
  physics->update();
  objects.clear();
}

TEST_F(PhysicsTest, MessagesItAnswers) {
  const struct {
    const char* message;
    bool consumed;
  } cases[] = {{"PHYS_NEWBDY", true}, {"PHYS_DELBDYS", true}, {"phys_delbdys", false}, {"update", false}};
  // Names must match exactly: the lowercase form and other messages are not consumed.
  for (const auto& c : cases) EXPECT_EQ(deliver(c.message), c.consumed) << c.message;

  // Sent through the router, as a script would.
  Body* body = makeBody();
  // PHYS_NEWBDY is consumed but leaves the list as it was.
  EXPECT_EQ(deliver("PHYS_NEWBDY"), true);
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{body}));
  // sendImmediate delivers at once through the router; no event handler update is needed.
  Core::instance().eventHandler.sendImmediate("PHYS_DELBDYS", 0);
  EXPECT_TRUE(physics->bodies.empty());
}

TEST_F(PhysicsTest, ShutdownDeletesWhatIsLeftAndClearsTheInstance) {
  makeBody();
  // Shutdown deletes the remaining bodies, drops the integrator, clears the instance and clears
  // each owning object's Body entry.
  physics->shutdown();
  EXPECT_TRUE(physics->bodies.empty());
  EXPECT_EQ(physics->integrator, nullptr);
  EXPECT_EQ(Physics::instance, nullptr);
  EXPECT_EQ(objects[0]->getComponent<Body>(), nullptr);
  // Without a system, attaching and deleting bodies does nothing to it.
  Body loose;
  // With no instance left, attach and detach have no system to act on.
  loose.attach();
  loose.detach();
}

}  // namespace

namespace {

TEST_F(PhysicsTest, SettingAnObjectsPositionMovesItsBodyButScaleAndRotationDoNot) {
  // installPhysics wires objects to their bodies, so setPosition reaches the body.
  installPhysics();
  Body* body = makeBody({0, 0, 0});
  Object& object = *objects.back();
  object.setPosition({1, 2, 3});
  EXPECT_EQ(body->current.position.x, 1);
  EXPECT_EQ(body->current.position.y, 2);
  EXPECT_EQ(body->current.position.z, 3);
  // Scale and rotation are written to the fields directly, with no setter, so the body keeps scale
  // 1 and identity orientation.
  object.scale = {4, 4, 4};
  object.rotation = Quaternion(0, 1, 0, 0);
  EXPECT_EQ(body->current.scale.x, 1);
  EXPECT_EQ(body->current.orientation.w, 1);
}

}  // namespace
