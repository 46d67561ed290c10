// The mesh converter's skinned path: the rigged fixture (its generator
// reproduces it) converted into a mesh list and loaded by the mesh manager
// with its bones and clips; skeletons under scaled and turned nodes, and
// meshes that follow a bone rigidly or stand outside the skeleton, standing
// where the model shows them and moving as its clips say; rotations between
// keys far apart; rigs without animations; the clips one file leaves out;
// weights and clip names; and models the converter refuses, each with its
// reason.
#include <cmath>
#include <numbers>

#include "graphics/MeshFile.h"
#include "graphics/MeshTest.h"
#include "platform/process/Shell.h"
#include "platform/process/Spawn.h"
#include "tools/content/Gltf.h"
#include "tools/fbxconverter/MeshConvert.h"

#include <assimp/scene.h>

using namespace meshtest;
namespace gltf = content::gltf;

namespace {

const float kQuarter = 1.5707964f;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs the converter; its exit status, and what it printed in `printed`.
int convert(const std::filesystem::path& model, const std::filesystem::path& output, std::string* printed = nullptr) {
  const auto log = std::filesystem::temp_directory_path() / ("ostrel_convert_" + std::to_string(getpid()) + ".log");
  // The sanitizers' summary of the leaks they were told to pass over (a
  // library's) would stand among the converter's own lines.
  const int status = process::runShellCommand("LSAN_OPTIONS=\"${LSAN_OPTIONS:-}:print_suppressions=0\" " +
                                              quote(FBXCONVERTER_PATH) + " " + quote(model.string()) + " " +
                                              quote(output.string()) + " 2>" + quote(log.string()));
  if (printed) *printed = readFile(log);
  std::filesystem::remove(log);
  return status;
}

bool parseFile(const std::filesystem::path& path, MeshFileData& data) {
  const std::string bytes = readFile(path);
  const std::string error = parseMeshFile(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                          meshNamesFromFile(path.string()).animation, data);
  EXPECT_EQ(error, "") << path;
  return error.empty();
}

// A controller as the mesh loader makes one, playing the file's animation.
std::unique_ptr<AnimationController> controllerFor(const MeshFileData& data) {
  auto c = std::make_unique<AnimationController>();
  c->skeleton = data.skeleton;
  c->keyIndex.assign(data.boneCount, 0);
  c->boneMatrices.assign(data.boneCount, Matrix4::identity());
  c->animations = data.animations;
  c->current = c->animations.back();
  return c;
}

Vec3 boneAt(const AnimationController& c, const std::string& name) {
  const Skeleton& s = *c.skeleton;
  for (const Bone& b : s.bones)
    if (b.name == name) {
      const Matrix4& m = c.boneMatrices[b.ordinal];
      return {m(3, 0), m(3, 1), m(3, 2)};
    }
  ADD_FAILURE() << "no bone " << name;
  return {};
}

// Where the skinning puts vertex `v`: the sum over its weights of the
// vertex times the bone's offset and animated matrices (row vectors), as the
// skinned vertex shader does.
Vec3 skinned(const std::vector<uint8_t>& vertices, uint32_t v, const AnimationController& c) {
  const uint8_t* at = &vertices[(size_t)v * 76];
  float p[3], weights[4];
  std::memcpy(p, at, 12);
  std::memcpy(weights, at + 60, 16);
  float out[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    if (weights[k] == 0) continue;
    const uint8_t bone = at[56 + k];
    Matrix4 m;
    matrix4Multiply(m, c.skeleton->bones[bone].offsetMatrix, c.boneMatrices[bone]);
    for (int col = 0; col < 3; ++col)
      out[col] += weights[k] * (p[0] * m(0, col) + p[1] * m(1, col) + p[2] * m(2, col) + m(3, col));
  }
  return {out[0], out[1], out[2]};
}

Vec3 vertexPosition(const std::vector<uint8_t>& vertices, uint32_t v) {
  Vec3 p;
  std::memcpy(&p, &vertices[(size_t)v * 76], 12);
  return p;
}

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

void pose(AnimationController& c, const std::string& clip, float time) {
  c.changeAnimNow(clip);
  c.time = time;
  c.computeBoneMatrices();
  c.computeBoneMatrices();  // a second pass settles any child listed before its parent
}

class ConverterFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("ostrel_skinned_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path writeModel(const std::string& name, const gltf::Document& doc) {
    std::string error;
    const std::string text = doc.write(error);
    EXPECT_EQ(error, "");
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::filesystem::path dir;
};

// A box of half-size h about `centre` on one joint, as the fixture makes them.
void box(gltf::Primitive& p, gltf::Vec3 centre, float h, uint8_t joint, bool skinnedBox = true) {
  const uint32_t base = (uint32_t)p.positions.size();
  for (int i = 0; i < 8; ++i) {
    p.positions.push_back({centre[0] + (i & 1 ? h : -h), centre[1] + (i & 2 ? h : -h), centre[2] + (i & 4 ? h : -h)});
    if (skinnedBox) {
      p.joints.push_back({joint, 0, 0, 0});
      p.weights.push_back({1, 0, 0, 0});
    }
  }
  const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces)
    for (uint32_t i : f) p.indices.push_back(base + i);
}

