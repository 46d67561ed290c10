/*
 * Drives the physics system through its script interface as the game wires it: each case runs
 * script text in the test's own machine, which reports back through the root function note, and
 * then checks the C++ side (the system's body list, a body's state, its object's Transform). The
 * fixture works in a fresh copy of the assets and installs bodies and the bindings before the
 * physics system initialises. It then brings up a factory whose archetype "box" gives each object
 * a body. Frame time and the strafe stopwatch read the fixture's stepped clock, so positions can
 * be compared exactly.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "objects/Factory.h"
#include "objects/FactoryScript.h"
#include "physics/PhysicsInstall.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Bind.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// What scripts pass to note, in call order; SetUp empties it for each case, and cases empty it
// again before a script whose output they compare.
std::vector<std::string> notes;
void note(std::string text) { notes.push_back(std::move(text)); }

// The game's wiring in a scratch folder holding the fixture archetype "box":
// bodies installed, the shared script interface registered in a machine of
// its own, then the physics system and a factory initialised as the game
// layer does.
class PhysicsScriptTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    const std::filesystem::path fixtures = std::filesystem::absolute("tests/physics/fixtures/assets");
    previous = std::filesystem::current_path();
    // mkdtemp fills in the trailing X's in place, so the buffer itself becomes the folder's path;
    // if it fails, SetUp stops before anything is installed.
    char pattern[] = "/tmp/ostrel-physics-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::copy(fixtures, dir / "assets", std::filesystem::copy_options::recursive);
    // From here relative asset paths resolve inside the copy; TearDown returns to the saved folder
    // before removing it.
    std::filesystem::current_path(dir);
    notes.clear();

    // The machine and its bindings must exist before the fixture's SetUp, because initialising
    // Physics binds its names into it.
    installPhysics();
    vm = std::make_unique<ScriptVM>();
    registerScriptBindings(vm->vm);
    bind::RootTable(vm->vm).Func("note", &note);
    PhysicsFixture::SetUp();  // Physics binds "Physics" and "gPhysics"
    installFactoryScripts();
    Factory prototype;
    factory = std::make_unique<Factory>(prototype);
    factory->init();
  }

  // Undoes SetUp in reverse: the factory shuts down before the physics system, the machine goes
  // after both, and the static hooks, body support and Body binder are cleared so the next case
  // starts without them.
  void TearDown() override {
    if (factory) factory->shutdown();
    factory.reset();
    Factory::scriptHook = nullptr;
    Factory::scriptUnhook = nullptr;
    PhysicsFixture::TearDown();
    vm.reset();
    Factory::bodySupport = {};
    setScriptBinder(ScriptBindingSlot::Body, nullptr);
    std::filesystem::current_path(previous);
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A script that fails to run fails the case and prints the script's text.
  void run(const std::string& text) { ASSERT_TRUE(vm->runString(text)) << text; }

  // Model axes for the boxes (instance names "box..."), as a drawable
  // model would give them: forward along z, right along x.
  static bool fakeModel(const Object& object, ModelAxes& axes) {
    // rfind at position 0 only tests for the prefix, so "box" and "box2" both get axes while any
    // other object gets none and makes the move a no-op.
    if (object.instanceName.rfind("box", 0) != 0) return false;
    axes.direction = {0, 0, 1};
    axes.right = {1, 0, 0};
    return true;
  }

  std::filesystem::path previous, dir;
  std::unique_ptr<ScriptVM> vm;
  std::unique_ptr<Factory> factory;
};

TEST_F(PhysicsScriptTest, AnArchetypeBodyReachesTheSystemAndTheScripts) {
  run(R"(
    ::box <- gFactory.createObject("box");
    ::body <- gFactory.getBody(box);
    note("" + (body instanceof Body) + " " + body.getTypeName() + " " + (body.getTypeID() > 0));
    note("" + body.IsMotionEnabled() + " " + body.IsCollisionEnabled() + " " + body.isColliding());
    note("" + (gPhysics instanceof Physics));
  )");
  // The body is a Body with a positive type id; it starts with motion and collision on and no
  // contact.
  EXPECT_EQ(notes, (std::vector<std::string>{"true Body true", "true true false", "true"}));
  Object* box = factory->getObjectByID(1);
  ASSERT_NE(box, nullptr);
  Body* body = box->getComponent<Body>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(physics->bodies, (std::vector<Body*>{body})) << "the copy joined the system";
  EXPECT_EQ(body->coltype, CollisionType::Player1);
  EXPECT_EQ(body->current.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(factory->archetypes.at("box")->scale, (Vec3{2, 3, 4})) << "the archetype takes its body's scale";

  // A step carries the body's placement into the Transform.
  setFrameTime(0.01);
  // setFrameTime fixes the average at 0.01 s, so this update takes one real step.
  physics->update();
  EXPECT_EQ(box->getComponent<Transform>()->position, body->current.position);
  EXPECT_EQ(box->getComponent<Transform>()->scale, (Vec3{2, 3, 4}));

  // Gone with its object; a script that kept it is told so.
  run("box.destroy();");
  // destroy takes effect on the factory's update; only then is the body out of the list.
  factory->update();
  EXPECT_TRUE(physics->bodies.empty());
  notes.clear();
  // The script still holds the handle, but a call through it now throws instead of reaching the
  // deleted body.
  run("try { body.isColliding(); note(\"ran\"); } catch (e) { note(e); }");
  EXPECT_EQ(notes, (std::vector<std::string>{"the object is not a class instance"}));
}

TEST_F(PhysicsScriptTest, SwitchesOrientationAndTheCollisionDebugFlag) {
  run(R"(
    local body = gFactory.getBody(gFactory.createObject("box"));
    body.setIsMotionEnabled(false);
    body.setIsCollisionEnabled(0);
    body.setCollisionDebug(true);
    note("" + body.IsMotionEnabled() + " " + body.IsCollisionEnabled() + " " + body.isColliding());
    local q = body.getOrientation();
    note(q.w + " " + q.x);
    q.w = 5;  // a copy
    note("" + body.getOrientation().w);
    local turned = Quaternion();
    turned.z = 1;
    body.setOrientation(turned);
  )");
  // isColliding reports true once the debug flag is set, even with collision off; writing q.w
  // changed only the script's copy, so the body's w is still 1.
  EXPECT_EQ(notes, (std::vector<std::string>{"false false true", "1 0", "1"}));
  Body* body = factory->getObjectByID(1)->getComponent<Body>();
  EXPECT_EQ(body->current.orientation, Quaternion(0, 0, 0, 1));
  // Quaternion(0, 0, 0, 1) is a half turn about z, which takes the box's first axis from +x to -x.
  EXPECT_NEAR(body->obb->axes[0].x, -1.0f, 1e-6) << "the volumes turn with it";
}

TEST_F(PhysicsScriptTest, CollidingWithAsksForEveryBitOfTheMask) {
  run("::body <- gFactory.getBody(gFactory.createObject(\"box\"));");
  Body* body = factory->getObjectByID(1)->getComponent<Body>();
  // A zero mask asks whether any bit is set (0 gives false, 16 true); any other mask needs all its
  // bits: 28 & 8 = 8 gives true, while 4 & 12 = 4 and 8 & 12 = 8 give false.
  const struct {
    uint32_t bits;
    int mask;
    bool answer;
  } cases[] = {{0, 0, false},  {16, 0, true},   {2, 2, true},  {2, 4, false}, {4, 12, false},
               {12, 12, true}, {28, 8, true},   {8, 12, false}, {0, 16, false}};
  for (const auto& c : cases) {
    body->contactBits = c.bits;
    notes.clear();
    run("note(\"\" + body.collidingWith(" + std::to_string(c.mask) + "));");
    EXPECT_EQ(notes, (std::vector<std::string>{c.answer ? "true" : "false"})) << c.bits << " & " << c.mask;
  }
}

TEST_F(PhysicsScriptTest, NeitherClassHasAScriptConstructorAndBadArgumentsDoNothing) {
  run(R"(
    try { Body(); note("made"); } catch (e) { note(e); }
    try { Physics(); note("made"); } catch (e) { note(e); }
    try { gPhysics.moveCCForward(null, 1.0); note("ran"); } catch (e) { note(e); }
    try { gPhysics.strafeCC(gPhysics, 1.0); note("ran"); } catch (e) { note(e); }
    try { gFactory.getBody(null); note("ran"); } catch (e) { note(e); }
  )");
  EXPECT_EQ(notes, (std::vector<std::string>{"the class 'Body' has no script constructor",
                                             "the class 'Physics' has no script constructor",
                                             "the object is not a class instance",
                                             "the object is not a class instance",
                                             "the object is not a class instance"}));
}

TEST_F(PhysicsScriptTest, MoveForwardGoesAlongTheModelsDirectionByTheFrameTime) {
  run("::box <- gFactory.createObject(\"box\");");
  Body* body = factory->getObjectByID(1)->getComponent<Body>();
  setFrameTime(0.25);
  // Frame time 0.25 s at speed 4.0 is one unit, but with no modelAxes hook there is no direction
  // to move along.
  run("gPhysics.moveCCForward(box, 4.0);");
  EXPECT_EQ(body->current.position, (Vec3{1, 2, 3})) << "no model, no move";

  // With the fake axes, the same call moves the box one unit along z, from 3 to 4.
  Physics::modelAxes = &fakeModel;
  setFrameTime(0.25);
  run("gPhysics.moveCCForward(box, 4.0);");
  EXPECT_EQ(body->current.position, (Vec3{1, 2, 4}));

  // An object without a body stays where it is.
  factory->getObjectByID(1)->components.erase(componentTypeId<Body>());
  setFrameTime(0.25);
  run("gPhysics.moveCCForward(box, 4.0);");
  delete body;
  EXPECT_TRUE(physics->bodies.empty());
}

TEST_F(PhysicsScriptTest, StrafesAtMostOnceInOneAndAHalfSecondsForAllObjects) {
  Physics::modelAxes = &fakeModel;
  run("::a <- gFactory.createObject(\"box\"); ::b <- gFactory.createObject(\"box\");");
  Body* a = factory->getObjectByID(1)->getComponent<Body>();
  Body* b = factory->getObjectByID(2)->getComponent<Body>();
  // Starting the stopwatch on the fake clock makes the 1.5 s limit count from here.
  restartStrafeStopwatch();
  run("gPhysics.strafeCC(a, 2.0);");
  clock.advanceSeconds(1.5);
  run("gPhysics.strafeCC(a, 2.0);");
  EXPECT_EQ(a->current.position, (Vec3{1, 2, 3})) << "1.5 s is not more than 1.5 s";
  clock.advanceSeconds(0.001);
  // At 1.501 s only the first call moves a, by 2 along x from 1 to 3; that move restarts the one
  // stopwatch, so the next call on a and the call on b do nothing.
  run("gPhysics.strafeCC(a, 2.0); gPhysics.strafeCC(a, 2.0); gPhysics.strafeCC(b, -2.0);");
  EXPECT_EQ(a->current.position, (Vec3{3, 2, 3})) << "moved once along its right";
  EXPECT_EQ(b->current.position, (Vec3{1, 2, 3})) << "the stopwatch is shared";
  clock.advanceSeconds(1.6);
  // After 1.6 s more, b moves by -2 along its right, from x = 1 to -1.
  run("gPhysics.strafeCC(b, -2.0);");
  EXPECT_EQ(b->current.position, (Vec3{-1, 2, 3}));
}

TEST_F(PhysicsScriptTest, DeletingAllBodiesLeavesTheirObjectsWithout) {
  run("::box <- gFactory.createObject(\"box\"); ::body <- gFactory.getBody(box);");
  // gCore.send only queues the message; the event handler's update delivers it.
  run("gCore.send(\"PHYS_DELBDYS\");");
  Core::instance().eventHandler.update();
  EXPECT_TRUE(physics->bodies.empty());
  run(R"(
    note("" + (gFactory.getBody(box) == null));
    try { body.isColliding(); note("ran"); } catch (e) { note(e); }
  )");
  EXPECT_EQ(notes, (std::vector<std::string>{"true", "the object is not a class instance"}));
  // Unloading deletes the object, which no longer holds the body.
  factory->unloadLevel();
}

}  // namespace
