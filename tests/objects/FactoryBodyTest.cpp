// Objects with bodies: the physics library's bodies installed, as the game
// does, before the factory starts. A body takes the position an object is
// given, whether by a bone it follows or by the level that places it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FactoryFixture.h"
#include "core/RawStore.h"
#include "physics/Body.h"
#include "physics/PhysicsInstall.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// Checks that objects with physics bodies have their bodies follow the position the object is
// given. SetUp installs the bodies before the base fixture builds the factory, writes a "cart"
// archetype whose Body starts at 1,1,1, and creates the root script table "level". The cases cover
// three paths: a bone-following cart takes the bone's position on update, a level file places the
// body with its position, scale and orientation, and a save writes the body's current values.
class FactoryBodyTest : public FactoryFixture {
 protected:
  void SetUp() override {
    // This runs before the base SetUp, which makes and inits the factory, so that factory is built
    // with bodies installed.
    installPhysics();
    FactoryFixture::SetUp();
    std::filesystem::create_directories(dir / "assets" / "levels");
    write("objects/cart.gof", "cart\n{\n  Body\n  {\n    current\n    {\n      vec3:position = 1, 1, 1\n    }\n  }\n}\n");
    // Level scripts add their functions to the root table "level", so the table must exist before
    // any level is read.
    vm->runString("::level <- {};");
  }
  void TearDown() override {
    FactoryFixture::TearDown();
    // This is cleared after the base TearDown, so the factory shuts down with bodies still
    // installed and the next test starts without them.
    Factory::bodySupport = {};
  }

  void write(const std::string& path, const std::string& text) const {
    std::ofstream(dir / "assets" / path, std::ios::binary) << text;
  }
};

TEST_F(FactoryBodyTest, AnObjectFollowingABoneMovesItsBody) {
  Object* owner = factory->createFromArchetype("cart");
  Object* cart = factory->createFromArchetype("cart");
  ASSERT_TRUE(owner && cart);
  ASSERT_NE(cart->getComponent<Body>(), nullptr);
  // The bone lambda captures nothing, so what it returns is kept in statics, and handOwner is set
  // anew on each run.
  static Vec3 hand{4, 5, 6};
  static Object* handOwner = nullptr;
  handOwner = owner;
  Factory::findBone = [](const std::string&) { return BoneHit{handOwner, &hand}; };
  factory->attachObjectToBone(*cart, "hand", false);
  factory->update();
  // After update, both the cart and its body sit at the hand's 4,5,6 rather than the archetype's
  // 1,1,1.
  EXPECT_EQ(cart->position, (Vec3{4, 5, 6}));
  EXPECT_EQ(cart->getComponent<Body>()->current.position, (Vec3{4, 5, 6}));
}

TEST_F(FactoryBodyTest, ALevelPlacesTheBodyWhereItPutsTheObject) {
  write("levels/_levels", "a\n");
  write("levels/a", "cart\n{\n  Text:instance=c\n  vec3:p=7,8,9\n  vec3:s=1,1,1\n  Quat:q=1,0,0,0\n}\n");
  EXPECT_TRUE(factory->handleMessage("EventsReady", RawStore(), 0, 0));
  ASSERT_EQ(factory->objects.size(), 1u);
  const Object& cart = *factory->objects.begin()->second;
  EXPECT_EQ(cart.position, (Vec3{7, 8, 9}));
  ASSERT_NE(cart.getComponent<Body>(), nullptr);
  EXPECT_EQ(cart.getComponent<Body>()->current.position, (Vec3{7, 8, 9}));
}

TEST_F(FactoryBodyTest, ALevelGivesTheBodyItsScaleAndOrientationAndASaveReadsTheBody) {
  write("levels/_levels", "a\n");
  write("levels/a", "cart\n{\n  Text:instance=c\n  vec3:p=7,8,9\n  vec3:s=2,3,4\n  Quat:q=0,1,0,0\n}\n");
  EXPECT_TRUE(factory->handleMessage("EventsReady", RawStore(), 0, 0));
  ASSERT_EQ(factory->objects.size(), 1u);
  Object& cart = *factory->objects.begin()->second;
  Body* body = cart.getComponent<Body>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->current.scale, (Vec3{2, 3, 4}));
  // The level's Quat is read w first, so "0,1,0,0" gives w 0 and x 1.
  EXPECT_EQ(body->current.orientation.w, 0);
  EXPECT_EQ(body->current.orientation.x, 1);

  // The body moves on its own; the saved level has where it is now.
  body->current.position = {10, 11, 12};
  factory->saveLevelAs("b");
  std::ifstream saved(dir / "assets" / "levels" / "b", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  // The save reads the body, so it writes 10,11,12 and not the object's 7,8,9.
  EXPECT_NE(text.find("vec3:position=10,11,12"), std::string::npos) << text;
  EXPECT_NE(text.find("vec3:scale=2,3,4"), std::string::npos) << text;
}

}  // namespace