gltf::Mat4 columnMajor(const aiMatrix4x4& m) {
  gltf::Mat4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = m[r][c];
  return out;
}

// A box skinned to the first of a chain of bones 0.1 apart, up y.
gltf::Document chain(int bones) {
  gltf::Document doc;
  doc.nodes.push_back({.name = "m", .mesh = 0, .skin = 0});
  gltf::Skin skin{.name = "s"};
  for (int i = 0; i < bones; ++i) {
    doc.nodes.push_back({.name = "b" + std::to_string(i), .translation = {0, i ? 0.1f : 0, 0}});
    if (i) doc.nodes[i].children = {i + 1};
    skin.joints.push_back(i + 1);
    skin.inverseBind.push_back(gltf::inverseRigid({0, 0.1f * i, 0}, {0, 0, 0, 1}));
  }
  doc.sceneNodes = {0, 1};
  gltf::Primitive p;
  box(p, {0, 0, 0}, 0.5f, 0);
  doc.meshes = {{"m", {p}}};
  doc.skins = {skin};
  return doc;
}

gltf::Channel channel(int node, const std::string& path, std::vector<float> times, std::vector<float> values) {
  return {.node = node, .path = path, .times = std::move(times), .values = std::move(values)};
}

// The index of the vertex that the current pose puts at `where`.
uint32_t vertexAt(const MeshFileData& data, const AnimationController& c, const Vec3& where) {
  for (uint32_t v = 0; v < data.vertexCount; ++v)
    if (near(skinned(data.vertices, v, c), where)) return v;
  return ~0u;
}

std::string warning(const std::filesystem::path& model, const std::string& text) {
  return "fbxconverter: warning: " + model.string() + ": " + text + "\n";
}

}  // namespace

TEST(RigFixture, ItsGeneratorWritesTheCommittedFile) {
  const auto out = std::filesystem::temp_directory_path() / ("ostrel_rig_" + std::to_string(getpid()) + ".gltf");
  ASSERT_EQ(process::runShellCommand(quote(RIGFIXTURE_PATH) + " " + quote(out.string())), 0);
  const std::string made = readFile(out);
  std::filesystem::remove(out);
  EXPECT_EQ(made, readFile(RIG_FIXTURE));
}

