/*
 * Tests the Data component's typed key-value stores and the Transform component's reading and
 * writing of archetype nodes. Data keeps one map per type name, so one key can hold an s32 and an
 * f32 at the same time, and a missing key reads as that type's zero. An Object copied with
 * copyFrom gets an empty Data but the source's Transform values. Transform::serialize reads a node
 * when its flag is true and appends a "Transform" child when it is false. Vectors are compared
 * through their dumped text.
 */
#include <gtest/gtest.h>

#include <string>

#include "DataDump.h"
#include "core/Core.h"
#include "objects/DataComponent.h"
#include "objects/DataReader.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "objects/Transform.h"

using namespace Thornwick;
using Thornwick::testing::dump;

namespace {

// Turns a Vec3 into the dump helper's text, so two vectors count as equal when they print the
// same.
std::string text(const Vec3& v) {
  std::ostringstream out;
  Thornwick::testing::dumpValue(out, v);
  return out.str();
}

TEST(DataComponent, EachTypeHasItsOwnKeySpace) {
  Data data;
  data.sets32("k", 1);
  data.setf32("k", 2.5f);
  data.sets32("k", 4);  // overwrites
  EXPECT_EQ(data.gets32("k"), 4);
  // The f32 entry under "k" outlives both s32 writes, which shows the two types do not share a key
  // space.
  EXPECT_EQ(data.getf32("k"), 2.5f);
  EXPECT_TRUE(data.exists("k", "s32"));
  EXPECT_TRUE(data.exists("k", "f32"));
  EXPECT_FALSE(data.exists("k", "text"));

  data.settext("t", "two words");
  data.setbool("b", true);
  data.setvec2("v", {1, 2});
  // "v" is written as vec2, vec3 and vec4, and all three entries stay readable below.
  data.setvec3("v", {1, 2, 3});
  data.setvec4("v", {1, 2, 3, 4});
  data.setquat("q", Quaternion(1, 0, 0, 0));
  EXPECT_EQ(data.gettext("t"), "two words");
  EXPECT_TRUE(data.getbool("b"));
  EXPECT_EQ(data.getvec2("v").y, 2.0f);
  EXPECT_EQ(data.getvec3("v").z, 3.0f);
  EXPECT_EQ(data.getvec4("v").w, 4.0f);
  EXPECT_EQ(data.getquat("q"), Quaternion(1, 0, 0, 0));
  // Only the eight lower-case names name a map.
  const struct {
    const char* key;
    const char* typeName;
    bool held;
  } names[] = {{"t", "text", true}, {"b", "bool", true}, {"v", "vec2", true}, {"v", "vec3", true},
               {"v", "vec4", true}, {"q", "quat", true}, {"t", "Text", false}, {"q", "Quat", false},
               {"k", "S32", false}, {"k", "s64", false}, {"k", "", false}, {"v", "vec3 ", false}};
  // Type names must match exactly: a capital letter, a trailing space, the unknown "s64" and the
  // empty string all report false.
  for (const auto& n : names) EXPECT_EQ(data.exists(n.key, n.typeName), n.held) << n.key << " '" << n.typeName << "'";
}

TEST(DataComponent, MissingKeysGiveZeros) {
  const Data data;
  EXPECT_EQ(data.gets32("none"), 0);
  EXPECT_EQ(data.getf32("none"), 0.0f);
  EXPECT_FALSE(data.getbool("none"));
  EXPECT_EQ(data.gettext("none"), "");
  EXPECT_EQ(data.getvec2("none").x + data.getvec2("none").y, 0.0f);
  const Vec3 v3 = data.getvec3("none");
  EXPECT_EQ(v3.x + v3.y + v3.z, 0.0f);
  const Vec4 v4 = data.getvec4("none");
  EXPECT_EQ(v4.x + v4.y + v4.z + v4.w, 0.0f);
  EXPECT_EQ(data.getquat("none"), Quaternion(0, 0, 0, 0)) << "the zero quaternion, not the identity";
  // No map holds the key, whatever the type name.
  for (const char* typeName : {"s32", "f32", "bool", "text", "vec2", "vec3", "vec4", "quat"})
    EXPECT_FALSE(data.exists("none", typeName));
}

TEST(DataComponent, ACopiedObjectStartsWithAnEmptyStoreAndKeepsItsTransform) {
  Factory factory;
  factory.init();
  Object source("crate", 0, "Archetype Base");
  auto* data = new Data;
  data->sets32("health", 100);
  auto* transform = new Transform;
  transform->position = {1, 2, 3};
  transform->rotation = Quaternion(1, 0, 0, 0);
  source.components[data->getTypeID()] = data;
  source.components[transform->getTypeID()] = transform;
  // REQ_VAL answers the same typed question through the object's components: the key is held as
  // s32 but not as f32.
  EXPECT_TRUE(source.REQ_VAL("health", "s32"));
  EXPECT_FALSE(source.REQ_VAL("health", "f32"));

  Object copy("crate", 1, "crate_cpy1");
  // The test expects the copy to get a Data that is present but empty, and a Transform that
  // carries the source's position and rotation.
  copy.copyFrom(source);
  ASSERT_NE(copy.getComponent<Data>(), nullptr);
  EXPECT_FALSE(copy.getComponent<Data>()->exists("health", "s32"));
  EXPECT_FALSE(copy.REQ_VAL("health", "s32"));
  ASSERT_NE(copy.getComponent<Transform>(), nullptr);
  EXPECT_EQ(copy.getComponent<Transform>()->position.y, 2.0f);
  EXPECT_EQ(copy.getComponent<Transform>()->rotation, Quaternion(1, 0, 0, 0));
  EXPECT_EQ(copy.getComponent<Data>()->getTypeName(), "Data");
  // Components are keyed by type ID in the map, so the two kinds need distinct IDs or one would
  // replace the other.
  EXPECT_NE(data->getTypeID(), transform->getTypeID());
}

struct NodeCase {
  const char* what;
  const char* text;  // the archetype's "Transform" node
  Vec3 position, scale;
  Quaternion rotation;
};

TEST(TransformComponent, ReadsItsNodeLeavingMissingFieldsZero) {
  // In the third case the first scale entry wins, and the vec4 position and the Text rotation are
  // skipped because their type tags do not match the fields.
  const NodeCase cases[] = {
      {"every field", "Transform\n{\nvec3:position=1,2,3\nvec3:scale=2,2,2\nQuat:rotation=1,0,0,0\n}\n",
       {1, 2, 3}, {2, 2, 2}, {1, 0, 0, 0}},
      {"a position only", "Transform\n{\nvec3:position=0,1,0\n}\n", {0, 1, 0}, {}, {}},
      {"the first of two entries, other types ignored",
       "Transform\n{\nvec3:scale=1,1,1\nvec3:scale=5,5,5\nvec4:position=1,2,3,4\nText:rotation=x\n}\n",
       {}, {1, 1, 1}, {}},
      {"an empty node", "Transform\n{\n}\n", {}, {}, {}},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    DataReader reader;
    ASSERT_TRUE(reader.openText(c.text, "crate.gof"));
    // The parsed root holds one child, the Transform node itself.
    ASSERT_EQ(reader.root.children.size(), 1u);
    Transform transform;
    // true selects reading, so fields the node lacks keep their zero defaults.
    transform.serialize(*reader.root.children[0], true);
    EXPECT_EQ(text(transform.position), text(c.position));
    EXPECT_EQ(text(transform.scale), text(c.scale));
    EXPECT_EQ(transform.rotation, c.rotation);
  }
}

TEST(TransformComponent, WritesAChildNodeThatReadsBack) {
  Transform transform;
  transform.position = {1, 2, 3};
  transform.scale = {0.5f, 1, 1};
  transform.rotation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
  DataNode archetype("crate");
  // false selects writing, which appends a "Transform" child to the archetype node in position,
  // scale, rotation order.
  transform.serialize(archetype, false);
  EXPECT_EQ(dump(archetype),
            "Transform{vec3:position=(1,2,3) vec3:scale=(0.5,1,1) Quat:rotation=(0.5,0.5,0.5,0.5)}");

  Transform read;
  // The child written above is read back into a fresh Transform.
  read.serialize(*archetype.children[0], true);
  EXPECT_EQ(text(read.position), text(transform.position));
  EXPECT_EQ(read.rotation, transform.rotation);
  EXPECT_EQ(read.getTypeName(), "Transform");
}

}  // namespace
