// The mesh file reader on small files made byte by byte: each vertex type,
// skeletons and animations as stored, the names taken from file names, and a
// table of damaged files, each refused with its reason.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/MeshFile.h"
#include "graphics/MeshFileBuilder.h"

using namespace Thornwick;
using meshtest::Bytes;
using meshtest::quad;

namespace {

// A skinned quad with `bones` bones (bone i's parent given) and animations.
Bytes skinned(const std::vector<int32_t>& parents, uint32_t animations = 1, uint32_t keys = 2) {
  // quad(1) writes the skinned header, four 76-byte vertices that all blend bone 0, and six
  // indices; the bone count comes next.
  Bytes b = quad(1);
  b.u32((uint32_t)parents.size());
  // Bone i gets translation x = i, which the skeleton test reads back from each bone.
  for (size_t i = 0; i < parents.size(); ++i) b.bone(parents[i], "bone" + std::to_string(i), (float)i);
  // With no bones the file stops at the bone count and has no animation count at all.
  if (parents.empty()) return b;
  b.u32(animations);
  // Animation a spaces its keys 0.5 * (a + 1) apart, so with three keys animation 0 ends at time 1
  // and animation 1 at time 2.
  for (uint32_t a = 0; a < animations; ++a) b.animation("stored" + std::to_string(a), (uint32_t)parents.size(), keys, 0.5f * (a + 1));
  return b;
}

}  // namespace

TEST(MeshFile, StaticAndSimpleFilesKeepTheirVerticesAndIndices) {
  // Types 0 and 2 carry no bones: a type 0 vertex is 14 floats (56 bytes) and a type 2 vertex is 8
  // floats (32 bytes).
  for (uint32_t type : {0u, 2u}) {
    MeshFileData data;
    ASSERT_EQ(parseMeshFile(quad(type, 0.25f).data, "a", data), "") << type;
    EXPECT_EQ(data.vertexType, type);
    EXPECT_EQ(data.vertexCount, 4u);
    EXPECT_EQ(data.indexCount, 6u);
    EXPECT_EQ(data.vertices.size(), 4u * (type == 0 ? 56 : 32));
    EXPECT_EQ(data.indices, (std::vector<uint32_t>{0, 3, 2, 0, 2, 1}));
    float x1;
    // Vertex 1 starts one stride in, and its first float is x, which quad sets to +s.
    std::memcpy(&x1, &data.vertices[(type == 0 ? 56 : 32) + 0], 4);
    EXPECT_EQ(x1, 0.25f);
    EXPECT_FALSE(data.skeleton);
  }
}

TEST(MeshFile, SkinnedFileBuildsTheSkeletonAndNamesEveryAnimationAfterTheFile) {
  MeshFileData data;
  // Bone 0's parent (2) comes later in the file.
  ASSERT_EQ(parseMeshFile(skinned({2, -1, 1}, 2, 3).data, "robot_walk", data), "");
  ASSERT_TRUE(data.skeleton);
  const Skeleton& s = *data.skeleton;
  ASSERT_EQ(s.bones.size(), 3u);
  ASSERT_EQ(s.roots.size(), 1u);
  // Only bone 1 has parent -1, so it is the single root; bone 2 hangs under it and bone 0 under
  // bone 2, even though bone 0 is first in the file.
  EXPECT_EQ(s.roots[0], &s.bones[1]);
  ASSERT_EQ(s.bones[2].children.size(), 1u);
  EXPECT_EQ(s.bones[2].children[0], &s.bones[0]);
  EXPECT_EQ(s.bones[1].children[0], &s.bones[2]);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.bones[i].ordinal, i);  // the stored 77 is replaced
    EXPECT_EQ(s.bones[i].name, "bone" + std::to_string(i));
    EXPECT_EQ(s.bones[i].translation.x, (float)i);
    EXPECT_EQ(s.bones[i].inverseOffsetMatrix, Matrix4::identity());
  }
  ASSERT_EQ(data.animations.size(), 2u);
  for (auto& a : data.animations) {
    // Every animation takes the name passed to the parser, not its stored name (stored0, stored1).
    EXPECT_EQ(a->name, "robot_walk");
    ASSERT_EQ(a->tracks.size(), 3u);
    EXPECT_EQ(a->tracks[2].size(), 3u);
    // A key is eight floats: the time, translation x y z, then rotation x y z w. The builder puts
    // the track number in translation x and 1 in w.
    EXPECT_EQ(a->tracks[2][1].translation[0], 2.0f);
    EXPECT_EQ(a->tracks[2][2].rotation[3], 1.0f);
  }
  // The length is the last key of the last track, not the stored 12345.
  EXPECT_EQ(data.animations[0]->length, 1.0f);
  EXPECT_EQ(data.animations[1]->length, 2.0f);
}