TEST_F(MeshDeviceTest, TheRigBecomesOneFilePerClipAndAListTheManagerLoads) {
  ASSERT_EQ(convert(RIG_FIXTURE, dir / "assets/mesh/rig.txt"), 0);
  EXPECT_EQ(readFile(dir / "assets/mesh/rig.txt"), "rig_wave_0.bin\nrig_lift_0.bin\n");
  Mesh* mesh = manager->loadMeshList("rig.txt");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "rig");
  // The first file holds the mesh; the second only its clip, over one point.
  EXPECT_EQ(mesh->buffers->vertexCount, 48u);
  MeshFileData second;
  ASSERT_TRUE(parseFile(dir / "assets/mesh/rig_lift_0.bin", second));
  EXPECT_EQ(second.vertexCount, 1u);
  EXPECT_EQ(second.boneCount, 3u);
  ASSERT_TRUE(mesh->controller);
  AnimationController& c = *mesh->controller;

  const Skeleton& s = *c.skeleton;
  ASSERT_EQ(s.bones.size(), 3u);
  const char* names[] = {"Bone_Root", "Bone_Arm", "Bone_Tip"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.bones[i].name, names[i]);
    EXPECT_EQ(s.bones[i].parent, i - 1);  // parents first
  }
  EXPECT_EQ(c.skeleton->findBone("Bone_Tip"), &c.skeleton->bones[2]);
  std::vector<std::string> clips;
  for (const auto& a : c.animations) clips.push_back(a->name + " " + std::to_string(a->length));
  EXPECT_EQ(clips, (std::vector<std::string>{"rig_wave 1.000000", "rig_lift 2.000000"}));
  // Every track runs from 0 to the clip's end, so the length holds whichever
  // track the reader takes it from.
  for (const auto& a : c.animations)
    for (const auto& track : a->tracks) {
      EXPECT_EQ(track.front().time, 0.0f) << a->name;
      EXPECT_EQ(track.back().time, a->length) << a->name;
      for (size_t k = 1; k < track.size(); ++k) EXPECT_GT(track[k].time, track[k - 1].time) << a->name;
    }

  // The tip moves with each clip's bone; the top corner of the bar follows
  // the arm, a bottom corner the root.
  const std::vector<uint8_t>& vertices = mesh->buffers->vertices;
  uint32_t top = ~0u, bottom = ~0u;
  for (uint32_t v = 0; v < mesh->buffers->vertexCount; ++v) {
    const Vec3 p = vertexPosition(vertices, v);
    if (near(p, {0.25f, 2, 0.1f})) top = v;
    if (near(p, {0.25f, 0, 0.1f})) bottom = v;
  }
  ASSERT_NE(top, ~0u);
  ASSERT_NE(bottom, ~0u);
  struct Case {
    const char* clip;
    float time;
    Vec3 tip, top, bottom;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"rig_wave", 0, {0, 2, 0}, {0.25f, 2, 0.1f}, {0.25f, 0, 0.1f}},
      {"rig_wave", 0.25f, {-h, 1 + h, 0}, {0.25f * h - h, 1 + h + 0.25f * h, 0.1f}, {0.25f, 0, 0.1f}},
      {"rig_wave", 0.5f, {-1, 1, 0}, {-1, 1.25f, 0.1f}, {0.25f, 0, 0.1f}},
      {"rig_wave", 1.0f, {0, 2, 0}, {0.25f, 2, 0.1f}, {0.25f, 0, 0.1f}},
      {"rig_lift", 0.5f, {0, 2.5f, 0}, {0.25f, 2.5f, 0.1f}, {0.25f, 0.5f, 0.1f}},
      {"rig_lift", 1.0f, {0, 3, 0}, {0.25f, 3, 0.1f}, {0.25f, 1, 0.1f}},
  };
  for (const Case& k : cases) {
    pose(c, k.clip, k.time);
    EXPECT_TRUE(near(boneAt(c, "Bone_Tip"), k.tip)) << k.clip << " at " << k.time;
    EXPECT_TRUE(near(skinned(vertices, top, c), k.top)) << k.clip << " at " << k.time;
    EXPECT_TRUE(near(skinned(vertices, bottom, c), k.bottom)) << k.clip << " at " << k.time;
  }

  // The clock moves the pose between frames.
  c.changeAnimNow("rig_wave");
  c.update();
  c.computeBoneMatrices();
  const Vec3 early = boneAt(c, "Bone_Tip");
  for (int f = 0; f < 20; ++f) c.update();
  c.computeBoneMatrices();
  EXPECT_LT(boneAt(c, "Bone_Tip").x, early.x - 0.1f);
}

TEST_F(ConverterFolder, ABinOutputHoldsTheFirstClipAndNamesTheClipsItLeavesOut) {
  std::string printed;
  ASSERT_EQ(convert(RIG_FIXTURE, dir / "rig_1.bin", &printed), 0);
  MeshFileData data;
  ASSERT_TRUE(parseFile(dir / "rig_1.bin", data));
  EXPECT_EQ(data.vertexType, 1u);
  EXPECT_EQ(data.boneCount, 3u);
  ASSERT_EQ(data.animations.size(), 1u);
  EXPECT_EQ(data.animations[0]->length, 1.0f);  // "wave"

  // The engine converts models this way, so what a .bin file cannot hold is
  // said; the list keeps every clip and has nothing to say.
  const std::string tail = "; a mesh list (fbxconverter MODEL FOLDER/MESH.txt) keeps every clip";
  auto clips = [](std::vector<std::string> names) {
    gltf::Document doc = chain(2);
    for (const std::string& name : names) doc.animations.push_back({name, {channel(1, "translation", {0, 1}, {0, 0, 0, 0, 1, 0})}});
    return doc;
  };
  struct Case {
    std::filesystem::path model, output;
    std::string printed;
  };
  const Case cases[] = {
      {RIG_FIXTURE, dir / "rig_1.bin", "one .bin file holds one clip: \"wave\" is kept, \"lift\" left out" + tail},
      {RIG_FIXTURE, dir / "rig.txt", ""},
      {writeModel("one.gltf", clips({"go"})), dir / "one_1.bin", ""},
      {writeModel("three.gltf", clips({"go", "stop", "turn"})), dir / "three_1.bin",
       "one .bin file holds one clip: \"go\" is kept, \"stop\", \"turn\" left out" + tail},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(convert(c.model, c.output, &printed), 0) << c.output;
    EXPECT_EQ(printed, c.printed.empty() ? "" : warning(c.model, c.printed)) << c.output;
  }
}

