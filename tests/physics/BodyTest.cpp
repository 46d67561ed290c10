/*
 * Tests the physics Body component against text data nodes. readText parses a document whose
 * root's first child is the "Body" node, and serialize with true reads it. Entries are matched by
 * both type and name: those of the previous and current children go into the two BodyStates, and
 * the OBB and AABB volumes are then rebuilt from position, orientation and half the scale.
 * serialize with false writes a "Body" child into a given node, and names<T> lists what was
 * written. copyFrom copies the states, switches and types and builds volumes that belong to the
 * copy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "objects/DataNode.h"
#include "objects/DataReader.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// A "Body" node as an archetype gives it.
constexpr const char* kCrateBody = R"(Body
{
  u1:motionEnabled = 1
  u1:collisionEnabled = 1
  NarrowPhaseType:narrowType = Obb
  CollisionType:coltype = Environment
  previous
  {
    f32:mass = 7
  }
  current
  {
    f32:mass = 2
    vec3:scale = 2, 4, 6
    f32:invMass = 0.5
    f32:inerTensor = 3
    f32:invInerTensor = 0.25
    f32:static = 1
    f32:drag = 0.75
    vec3:position = 10, 20, 30
    vec3:momentum = 1, 2, 3
    vec3:deltaPos = 4, 5, 6
    vec3:angMomentum = 7, 8, 9
    vec3:angVelocity = 0.5, 0.25, 0.125
    Quat:orientation = 1, 0, 0, 0
    Quat:spin = 0, 1, 0, 0
  }
}
)";

// The returned reader owns the parsed nodes, so it must outlive every node reference taken from
// it. EXPECT rather than ASSERT lets a failed parse show up later as a missing child.
std::unique_ptr<DataReader> readText(const std::string& text) {
  auto reader = std::make_unique<DataReader>();
  EXPECT_TRUE(reader->openText(text, "body.gof"));
  return reader;
}

// Lists the names of the node's entries of type T in the order entries<T>() yields them, which the
// writing test compares with the order of kCrateBody.
template <class T>
std::vector<std::string> names(const DataNode& node) {
  std::vector<std::string> out;
  for (const auto& entry : node.entries<T>()) out.push_back(entry.name);
  return out;
}

// A new body has scale and drag at 1 and everything else at zero. It has no volumes until it is
// read, copied or rebuilt.
TEST(Body, ANewBodyIsZeroButForScaleAndDragAndHasNoVolumes) {
  Body body;
  EXPECT_EQ(body.getTypeName(), "Body");
  EXPECT_EQ(body.getTypeID(), componentTypeId<Body>());
  for (const BodyState* s : {&body.current, &body.previous}) {
    EXPECT_EQ(s->scale, (Vec3{1, 1, 1}));
    EXPECT_EQ(s->drag, 1.0f);
    EXPECT_EQ(s->isStatic, 0.0f);
    EXPECT_EQ(s->position, Vec3{});
    EXPECT_EQ(s->orientation, Quaternion());
    EXPECT_EQ(s->invMass, 0.0f);
  }
  EXPECT_FALSE(body.colliding);
  EXPECT_EQ(body.broadVolume, nullptr);
  EXPECT_EQ(body.narrowVolume, nullptr);
  EXPECT_EQ(body.obb, nullptr);
}

TEST(Body, ReadsEveryEntryAndBuildsItsVolumes) {
  auto reader = readText(kCrateBody);
  Body body;
  // Set beforehand so the check below shows that reading clears it.
  body.contactBits = 6;
  body.serialize(*reader->root.children.at(0), true);
  EXPECT_TRUE(body.motionEnabled);
  EXPECT_TRUE(body.collisionEnabled);
  EXPECT_EQ(body.narrowType, NarrowPhaseType::Obb);
  EXPECT_EQ(body.coltype, CollisionType::Environment);
  EXPECT_EQ(body.contactBits, 0u);
  const BodyState& s = body.current;
  EXPECT_EQ(s.mass, 2.0f);
  EXPECT_EQ(s.scale, (Vec3{2, 4, 6}));
  EXPECT_EQ(s.invMass, 0.5f);
  EXPECT_EQ(s.inerTensor, 3.0f);
  EXPECT_EQ(s.invInerTensor, 0.25f);
  EXPECT_EQ(s.isStatic, 1.0f);
  EXPECT_EQ(s.drag, 0.75f);
  EXPECT_EQ(s.position, (Vec3{10, 20, 30}));
  EXPECT_EQ(s.momentum, (Vec3{1, 2, 3}));
  EXPECT_EQ(s.deltaPos, (Vec3{4, 5, 6}));
  EXPECT_EQ(s.angMomentum, (Vec3{7, 8, 9}));
  EXPECT_EQ(s.angVelocity, (Vec3{0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(s.orientation, Quaternion(1, 0, 0, 0));
  EXPECT_EQ(s.spin, Quaternion(0, 1, 0, 0));
  EXPECT_EQ(s.velocity, Vec3{}) << "velocity is derived, never read";
  EXPECT_EQ(body.previous.mass, 7.0f);
  // The previous child of kCrateBody holds only mass, so its scale keeps the value from
  // construction.
  EXPECT_EQ(body.previous.scale, (Vec3{1, 1, 1})) << "absent from previous: as created";

  ASSERT_NE(body.obb, nullptr);
  EXPECT_EQ(body.narrowVolume, body.obb);
  EXPECT_EQ(body.obb->body, &body);
  EXPECT_EQ(body.obb->centre, (Vec3{10, 20, 30}));
  // The half extents are half the scale, (2, 4, 6) / 2 = (1, 2, 3). With the identity orientation
  // the broad box equals the OBB.
  EXPECT_EQ(body.obb->halfExtents, (Vec3{1, 2, 3}));
  ASSERT_NE(body.broadVolume, nullptr);
  EXPECT_EQ(body.broadVolume->body, &body);
  EXPECT_EQ(body.broadVolume->centre, (Vec3{10, 20, 30}));
  EXPECT_EQ(body.broadVolume->halfExtents, (Vec3{1, 2, 3}));
}

// The position of the first "current" child is not applied: the preset (5, 6, 7) survives, while
// invMass comes from the second child. Entries missing from the node keep their preset values.
TEST(Body, MissingStatesAndEntriesKeepTheirValuesAndTheLastStateChildWins) {
  auto reader = readText(R"(Body
{
  current
  {
    vec3:position = 1, 1, 1
  }
  current
  {
    f32:invMass = 3
  }
}
)");
  Body body;
  body.motionEnabled = true;
  body.coltype = CollisionType::Boss;
  body.current.position = {5, 6, 7};
  body.previous.mass = 9;
  body.serialize(*reader->root.children.at(0), true);
  EXPECT_TRUE(body.motionEnabled);
  EXPECT_EQ(body.coltype, CollisionType::Boss);
  EXPECT_EQ(body.current.invMass, 3.0f);
  EXPECT_EQ(body.current.position, (Vec3{5, 6, 7})) << "only the last \"current\" is read";
  EXPECT_EQ(body.previous.mass, 9.0f);
  ASSERT_NE(body.obb, nullptr) << "the volumes are always rebuilt";
  // The rebuilt box is centred on the kept position, not on the position of the ignored child.
  EXPECT_EQ(body.obb->centre, (Vec3{5, 6, 7}));
}

// Each entry here has the right name but the wrong type (s32 for a bool, Text for a CollisionType,
// vec3 for mass, f32 for position). None of them is applied, so every field keeps its default.
TEST(Body, EntriesOfAnotherTypeOrUnknownWordsAreIgnored) {
  // A misspelt or mistyped entry does not reach the body; the reader itself
  // reports values it cannot read.
  auto reader = readText(R"(Body
{
  s32:motionEnabled = 1
  Text:coltype = Boss
  current
  {
    vec3:mass = 1, 2, 3
    f32:position = 4
  }
}
)");
  Body body;
  body.serialize(*reader->root.children.at(0), true);
  EXPECT_FALSE(body.motionEnabled);
  EXPECT_EQ(body.coltype, CollisionType{0});
  EXPECT_EQ(body.current.mass, 0.0f);
  EXPECT_EQ(body.current.position, Vec3{});
}

TEST(Body, WritesItsEntriesInTheFileOrderAndReadsThemBack) {
  auto reader = readText(kCrateBody);
  Body body;
  body.serialize(*reader->root.children.at(0), true);
  // Set before writing to show that velocity is never written.
  body.current.velocity = {1, 1, 1};

  DataNode parent("crate");
  body.serialize(parent, false);
  ASSERT_EQ(parent.children.size(), 1u);
  const DataNode& node = *parent.children[0];
  EXPECT_EQ(node.name, "Body");
  EXPECT_EQ(names<bool>(node), (std::vector<std::string>{"motionEnabled", "collisionEnabled"}));
  EXPECT_EQ(names<NarrowPhaseType>(node), (std::vector<std::string>{"narrowType"}));
  EXPECT_EQ(names<CollisionType>(node), (std::vector<std::string>{"coltype"}));
  // The state children are written in the order previous, then current.
  ASSERT_EQ(node.children.size(), 2u);
  EXPECT_EQ(node.children[0]->name, "previous");
  EXPECT_EQ(node.children[1]->name, "current");
  const DataNode& current = *node.children[1];
  EXPECT_EQ(names<float>(current),
            (std::vector<std::string>{"mass", "invMass", "inerTensor", "invInerTensor", "static", "drag"}));
  EXPECT_EQ(names<Vec3>(current), (std::vector<std::string>{"scale", "position", "momentum", "deltaPos",
                                                             "angMomentum", "angVelocity"}));
  EXPECT_EQ(names<Quaternion>(current), (std::vector<std::string>{"orientation", "spin"}));

  Body copy;
  // serialize takes a non-const node even when reading, hence the cast.
  copy.serialize(const_cast<DataNode&>(node), true);
  BodyState expected = body.current;
  expected.velocity = {};  // never written
  EXPECT_EQ(copy.current, expected);
  EXPECT_EQ(copy.previous, body.previous);
  EXPECT_EQ(copy.coltype, body.coltype);
  EXPECT_TRUE(copy.collisionEnabled);
}

TEST(Body, CopyTakesStatesSwitchesAndTypesButNotCollidingAndBuildsVolumesOfItsOwn) {
  auto reader = readText(kCrateBody);
  Body source;
  source.serialize(*reader->root.children.at(0), true);
  // Set on the source to show that copyFrom takes neither of them.
  source.colliding = true;
  source.contactBits = 2;
  Body copy;
  copy.copyFrom(source);
  EXPECT_EQ(copy.current, source.current);
  EXPECT_EQ(copy.previous, source.previous);
  EXPECT_TRUE(copy.motionEnabled);
  EXPECT_TRUE(copy.collisionEnabled);
  EXPECT_EQ(copy.coltype, CollisionType::Environment);
  EXPECT_FALSE(copy.colliding);
  EXPECT_EQ(copy.contactBits, 0u);
  ASSERT_NE(copy.obb, nullptr);
  // The copy builds its own OBB, pointing back at the copy, instead of sharing the source's.
  EXPECT_NE(copy.obb, source.obb);
  EXPECT_EQ(copy.obb->body, &copy);
  EXPECT_EQ(copy.broadVolume->body, &copy);
}

// A BoundingSphere body still gets an OBB as its narrow volume, with half extents (2, 4, 6) / 2 =
// (1, 2, 3), the same as an Obb body would.
TEST(Body, ABoundingSphereBodyGetsTheVolumesOfAnObbBody) {
  auto reader = readText("Body\n{\n  NarrowPhaseType:narrowType = BoundingSphere\n  current\n  {\n"
                         "    vec3:scale = 2, 4, 6\n    vec3:position = 1, 2, 3\n  }\n}\n");
  Body sphere;
  ::testing::internal::CaptureStderr();
  sphere.serialize(*reader->root.children.at(0), true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing to warn about";
  EXPECT_EQ(sphere.narrowType, NarrowPhaseType::BoundingSphere) << "kept, and written back as it was read";
  ASSERT_NE(sphere.obb, nullptr);
  EXPECT_EQ(sphere.narrowVolume, sphere.obb);
  EXPECT_EQ(sphere.obb->body, &sphere);
  EXPECT_EQ(sphere.obb->halfExtents, (Vec3{1, 2, 3}));
  EXPECT_EQ(sphere.obb->centre, (Vec3{1, 2, 3}));
  ASSERT_NE(sphere.broadVolume, nullptr);
  EXPECT_EQ(sphere.broadVolume->body, &sphere);
  EXPECT_EQ(sphere.broadVolume->halfExtents, (Vec3{1, 2, 3}));

  Body copy;
  copy.copyFrom(sphere);
  ASSERT_NE(copy.obb, nullptr);
  // Copying keeps the OBB that the BoundingSphere body was given.
  EXPECT_EQ(copy.obb->halfExtents, (Vec3{1, 2, 3}));
}

}  // namespace