TEST(MeshFile, SkinnedFileWithoutBonesEndsAfterTheBoneCount) {
  MeshFileData data;
  ASSERT_EQ(parseMeshFile(skinned({}).data, "a", data), "");
  EXPECT_EQ(data.vertexType, 1u);
  EXPECT_EQ(data.boneCount, 0u);
  EXPECT_FALSE(data.skeleton);
  EXPECT_TRUE(data.animations.empty());
}

TEST(MeshFile, DamagedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;  // part of the text
  };
  auto cut = [](Bytes b, size_t n) {
    b.data.resize(b.data.size() - n);
    return b;
  };
  auto patch = [](Bytes b, size_t at, uint32_t v) {
    std::memcpy(&b.data[at], &v, 4);
    return b;
  };
  // The indices of a skinned quad start at 12 + 4 * 76 = 316, and bone 0 starts at 344, after 24
  // index bytes and the 4-byte bone count. Its 92 bytes of floats are followed by the ordinal, the
  // parent, and then the name length at +100, which one case patches to 1000.
  const size_t skinnedVertices = 12 + 4 * 76, bonesAt = skinnedVertices + 24 + 4;
  // Offsets 0, 4 and 8 are the type, the vertex count and the index count; 12 + 4 * 56 + 8 is
  // index 2 of a static quad; 12 + 76 + 56 holds vertex 1's blend indices, where 0x00010000 sets
  // the third one to 1. The bone cut of 240 bytes passes the 159-byte animation section and ends
  // inside bone 1. The animation-count cut removes 90 of the section's 91 bytes, leaving one byte
  // of the count.
  std::vector<Case> cases = {
      {"empty file", Bytes{}, "the file ends inside the header"},
      {"half a header", Bytes{}.u32(0).u32(4), "the file ends inside the header"},
      {"unknown vertex type", patch(quad(0), 0, 3), "unknown vertex type 3"},
      {"huge vertex count", patch(quad(0), 4, 0x40000000), "the file ends inside the vertices"},
      {"vertices cut", cut(quad(2), 24 + 8), "the file ends inside the vertices"},
      {"indices cut", cut(quad(0), 2), "the file ends inside the indices"},
      {"index count not triangles", patch(quad(0), 8, 5), "not a whole number of triangles"},
      {"index past the vertices", patch(quad(0), 12 + 4 * 56 + 8, 4), "index 2 names vertex 4 of 4"},
      {"skinned without bone count", quad(1), "the file ends inside the bone count"},
      {"blend index without bones", patch(skinned({}), 12 + 76 + 56, 0x00010000), "vertex 1 blends bone 1 of 1"},
      {"too many bones", Bytes(quad(1)).u32(82), "82 bones, more than the 81"},
      {"blend index past the bones", patch(skinned({-1}), 12 + 56, 0x01010101), "vertex 0 blends bone 1 of 1"},
      {"bone cut", cut(skinned({-1, 0}), 80 + 2 * (4 + 8 + 4 + 64)), "the file ends inside"},
      {"bone name past the end", patch(skinned({-1}), bonesAt + 100, 1000), "the name of bone 0"},
      {"parent past the bones", skinned({-1, 2}), "bone 1 names parent 2 of 2 bones"},
      {"parent below -1", skinned({-1, -2}), "bone 1 names parent -2"},
      // No root leads to them: no animation could move them.
      {"two bones each other's parent", skinned({1, 0}),
       "bone 0 is its own ancestor: its parents (bone 1 and on) go round in a loop"},
      {"a bone its own parent", skinned({-1, 1}), "bone 1 is its own ancestor"},
      {"a longer loop below a root", skinned({-1, 3, 1, 2}), "bone 1 is its own ancestor"},
      {"no animation count", cut(skinned({-1}), 4 + 6 + 12 + 4 + 64), "the animation count"},
      {"no animation", [] {
         // One root bone, then an animation count of 0.
         Bytes b = quad(1);
         b.u32(1).bone(-1, "root").u32(0);
         return b;
       }(),
       "has no animation"},
      {"tracks fewer than bones", [] {
         // Two bones, but animation 0 has only one track.
         Bytes b = quad(1);
         b.u32(2).bone(-1, "a").bone(0, "b").u32(1).animation("x", 1, 2);
         return b;
       }(),
       "animation 0 has 1 tracks for 2 bones"},
      {"track without keys", [] {
         Bytes b = quad(1);
         // The one track has a key count of 0.
         b.u32(1).bone(-1, "a").u32(1).animation("x", 1, 0);
         return b;
       }(),
       "track 0 of animation 0 has no keys"},
      {"keys cut", cut(skinned({-1}), 4), "the keys of track 0 of animation 0"},
      {"no vertices", Bytes{}.u32(0).u32(0).u32(3).u32(0).u32(0).u32(0), "the mesh has no vertices"},
      {"no indices", [] {
         // A type 2 file with one vertex and an index count of 0.
         Bytes b;
         b.u32(2).u32(1).u32(0).vertex(2, 0, 0, 0);
         return b;
       }(),
       "the mesh has no indices"},
      {"key times falling", [] {
         Bytes b = quad(1);
         // Written by hand so the times can be chosen: animation count 1, name length 1, name x,
         // stored length 0, one track of three keys. The times 0, 1, 0.5 fall at key 2.
         b.u32(1).bone(-1, "a").u32(1).u32(1).text("x").u32(0).u32(1).u32(3);
         for (float t : {0.0f, 1.0f, 0.5f}) b.floats({t, 0, 0, 0, 0, 0, 0, 1});
         return b;
       }(),
       "the key times of track 0 of animation 0 fall at key 2"},
      {"key time not a number", [] {
         Bytes b = quad(1);
         b.u32(1).bone(-1, "a").u32(1).u32(1).text("x").u32(0).u32(1).u32(2);
         // A NaN time at key 1 is refused just as a falling time is.
         for (float t : {0.0f, std::nanf("")}) b.floats({t, 0, 0, 0, 0, 0, 0, 1});
         return b;
       }(),
       "the key times of track 0 of animation 0 fall at key 1"},
      {"huge key count", [] {
         Bytes b = quad(1);
         // The file promises 0x10000000 keys and no key data follows.
         b.u32(1).bone(-1, "a").u32(1).u32(1).text("x").u32(0).u32(1).u32(0x10000000);
         return b;
       }(),
       "the keys of track 0"},
  };
  for (const Case& c : cases) {
    MeshFileData data;
    // Every case is parsed under the name a, and the reason only needs to contain the expected
    // text.
    const std::string reason = parseMeshFile(c.bytes.data, "a", data);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

TEST(MeshFile, KeysAtOneTimeAreKept) {
  Bytes b = quad(1);
  b.u32(1).bone(-1, "a").u32(1).u32(1).text("x").u32(0).u32(1).u32(3);
  // Times 0, 0, 1: an equal time does not count as falling, and the length is still the last time.
  for (float t : {0.0f, 0.0f, 1.0f}) b.floats({t, 0, 0, 0, 0, 0, 0, 1});
  MeshFileData data;
  ASSERT_EQ(parseMeshFile(b.data, "a", data), "");
  EXPECT_EQ(data.animations[0]->tracks[0].size(), 3u);
  EXPECT_EQ(data.animations[0]->length, 1.0f);
}

TEST(MeshFile, NamesComeFromTheFileName) {
  struct Case {
    const char* path;
    const char* mesh;
    const char* animation;
  };
  const Case cases[] = {
      {"./assets/mesh/robot_walk_1.bin", "robot", "robot_walk"},
      {"./assets/mesh/crate_1.bin", "crate", "crate"},
      {"./assets/mesh/a_b_c_d.bin", "a", "a_b_c"},
      {"./assets/mesh/sub/hero_run_x.fbx", "hero", "hero_run"},
      // Without "_", the name part serves for both.
      {"./assets/mesh/plain.bin", "plain", "plain"},
  };
  for (const Case& c : cases) {
    // The mesh name is the file name up to the first _ and the animation name is the file name up
    // to the last _. The folder and the extension play no part.
    const MeshNames names = meshNamesFromFile(c.path);
    EXPECT_EQ(names.mesh, c.mesh) << c.path;
    EXPECT_EQ(names.animation, c.animation) << c.path;
  }
}