// A rig as modelling tools export one with no animation: both forms write
// it with its rest pose as the one clip, which holds every vertex where the
// model has it.
TEST_F(ConverterFolder, ARigWithoutAnimationsConvertsInBothFormsToItsRestPose) {
  const auto model = writeModel("still.gltf", chain(3));
  struct Case {
    const char* output;
    const char* list;  // the list's text, for the list form
    const char* file;
  };
  const Case cases[] = {{"still_1.bin", nullptr, "still_1.bin"}, {"still.txt", "still_rest_0.bin\n", "still_rest_0.bin"}};
  for (const Case& k : cases) {
    std::string printed;
    ASSERT_EQ(convert(model, dir / k.output, &printed), 0) << k.output << ": " << printed;
    EXPECT_EQ(printed, "") << k.output;
    if (k.list) {
      EXPECT_EQ(readFile(dir / k.output), k.list);
    }
    MeshFileData data;
    ASSERT_TRUE(parseFile(dir / k.file, data));
    EXPECT_EQ(data.boneCount, 3u) << k.output;
    ASSERT_EQ(data.animations.size(), 1u) << k.output;
    for (const auto& track : data.animations[0]->tracks) EXPECT_EQ(track.size(), 1u) << k.output;
    auto c = controllerFor(data);
    pose(*c, data.animations[0]->name, 0.5f);
    for (uint32_t v = 0; v < data.vertexCount; ++v)
      ASSERT_TRUE(near(skinned(data.vertices, v, *c), vertexPosition(data.vertices, v))) << k.output << " vertex " << v;
  }
}

// A skin of six influences a vertex (two sets of four in glTF): each
// vertex keeps its four strongest, and the converter says what it left out.
TEST_F(ConverterFolder, AVertexOfMoreThanFourWeightsKeepsItsStrongestAndSaysSo) {
  gltf::Document doc;
  doc.nodes = {{.name = "m", .mesh = 0, .skin = 0}};
  gltf::Skin skin{.name = "s"};
  for (int i = 0; i < 6; ++i) {
    doc.nodes.push_back({.name = "b" + std::to_string(i)});
    skin.joints.push_back(i + 1);
    skin.inverseBind.push_back(gltf::inverseRigid({0, 0, 0}, {0, 0, 0, 1}));
    doc.sceneNodes.push_back(i + 1);
  }
  doc.sceneNodes.push_back(0);
  doc.skins = {skin};
  gltf::Primitive p;
  box(p, {0, 0, 0}, 0.5f, 0);
  for (size_t v = 0; v < p.positions.size(); ++v) {
    p.joints[v] = {5, 1, 2, 3};
    p.weights[v] = {0.1f, 0.2f, 0.1f, 0.3f};
    p.joints1.push_back({0, 4, 0, 0});
    p.weights1.push_back({0.1f, 0.2f, 0, 0});
  }
  doc.meshes = {{"m", {p}}};
  const auto model = writeModel("six.gltf", doc);
  std::string printed;
  ASSERT_EQ(convert(model, dir / "six_1.bin", &printed), 0) << printed;
  EXPECT_EQ(printed, warning(model, "8 vertices of mesh \"m\" have more than 4 weights; each keeps its 4 strongest, scaled "
                                    "to sum 1 (at most 20% of a vertex's weight is left out)"));
  MeshFileData data;
  ASSERT_TRUE(parseFile(dir / "six_1.bin", data));
  ASSERT_EQ(data.vertexCount, 8u);
  for (uint32_t v = 0; v < data.vertexCount; ++v) {
    const uint8_t* at = &data.vertices[(size_t)v * 76];
    float weights[4];
    std::memcpy(weights, at + 60, 16);
    // Bones 3 and 4 at 0.3 and 0.2, bone 1 at 0.2, then bone 0 of the three
    // at 0.1; scaled by 1 / 0.8.
    EXPECT_EQ(std::vector<int>(at + 56, at + 60), (std::vector<int>{3, 1, 4, 0})) << v;
    const float expected[4] = {0.375f, 0.25f, 0.25f, 0.125f};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(weights[k], expected[k], 1e-6f) << v;
  }
}

// Meshes without a skin, hung under nodes: a lid that its clip lifts, a knob
// on the lid, and beside them an outer box that nothing moves (a box that
// opens). The outer box stays put at mid-clip, following a bone that no
// clip moves: the skeleton's own when it has one, else a root added for it.
TEST_F(ConverterFolder, AMeshOutsideTheSkeletonStaysWhereTheSceneShowsIt) {
  auto opening = [](bool strapped) {
    gltf::Document doc;
    doc.nodes = {
        {.name = "Lid", .children = {1}, .mesh = 0},
        {.name = "Knob", .translation = {0, 1, 0}, .mesh = 1},
        {.name = "Outer", .translation = {3, 0, 0}, .mesh = 2},
    };
    doc.sceneNodes = {0, 2};
    gltf::Primitive lid, knob, outer;
    box(lid, {0, 0, 0}, 0.5f, 0, false);
    box(knob, {0, 0, 0}, 0.2f, 0, false);
    box(outer, {0, 0, 0}, 1, 0, false);
    doc.meshes = {{"lid", {lid}}, {"knob", {knob}}, {"outer", {outer}}};
    if (strapped) {
      // A strap skinned to a base bone that no clip moves, above the lid.
      doc.nodes.push_back({.name = "Base", .children = {0}});
      doc.nodes.push_back({.name = "Strap", .mesh = 3, .skin = 0});
      doc.sceneNodes = {3, 2, 4};
      gltf::Primitive strap;
      box(strap, {0, -1, 0}, 0.3f, 0);
      doc.meshes.push_back({"strap", {strap}});
      const gltf::Mat4 identity = gltf::inverseRigid({0, 0, 0}, {0, 0, 0, 1});
      doc.skins = {{.name = "s", .joints = {3, 0}, .inverseBind = {identity, identity}}};
    }
    doc.animations = {{"open", {channel(0, "translation", {0, 1, 2}, {0, 0, 0, 0, 2, 0, 0, 0, 0})}}};
    return doc;
  };
  struct Corner {
    const char* what;
    Vec3 rest, open;
  };
  const Corner corners[] = {{"the lid", {0.5f, 0.5f, 0.5f}, {0.5f, 2.5f, 0.5f}},
                            {"the knob on the lid", {0.2f, 1.2f, 0.2f}, {0.2f, 3.2f, 0.2f}},
                            {"the outer box", {4, 1, 1}, {4, 1, 1}},
                            {"the strap", {0.3f, -0.7f, 0.3f}, {0.3f, -0.7f, 0.3f}}};
  struct Case {
    const char* what;
    bool strapped;
    std::vector<std::string> bones;
  };
  const Case cases[] = {{"no bone stands still", false, {"Lid", "ROOT"}}, {"the base stands still", true, {"Base", "Lid"}}};
  for (const Case& k : cases) {
    const std::string name = k.strapped ? "strapped" : "box";
    std::string printed;
    ASSERT_EQ(convert(writeModel(name + ".gltf", opening(k.strapped)), dir / (name + "_1.bin"), &printed), 0) << k.what;
    EXPECT_EQ(printed, "") << k.what;  // nothing is lost
    MeshFileData data;
    ASSERT_TRUE(parseFile(dir / (name + "_1.bin"), data));
    std::vector<std::string> bones;
    for (const Bone& b : data.skeleton->bones) bones.push_back(b.name + (b.parent < 0 ? " (root)" : ""));
    std::vector<std::string> expected = k.bones;
    for (std::string& b : expected) b += b == "Lid" && k.strapped ? "" : " (root)";
    EXPECT_EQ(bones, expected) << k.what;
    auto c = controllerFor(data);
    for (const Corner& corner : corners) {
      if (!k.strapped && std::string(corner.what) == "the strap") continue;
      pose(*c, name, 0);
      const uint32_t v = vertexAt(data, *c, corner.rest);
      ASSERT_NE(v, ~0u) << k.what << ": " << corner.what << " is not where the scene shows it";
      pose(*c, name, 1);
      EXPECT_TRUE(near(skinned(data.vertices, v, *c), corner.open)) << k.what << ": " << corner.what << " at mid-clip";
    }
  }

  // A skeleton of 81 bones has no room for a bone that stands still: the
  // outer box moves with the first bone, and the converter says so.
  gltf::Document full = chain(81);
  full.nodes.push_back({.name = "Outer", .translation = {3, 0, 0}, .mesh = 1});
  full.sceneNodes.push_back((int)full.nodes.size() - 1);
  gltf::Primitive outer;
  box(outer, {0, 0, 0}, 1, 0, false);
  full.meshes.push_back({"outer", {outer}});
  full.animations = {{"open", {channel(1, "translation", {0, 1}, {0, 0, 0, 0, 2, 0})}}};
  const auto model = writeModel("full.gltf", full);
  std::string printed;
  ASSERT_EQ(convert(model, dir / "full_1.bin", &printed), 0) << printed;
  EXPECT_EQ(printed, warning(model, "mesh \"outer\" hangs under no bone, and the skeleton's 81 bones leave no room for one "
                                    "that stands still; it follows bone \"b0\" and moves with it"));
}

// The engine blends two rotation keys linearly; a source's keys far apart
// turn spherically. The converter adds keys where neighbours differ by more
// than 30 degrees, and the engine's pose keeps to the source's arc.
TEST_F(ConverterFolder, RotationsBetweenKeysFarApartKeepToTheSourcesArc) {
  struct Case {
    float degrees;
    size_t keys;
  };
  const Case cases[] = {{20, 2}, {30, 2}, {90, 4}, {180, 7}};
  for (const Case& k : cases) {
    gltf::Document doc;
    doc.nodes = {{.name = "Spin", .mesh = 0}};
    doc.sceneNodes = {0};
    gltf::Primitive p;
    box(p, {1, 0, 0}, 0.1f, 0, false);
    doc.meshes = {{"spin", {p}}};
    const gltf::Quat turned = gltf::axisAngle(0, 0, 1, k.degrees * std::numbers::pi_v<float> / 180);
    doc.animations = {{"turn", {channel(0, "rotation", {0, 1}, {0, 0, 0, 1, turned[0], turned[1], turned[2], turned[3]})}}};
    const std::string name = "spin" + std::to_string((int)k.degrees);
    ASSERT_EQ(convert(writeModel(name + ".gltf", doc), dir / (name + "_1.bin")), 0) << k.degrees;
    MeshFileData data;
    ASSERT_TRUE(parseFile(dir / (name + "_1.bin"), data));
    ASSERT_EQ(data.boneCount, 1u);
    EXPECT_EQ(data.animations[0]->tracks[0].size(), k.keys) << k.degrees;
    auto c = controllerFor(data);
    const float toDegrees = 180 / std::numbers::pi_v<float>;
    for (float u : {0.125f, 0.25f, 0.5f, 0.6f}) {
      // assimp's own evaluation of the source: the short way round, which
      // for a half turn in floats may be either way.
      aiQuaternion source;
      aiQuaternion::Interpolate(source, aiQuaternion(), aiQuaternion(turned[3], turned[0], turned[1], turned[2]), u);
      const aiVector3D x = source.Rotate(aiVector3D(1, 0, 0));
      const float expected = std::atan2(x.y, x.x) * toDegrees;
      ASSERT_NEAR(std::fabs(expected), k.degrees * u, 0.01f) << k.degrees << " degrees at " << u;
      pose(*c, name, u);
      const Matrix4& m = c->boneMatrices[0];
      const float angle = std::atan2(m(0, 1), m(0, 0)) * toDegrees;  // where the x axis turned to
      EXPECT_NEAR(angle, expected, 0.05f) << k.degrees << " degrees at " << u;
    }
  }
}

// A skeleton under a node that moves, turns and halves it (a tool's armature
// object), a skinned body, and a hand mesh with no skin below the arm bone:
// everything stands where the scene puts it, and follows the arm's clip.
TEST_F(ConverterFolder, SkeletonsUnderScaledNodesAndRigidPartsStandWhereTheSceneShowsThem) {
  const gltf::Quat turnY = gltf::axisAngle(0, 1, 0, kQuarter);
  gltf::Document doc;
  doc.nodes = {
      {.name = "Armature", .translation = {1, 0, 0}, .rotation = turnY, .scale = {0.5f, 0.5f, 0.5f}, .children = {1, 4}},
      {.name = "Bone_Root", .children = {2}},
      {.name = "Bone_Arm", .translation = {0, 2, 0}, .children = {3}},
      {.name = "Hand", .translation = {0, 1, 0}, .mesh = 1},
      {.name = "Body", .mesh = 0, .skin = 0},
  };
  doc.sceneNodes = {0};
  // The armature's world matrix; the body's vertices are given in the world,
  // and each joint's inverse bind matrix is the inverse of its world matrix.
  const aiMatrix4x4 armature(aiVector3D(0.5f, 0.5f, 0.5f), aiQuaternion(turnY[3], turnY[0], turnY[1], turnY[2]),
                             aiVector3D(1, 0, 0));
  aiMatrix4x4 rootWorld = armature, armWorld = armature * aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(), aiVector3D(0, 2, 0));
  gltf::Primitive body;
  box(body, {1, 0.25f, 0}, 0.05f, 0);  // around the root
  box(body, {1, 1.25f, 0}, 0.05f, 1);  // above the arm
  gltf::Primitive hand;
  box(hand, {0, 0, 0}, 0.2f, 0, false);
  doc.meshes = {{"body", {body}}, {"hand", {hand}}};
  doc.skins = {{.name = "s", .joints = {1, 2}, .inverseBind = {columnMajor(rootWorld.Inverse()), columnMajor(armWorld.Inverse())}}};
  gltf::Channel bend{.node = 2, .path = "rotation", .times = {0, 1}};
  for (const gltf::Quat& q : {gltf::Quat{0, 0, 0, 1}, gltf::axisAngle(0, 0, 1, kQuarter)})
    bend.values.insert(bend.values.end(), q.begin(), q.end());
  doc.animations = {{"bend", {bend}}};

  std::string printed;
  ASSERT_EQ(convert(writeModel("arm.gltf", doc), dir / "arm.txt", &printed), 0) << printed;
  EXPECT_EQ(printed, "");
  MeshFileData data;
  ASSERT_TRUE(parseFile(dir / "arm_bend_0.bin", data));
  ASSERT_EQ(data.boneCount, 2u);
  auto c = controllerFor(data);

  // A hand corner at (0.2, -0.2, -0.2) in the hand's space is at armature
  // (0.2, 2.8, -0.2) at rest: (0.2, 0.8, -0.2) from the arm's joint at
  // (0, 2, 0). Bent a quarter about the joint's z, that offset becomes
  // (-0.8, 0.2, -0.2). The body's top corner at world (1.05, 1.3, 0.05) is
  // armature (-0.1, 2.6, 0.1), (-0.1, 0.6, 0.1) from the joint; bent, that
  // is (-0.6, -0.1, 0.1).
  auto world = [&](float x, float y, float z) {
    const aiVector3D p = armature * aiVector3D(x, y, z);
    return Vec3{p.x, p.y, p.z};
  };
  uint32_t corner = ~0u, bodyTop = ~0u;
  pose(*c, "arm_bend", 0);
  for (uint32_t v = 0; v < data.vertexCount; ++v) {
    if (near(skinned(data.vertices, v, *c), world(0.2f, 2.8f, -0.2f))) corner = v;
    if (near(skinned(data.vertices, v, *c), {1.05f, 1.3f, 0.05f})) bodyTop = v;
  }
  ASSERT_NE(corner, ~0u) << "no hand corner where the scene shows it";
  ASSERT_NE(bodyTop, ~0u) << "no body corner where the scene shows it";
  EXPECT_TRUE(near(boneAt(*c, "Bone_Root"), world(0, 0, 0)));
  EXPECT_TRUE(near(boneAt(*c, "Bone_Arm"), world(0, 2, 0)));

  pose(*c, "arm_bend", 1);
  EXPECT_TRUE(near(skinned(data.vertices, corner, *c), world(-0.8f, 2.2f, -0.2f)));
  EXPECT_TRUE(near(skinned(data.vertices, bodyTop, *c), world(-0.6f, 1.9f, 0.1f)));
  EXPECT_TRUE(near(boneAt(*c, "Bone_Arm"), world(0, 2, 0)));
}

TEST(MeshConvert, AVertexKeepsItsFourStrongestWeightsScaledToOne) {
  using fbxconverter::Influence;
  struct Case {
    const char* what;
    std::vector<Influence> in;
    std::vector<Influence> out;
    float dropped;  // the share of the weight left out
  };
  const Case cases[] = {
      {"one", {{3, 0.5f}}, {{3, 1}}, 0},
      {"sorted, scaled", {{1, 0.1f}, {2, 0.3f}}, {{2, 0.75f}, {1, 0.25f}}, 0},
      {"five, the weakest dropped", {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.2f}, {4, 0.2f}},
       {{2, 0.3f / 0.9f}, {1, 0.2f / 0.9f}, {3, 0.2f / 0.9f}, {4, 0.2f / 0.9f}}, 0.1f},
      {"ties go to the lower bone", {{9, 0.2f}, {8, 0.2f}, {7, 0.2f}, {6, 0.2f}, {5, 0.2f}},
       {{5, 0.25f}, {6, 0.25f}, {7, 0.25f}, {8, 0.25f}}, 0.2f},
      {"zero and negative dropped", {{1, 0}, {2, -1}, {3, 2}}, {{3, 1}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Influence> v = c.in;
    float dropped = -1;
    EXPECT_TRUE(fbxconverter::limitInfluences(v, &dropped)) << c.what;
    EXPECT_NEAR(dropped, c.dropped, 1e-6f) << c.what;
    ASSERT_EQ(v.size(), c.out.size()) << c.what;
    float sum = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].bone, c.out[i].bone) << c.what;
      EXPECT_FLOAT_EQ(v[i].weight, c.out[i].weight) << c.what;
      sum += v[i].weight;
    }
    EXPECT_FLOAT_EQ(sum, 1) << c.what;
  }
  std::vector<Influence> none = {{1, 0}, {2, 0}};
  EXPECT_FALSE(fbxconverter::limitInfluences(none));
  EXPECT_TRUE(none.empty());
}

TEST(MeshConvert, ClipNamesBecomeFileNameParts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"wave", "wave"}, {"Armature|Walk", "Walk"}, {"run fast/2", "run_fast_2"}, {"", "clip3"}, {"a|", "clip3"}};
  for (const auto& c : cases) EXPECT_EQ(fbxconverter::clipName(c.in, 3), c.out) << c.in;
}

TEST_F(ConverterFolder, ModelsItCannotConvertAreRefusedWithTheirReason) {
  gltf::Document twins = chain(2);
  twins.nodes[0].name = "b0";  // the mesh node bears a bone's name
  gltf::Document sameClips = chain(2);
  gltf::Channel still{.node = 1, .path = "translation", .times = {0}, .values = {0, 0, 0}};
  sameClips.animations = {{"go", {still}}, {"go", {still}}};
  std::ofstream(dir / "cut.gltf") << readFile(RIG_FIXTURE).substr(0, 200);
  std::ofstream(dir / "notes.xyz") << "not a model\n";
  std::filesystem::create_directories(dir / "folder.gltf");
  // An animated node and nothing to draw (assimp flags the scene incomplete
  // and gives no reason of its own).
  gltf::Document bare;
  bare.nodes = {{.name = "Bone"}};
  bare.sceneNodes = {0};
  bare.animations = {{"go", {channel(0, "translation", {0, 1}, {0, 0, 0, 0, 1, 0})}}};
  // An early draft of glTF 2.0 named a skin's bones "jointNames".
  std::string draft;
  const std::string joints = "\"joints\":[1]";
  {
    std::string error;
    draft = chain(1).write(error);
    ASSERT_EQ(draft.find(joints), draft.rfind(joints));
    ASSERT_NE(draft.find(joints), std::string::npos);
    draft.replace(draft.find(joints), joints.size(), "\"jointNames\":[\"b0\"]");
  }
  std::ofstream(dir / "draft.gltf") << draft;
  // Inverse bind matrices are optional in glTF; assimp's reader crashes
  // without them.
  gltf::Document unbound = chain(1);
  unbound.skins[0].inverseBind.clear();

  struct Case {
    const char* what;
    std::filesystem::path model, output;
    const char* reason;
  };
  const Case cases[] = {
      {"81 bones fit", writeModel("fits.gltf", chain(81)), dir / "fits_1.bin", nullptr},
      {"82 bones", writeModel("many.gltf", chain(82)), dir / "many_1.bin", "the skeleton has 82 bones, more than the 81"},
      {"two bones of one name", writeModel("twins.gltf", twins), dir / "twins_1.bin", "\"b0\" is borne by 2 nodes"},
      {"two clips of one name", writeModel("same.gltf", sameClips), dir / "same.txt", "two animations are both named \"go\""},
      {"a list of a still model", std::filesystem::path(OSTREL_ROOT_DIR) / "tools/fbxconverter/cube.obj", dir / "cube.txt",
       "no skeleton or animation to list; convert it to one .bin file (fbxconverter MODEL OUT.bin)"},
      {"a list name with _", RIG_FIXTURE, dir / "my_rig.txt", "cannot be empty or hold \"_\""},
      {"an animation with no mesh", writeModel("bare.gltf", bare), dir / "bare_1.bin",
       "bare.gltf: the model has no mesh, only nodes and animations: nothing to draw"},
      {"an early-draft skin", dir / "draft.gltf", dir / "draft_1.bin",
       "draft.gltf: a mesh's skin names no bones (an early-draft glTF 2.0 skin, or an empty one)"},
      {"a skin without inverse bind matrices", writeModel("unbound.gltf", unbound), dir / "unbound_1.bin",
       "unbound.gltf: assimp's reader crashed on it"},
      {"a cut file", dir / "cut.gltf", dir / "cut_1.bin",
       "cut.gltf: assimp's .gltf reader does not take it: it is damaged, cut short, or of a version that reader does not know"},
      {"no model format", dir / "notes.xyz", dir / "notes_1.bin",
       "notes.xyz: it is in no format assimp reads (glTF, FBX, COLLADA, OBJ and others)"},
      {"a folder", dir / "folder.gltf", dir / "folder_1.bin", "folder.gltf: it is a folder, not a model file"},
      {"no file", dir / "none.gltf", dir / "none_1.bin", "none.gltf: there is no such file"},
      {"no output folder", RIG_FIXTURE, dir / "nowhere/rig_1.bin", "nowhere/rig_1.bin could not be written (No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::string printed;
    const int status = convert(c.model, c.output, &printed);
    if (!c.reason) {
      EXPECT_EQ(status, 0) << c.what << ": " << printed;
      EXPECT_TRUE(std::filesystem::exists(c.output)) << c.what;
      continue;
    }
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_NE(printed.find(c.reason), std::string::npos) << c.what << ": " << printed;
    EXPECT_EQ(printed.rfind("fbxconverter: ", 0), 0u) << c.what << ": " << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << c.what << ": " << printed;
    EXPECT_FALSE(std::filesystem::exists(c.output)) << c.what;
  }
  // Nothing but the models and the one file that converted.
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    left += entry.path().extension() != ".gltf" && entry.path().extension() != ".xyz";
  EXPECT_EQ(left, 1);  // fits_1.bin
}

// The game runs from the project folder; the converter is found beside the
// game's program, where the build puts it.
TEST(MeshConverterPath, TheGameFindsTheConverterTheBuildMade) {
  EXPECT_EQ(MeshManager::converterBeside(QUARRYMOOR_DIR), FBXCONVERTER_PATH);
  MeshManager manager(nullptr, nullptr);
  EXPECT_EQ(manager.converterPath, MeshManager::converterBeside(process::runningProgramFolder()));
  EXPECT_TRUE(std::filesystem::exists(process::runningProgramFolder() + "/mesh_tests"));
}
