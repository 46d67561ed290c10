// The drawable components in a scene on the recording null Direct3D: their
// nodes, textures and turns, the shapes' transforms, the maps of the
// graphics system as objects come and go, the model passes, meshless
// models, copies, bones, and their script classes.
#include <cmath>

#include "graphics/MeshManager.h"
#include "graphics/ParticleManager.h"
#include "graphics/SceneFixture.h"
#include "objects/DataNode.h"
#include "physics/Physics.h"

using namespace scenetest;

namespace {

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
  // The vectors are compared one component at a time within eps, so sin/cos rounding does not fail
  // a check. On failure, both vectors are printed in the message.
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

// A one-triangle static mesh: told apart from a quad by its draw call.
Bytes triangle() {
  Bytes b;
  // A leading 0 (rigged() writes 1 there) comes first, then the counts 3 and 3. These match the
  // three vertex records and the three indices that follow.
  b.u32(0).u32(3).u32(3);
  b.vertex(0, 0, 1, 0).vertex(0, -1, -1, 0).vertex(0, 1, -1, 0);
  // One triangle over indices 0, 1 and 2. Its draw records 3 vertices and 1 primitive, as in
  // kTriangle.
  b.u32(0).u32(1).u32(2);
  return b;
}

// A skinned quad with the bones "root" and "hand" (a child 2 along x).
Bytes rigged() {
  Bytes b;
  b.u32(1).u32(4).u32(6);
  b.vertex(1, -1, 1, 0).vertex(1, 1, 1, 0).vertex(1, 1, -1, 0).vertex(1, -1, -1, 0);
  // Two triangles over four vertices, which gives kQuad's 4 vertices and 2 primitives.
  for (uint32_t i : {0u, 3u, 2u, 0u, 2u, 1u}) b.u32(i);
  // Two bones follow: "root" with parent -1, and "hand" with parent index 0. Then comes one
  // animation, "idle".
  b.u32(2).bone(-1, "root").bone(0, "hand", 2);
  b.u32(1).animation("idle", 2, 2);
  return b;
}

class DrawableTest : public SceneFixture {
 protected:
  // The device's log is cleared first, so the calls returned belong to this one graphics update
  // only.
  std::vector<std::string> frame() {
    IDirect3DDevice9* d3d = graphics->device->device;
    gpu::clearRecordedCalls(d3d);
    graphics->update();
    return gpu::recordedCalls(d3d);
  }
  // rfind at position 0 is a prefix test. Only the draw calls are kept, in the order they were
  // issued.
  static std::vector<std::string> draws(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind("DrawIndexedPrimitive", 0) == 0) out.push_back(c);
    return out;
  }
};

// Draws are told apart by vertex and primitive counts: the sky has 8 and 12, a quad 4 and 2, and a
// triangle 3 and 1. kCube's 24 and 12 is what each gfxShape draws in the tests below.
constexpr const char* kSky = "DrawIndexedPrimitive 4 0 0 8 0 12";
constexpr const char* kQuad = "DrawIndexedPrimitive 4 0 0 4 0 2";
constexpr const char* kTriangle = "DrawIndexedPrimitive 4 0 0 3 0 1";
constexpr const char* kCube = "DrawIndexedPrimitive 4 0 0 24 0 12";

TEST_F(DrawableTest, AModelNodeLoadsItsMeshAndWritesItBack) {
  writeMesh("box_1.bin", quad(0));
  writeArchetype("box",
                 "  gfxModel\n  {\n    Text:modelfile = box_1.bin\n    u1:hasd = 1\n    u1:hasa = 1\n"
                 "    vec3:startDir = 1, 0, 0\n    vec3:diffCol = 0.25, 0.5, 0.75\n    vec3:pos = 1, 2, 3\n"
                 "    vec3:trans = 0, 4, 0\n    vec3:scale = 2, 2, 2\n    f32:scrollSpeed = 0.5\n  }\n");
  ASSERT_TRUE(factory->loadArchetype("box"));
  gfxModel* model = factory->archetypes.at("box")->getComponent<gfxModel>();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->mesh, nullptr);
  const Mesh& mesh = *model->mesh;
  EXPECT_EQ(mesh.name, "box");
  EXPECT_EQ(mesh.direction, (Vec3{1, 0, 0}));
  // The right vector is direction × up: (1,0,0) × (0,1,0) = (0,0,1).
  EXPECT_EQ(mesh.right, (Vec3{0, 0, 1})) << "direction x up";
  EXPECT_EQ(mesh.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(mesh.trans, (Vec3{0, 4, 0}));
  EXPECT_EQ(mesh.scale, (Vec3{2, 2, 2}));
  EXPECT_EQ(mesh.scrollSpeed, 0.5f);
  // hasa=1 makes the mesh transparent. diffCol fills the first three diffuse entries, and the
  // fourth is set to 1.
  EXPECT_TRUE(mesh.transparent);
  EXPECT_EQ(mesh.diffuse[2], 0.75f);
  EXPECT_EQ(mesh.diffuse[3], 1.0f);

  // Turned after loading: the written node keeps startDir, not the facing.
  model->Yaw(1);
  DataNode parent("level");
  model->serialize(parent, /*reading=*/false);
  ASSERT_EQ(parent.children.size(), 1u);
  const DataNode& written = *parent.children[0];
  EXPECT_EQ(written.name, "gfxModel");
  EXPECT_EQ(written.get<Vec3>("startDir"), (Vec3{1, 0, 0}));
  EXPECT_EQ(written.get<Vec3>("diffCol"), (Vec3{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(written.get<std::string>("modelfile"), "box_1.bin");

  // Reading the written node rebuilds a mesh with the same values. hasn was never set, so it stays
  // false.
  gfxModel back;
  back.serialize(*parent.children[0], /*reading=*/true);
  ASSERT_NE(back.mesh, nullptr);
  EXPECT_EQ(back.mesh->position, mesh.position);
  EXPECT_EQ(back.mesh->trans, mesh.trans);
  EXPECT_EQ(back.mesh->scale, mesh.scale);
  EXPECT_EQ(back.mesh->scrollSpeed, mesh.scrollSpeed);
  EXPECT_EQ(back.mesh->direction, (Vec3{1, 0, 0}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.mesh->diffuse[i], mesh.diffuse[i]);
  EXPECT_TRUE(back.hasd && back.hasa && !back.hasn);

  // A live object's model is a copy: it faces as the archetype's mesh does,
  // but has no start direction of its own to write.
  Object* box = make("box");
  ASSERT_NE(box, nullptr);
  const gfxModel& live = *box->getComponent<gfxModel>();
  // The live object's mesh copies the archetype's direction and shares its diffuse texture record,
  // but its startDir stays zero.
  EXPECT_EQ(live.mesh->direction, mesh.direction);
  EXPECT_EQ(live.startDir, (Vec3{0, 0, 0}));
  EXPECT_EQ(live.mesh->diffuseMap, mesh.diffuseMap);
}

TEST_F(DrawableTest, TexturesArePngFilesOfTheMeshOrTheSharedDefaults) {
  writeMesh("crate_body_1.bin", quad(0));
  writeArchetype("crate", "  gfxModel\n  {\n    Text:modelfile = crate_body_1.bin\n    u1:hasn = 1\n  }\n");
  Object* crate = make("crate");
  ASSERT_NE(crate, nullptr);
  const Mesh& mesh = *crate->getComponent<gfxModel>()->mesh;
  // Without startDir the mesh faces (0,0,-1), with up along y and right along x.
  EXPECT_EQ(mesh.direction, (Vec3{0, 0, -1})) << "no startDir: the default facing";
  EXPECT_EQ(mesh.up, (Vec3{0, 1, 0}));
  EXPECT_EQ(mesh.right, (Vec3{1, 0, 0}));
  // Only the normal map, requested through hasn, is a PNG under the crate's name. Every other map
  // falls back to a shared default DDS file.
  const std::pair<const TextureRef*, const char*> maps[] = {
      {&mesh.diffuseMap, "./assets/texture/default_d.dds"}, {&mesh.normalMap, "./assets/texture/crate_n.png"},
      {&mesh.emissiveMap, "./assets/texture/default_e.dds"}, {&mesh.specularMap, "./assets/texture/default_s.dds"},
      {&mesh.alphaMap, "./assets/texture/default_a.dds"}};
  for (const auto& [map, name] : maps) {
    ASSERT_TRUE(*map) << name;
    EXPECT_EQ((*map)->name, name);
  }
  // The defaults are shared: a second model gets the same ones.
  Object* other = make("crate");
  EXPECT_EQ(other->getComponent<gfxModel>()->mesh->diffuseMap, mesh.diffuseMap);
  other->getComponent<gfxModel>()->switchDiffuse("glow.png");
  // switchDiffuse places the bare file name under "./assets/texture/".
  EXPECT_EQ(other->getComponent<gfxModel>()->mesh->diffuseMap->name, "./assets/texture/glow.png");
}

TEST_F(DrawableTest, TurnsUseTheAngleOrTheAngleTimesTheFrameStep) {
  writeMesh("m_1.bin", quad(0));
  writeArchetype("m", "  gfxModel\n  {\n    Text:modelfile = m_1.bin\n  }\n");
  Object* object = make("m");
  gfxModel& model = *object->getComponent<gfxModel>();
  // With frameTime at 0.25, Yaw and YawTo turn by the angle as given (1 radian). Pitch and Roll
  // turn by angle × frameTime = 0.25 radian.
  graphics->frameTime = 0.25f;
  const float c1 = std::cos(1.0f), s1 = std::sin(1.0f), cq = std::cos(0.25f), sq = std::sin(0.25f);
  struct Row {
    const char* name;
    void (gfxModel::*turn)(float);
    Vec3 direction, up, right;
  } rows[] = {
      // About up by the angle itself: one radian.
      {"Yaw", &gfxModel::Yaw, {-s1, 0, -c1}, {0, 1, 0}, {c1, 0, -s1}},
      {"YawTo", &gfxModel::YawTo, {-s1, 0, -c1}, {0, 1, 0}, {c1, 0, -s1}},
      // About right and direction by a quarter radian: the frame step's worth.
      {"Pitch", &gfxModel::Pitch, {0, sq, -cq}, {0, cq, sq}, {1, 0, 0}},
      {"PitchTo", &gfxModel::PitchTo, {0, sq, -cq}, {0, cq, sq}, {1, 0, 0}},
      {"Roll", &gfxModel::Roll, {0, 0, -1}, {sq, cq, 0}, {cq, -sq, 0}},
      {"RollTo", &gfxModel::RollTo, {0, 0, -1}, {sq, cq, 0}, {cq, -sq, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts again from the default facing, so rows do not build on one another.
    model.setDirection(0, 0, -1);
    (model.*row.turn)(1);
    EXPECT_TRUE(near(model.getDirection(), row.direction));
    EXPECT_TRUE(near(model.getUp(), row.up));
    EXPECT_TRUE(near(model.getRight(), row.right));
  }
  // The "To" forms start again from the default facing; the others go on.
  model.setDirection(0, 0, -1);
  model.Yaw(1);
  model.Yaw(1);
  // Two plain Yaws add up to 2 radians. Two YawTo calls each restart from (0,0,-1), so they end at
  // 1 radian.
  EXPECT_TRUE(near(model.getDirection(), {-std::sin(2.0f), 0, -std::cos(2.0f)}));
  model.YawTo(1);
  model.YawTo(1);
  EXPECT_TRUE(near(model.getDirection(), {-s1, 0, -c1}));
}

TEST_F(DrawableTest, SetDirectionKeepsItsLengthAndStraightUpLeavesNoSideways) {
  writeMesh("m_1.bin", quad(0));
  writeArchetype("m", "  gfxModel\n  {\n    Text:modelfile = m_1.bin\n  }\n");
  gfxModel& model = *make("m")->getComponent<gfxModel>();
  struct Row {
    Vec3 given, right, up;
  } rows[] = {
      {{3, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, 2}, {-1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}},  // straight up: no right, so no up either
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    model.setDirection(row.given.x, row.given.y, row.given.z);
    // setDirection stores the vector as given, without normalizing it. Right is the normalized
    // direction × world up: (0,0,2) × (0,1,0) = (-2,0,0), which becomes (-1,0,0).
    EXPECT_EQ(model.getDirection(), row.given);
    EXPECT_TRUE(near(model.getRight(), row.right));
    EXPECT_TRUE(near(model.getUp(), row.up));
  }
  // Turning about the zero vectors leaves the facing alone instead of NaN.
  model.setDirection(0, 1, 0);
  model.Yaw(1);
  model.PitchTo(1);
  EXPECT_EQ(model.getDirection(), (Vec3{0, 1, 0}));
  EXPECT_EQ(model.getRight(), (Vec3{0, 0, 0}));
}

TEST_F(DrawableTest, ShapesTakeTheirTransformOrKeepTheirNode) {
  writeArchetype("marker",
                 "  gfxShape\n  {\n    vec3:position = 1, 2, 3\n    vec3:scale = 2, 2, 2\n"
                 "    ShapeType:type = ShapeSphere\n    Color:color = Red\n    u1:solid = 0\n  }\n");
  writeArchetype("placed",
                 "  Transform\n  {\n    vec3:position = 5, 6, 7\n    vec3:scale = 3, 3, 3\n  }\n"
                 "  gfxShape\n  {\n    vec3:position = 1, 2, 3\n  }\n");
  writeArchetype("bare", "  gfxShape\n  {\n  }\n");
  Object* marker = make("marker");
  Object* placed = make("placed");
  Object* bare = make("bare");
  // The shape records are filled here, from the gfxShape node or from the object's Transform.
  graphics->updateGraphicsComponents();
  const ShapeDrawRecord& m = marker->getComponent<gfxShape>()->record;
  EXPECT_EQ(m.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(m.scale, (Vec3{2, 2, 2}));
  EXPECT_EQ(m.type, ShapeType::ShapeSphere);
  EXPECT_EQ(m.colour, Color::Red);
  EXPECT_FALSE(m.solid);
  const ShapeDrawRecord& p = placed->getComponent<gfxShape>()->record;
  // The Transform's position and scale win over the gfxShape node's position (1,2,3).
  EXPECT_EQ(p.position, (Vec3{5, 6, 7}));
  EXPECT_EQ(p.scale, (Vec3{3, 3, 3}));
  const ShapeDrawRecord& b = bare->getComponent<gfxShape>()->record;
  EXPECT_EQ(b.scale, (Vec3{0, 0, 0})) << "no Transform and no scale: too small to see";
  // An empty node gives the defaults: a cube, blue and solid.
  EXPECT_EQ(b.type, ShapeType::ShapeCube);
  EXPECT_EQ(b.colour, Color::Blue);
  EXPECT_TRUE(b.solid);

  DataNode parent("level");
  marker->getComponent<gfxShape>()->serialize(parent, false);
  gfxShape back;
  back.serialize(*parent.children[0], true);
  EXPECT_EQ(back.record.position, m.position);
  EXPECT_EQ(back.record.type, m.type);
  EXPECT_EQ(back.record.colour, m.colour);
  EXPECT_EQ(back.record.solid, m.solid);

  // Every shape reaches the shape pass, drawn with its own colour's texture.
  const std::vector<std::string> calls = frame();
  EXPECT_EQ(draws(calls).size(), 4u);  // the sky and three shapes
}

TEST_F(DrawableTest, TheMapsFollowTheComponentsAsObjectsComeAndGo) {
  writeMesh("m_1.bin", quad(0));
  writeArchetype("both", "  gfxModel\n  {\n    Text:modelfile = m_1.bin\n  }\n  gfxShape\n  {\n  }\n");
  ASSERT_TRUE(factory->loadArchetype("both"));
  // Components only join the graphics maps when a live object is made from the archetype.
  EXPECT_TRUE(graphics->models.empty()) << "an archetype's components join no system";
  Object* a = make("both");
  Object* b = make("both");
  ASSERT_EQ(graphics->models.size(), 2u);
  ASSERT_EQ(graphics->shapes.size(), 2u);
  // Keyed by component id, in the order the components were made.
  EXPECT_EQ(graphics->models.begin()->second, a->getComponent<gfxModel>());
  EXPECT_EQ(graphics->models.begin()->first, a->getComponent<gfxModel>()->id);
  EXPECT_EQ(graphics->shapes.rbegin()->second, b->getComponent<gfxShape>());
  // A component of another kind is not filed.
  Transform stray;
  stray.id = 999;
  // Registration files components by type id. A Transform lands in neither map, even with an id
  // that is otherwise unused.
  graphics->registerComponent(componentTypeId<Transform>(), &stray);
  EXPECT_EQ(graphics->models.count(999) + graphics->shapes.count(999), 0u);

  const size_t meshes = graphics->meshManager->meshes.size();
  a->destroy();
  // destroy takes effect on the next factory update, which also removes the model's mesh from the
  // mesh manager.
  factory->update();
  EXPECT_EQ(graphics->models.size(), 1u);
  EXPECT_EQ(graphics->shapes.size(), 1u);
  EXPECT_EQ(graphics->meshManager->meshes.size(), meshes - 1) << "the model's mesh goes with it";
  factory->unloadLevel();
  EXPECT_TRUE(graphics->models.empty());
  EXPECT_TRUE(graphics->shapes.empty());
}

TEST_F(DrawableTest, OpaqueModelsDrawBeforeTransparentOnesEachInMapOrder) {
  writeMesh("glass_1.bin", triangle());
  writeMesh("stone_1.bin", quad(0));
  writeArchetype("glass", "  gfxModel\n  {\n    Text:modelfile = glass_1.bin\n    u1:hasa = 1\n  }\n");
  writeArchetype("stone", "  gfxModel\n  {\n    Text:modelfile = stone_1.bin\n  }\n");
  writeArchetype("marker", "  gfxShape\n  {\n  }\n");
  make("marker");
  make("glass");
  make("stone");
  make("glass");
  // Objects are made as marker, glass, stone, glass, but drawing runs sky, then the opaque stone,
  // then both transparent glasses, then the shape.
  EXPECT_EQ(draws(frame()), (std::vector<std::string>{kSky, kQuad, kTriangle, kTriangle, kCube}));
  // Paused: nothing is stepped, everything is still drawn.
  Core::instance().gamePaused = true;
  EXPECT_EQ(draws(frame()), (std::vector<std::string>{kSky, kQuad, kTriangle, kTriangle, kCube}));
  Core::instance().gamePaused = false;
}

TEST_F(DrawableTest, AMeshlessModelIsKeptButNothingTouchesItsMesh) {
  writeArchetype("ghost",
                 "  Transform\n  {\n    vec3:position = 1, 1, 1\n  }\n"
                 "  gfxModel\n  {\n    Text:modelfile = nowhere.bin\n    u1:hasd = 1\n    vec3:pos = 4, 5, 6\n  }\n");
  Object* ghost = make("ghost");
  ASSERT_NE(ghost, nullptr);
  gfxModel& model = *ghost->getComponent<gfxModel>();
  // nowhere.bin does not exist, so the model has no mesh but is still registered.
  EXPECT_EQ(model.mesh, nullptr);
  EXPECT_EQ(graphics->models.size(), 1u);
  // Every call below must do nothing on a null mesh. getDirection then reports the default facing
  // (0,0,-1).
  model.ChangeAnim("x");
  model.ChangeAnimNOW("x");
  model.blendToAnim("x");
  model.setAnimSpeed(2);
  model.Yaw(1);
  model.PitchTo(1);
  model.setDirection(1, 0, 0);
  model.switchDiffuse("x.png");
  EXPECT_EQ(model.getDirection(), (Vec3{0, 0, -1}));
  EXPECT_EQ(draws(frame()), (std::vector<std::string>{kSky}));
  // With no mesh there are no bones: the lookup gives a zero position and a null owner.
  EXPECT_EQ(graphics->getBoneWorldPos("anything"), (Vec3{0, 0, 0}));
  EXPECT_EQ(Graphics::findBone("anything").owner, nullptr);
  // Its node's values survive a save.
  DataNode parent("level");
  model.serialize(parent, false);
  EXPECT_EQ(parent.children[0]->get<Vec3>("pos"), (Vec3{4, 5, 6}));
  EXPECT_EQ(parent.children[0]->get<std::string>("modelfile"), "nowhere.bin");
  // A copy of it is meshless too.
  Object* copy = factory->cloneObject(*ghost);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getComponent<gfxModel>()->mesh, nullptr);
  EXPECT_EQ(draws(frame()), (std::vector<std::string>{kSky}));
}

TEST_F(DrawableTest, ACopyHasItsOwnMeshOnTheSameBuffersAndOutlivesItsSource) {
  writeMesh("m_1.bin", quad(0));
  writeArchetype("m", "  gfxModel\n  {\n    Text:modelfile = m_1.bin\n    vec3:scale = 3, 3, 3\n  }\n");
  Object* source = make("m");
  gfxModel& original = *source->getComponent<gfxModel>();
  // The source is turned before copying, to show that the copy takes the current direction while
  // startDir stays zero.
  original.Yaw(0.5f);
  Object* copy = factory->cloneObject(*source);
  ASSERT_NE(copy, nullptr);
  gfxModel& copied = *copy->getComponent<gfxModel>();
  ASSERT_NE(copied.mesh, nullptr);
  EXPECT_NE(copied.mesh, original.mesh);
  // The copy gets its own Mesh object but points at the same buffers, so the vertex data is not
  // duplicated.
  EXPECT_EQ(copied.mesh->buffers.get(), original.mesh->buffers.get());
  EXPECT_EQ(copied.mesh->direction, original.mesh->direction);
  EXPECT_EQ(copied.mesh->scale, (Vec3{3, 3, 3}));
  EXPECT_EQ(copied.startDir, (Vec3{0, 0, 0}));
  auto& listed = graphics->meshManager->meshes;
  EXPECT_NE(std::find(listed.begin(), listed.end(), copied.mesh), listed.end()) << "a copied mesh is listed";
  source->destroy();
  factory->update();
  // The source is gone, yet the copy still draws its quad through the shared buffers.
  EXPECT_EQ(draws(frame()), (std::vector<std::string>{kSky, kQuad}));
}

TEST_F(DrawableTest, BonesAreFoundInMapOrderAndObjectsFollowThem) {
  writeMesh("robot_idle_1.bin", rigged());
  writeArchetype("robot", "  gfxModel\n  {\n    Text:modelfile = robot_idle_1.bin\n    vec3:pos = 10, 0, 0\n  }\n");
  writeArchetype("ghost", "  gfxModel\n  {\n    Text:modelfile = nowhere.bin\n  }\n");
  writeArchetype("gem", "  Transform\n  {\n  }\n");
  // The ghost is first in the model map and has no bones. The search passes it by and finds the
  // robot's.
  make("ghost");  // meshless, first in the map: passed by
  Object* robot = make("robot");
  Object* gem = make("gem");
  // Bone positions are zero until a frame has posed the model.
  EXPECT_EQ(graphics->getBoneWorldPos("hand"), (Vec3{0, 0, 0})) << "not drawn yet";
  factory->attachObjectToBone(*gem, "hand", true);
  frame();
  // The hand's track keys it 1 along x, under a root at the model's place.
  const Vec3 hand = graphics->getBoneWorldPos("hand");
  EXPECT_EQ(Graphics::findBone("hand").owner, robot);
  EXPECT_EQ(*Graphics::findBone("hand").position, hand);
  EXPECT_NE(hand, (Vec3{0, 0, 0}));
  EXPECT_EQ(factory->getBonePos("hand"), hand);
  factory->update();
  // The factory update moves the attached gem onto the hand's world position.
  EXPECT_EQ(gem->position, hand);
  EXPECT_EQ(graphics->getBoneWorldPos("Hand"), (Vec3{0, 0, 0})) << "names match exactly";
  // The bone's model goes: the object that dies with it goes too.
  const int gemId = gem->id;
  robot->destroy();
  factory->update();
  // The gem's absence is checked only after two updates following the robot's destruction.
  factory->update();
  EXPECT_EQ(factory->getObjectByID(gemId), nullptr);
}

TEST_F(DrawableTest, ScriptsReachTheComponentsTheCameraAndTheModelTurns) {
  writeMesh("m_1.bin", quad(0));
  writeArchetype("both", "  gfxModel\n  {\n    Text:modelfile = m_1.bin\n  }\n  gfxShape\n  {\n  }\n");
  writeArchetype("plain", "  Transform\n  {\n  }\n");
  // Each class's functions are listed with their parameter count minus one (paramscheck includes
  // the implicit this), sorted and joined into one note per class.
  ASSERT_TRUE(vm->runString(R"(
    foreach (cls in [gfxModel, gfxShape, Graphics]) {
      local names = [];
      foreach (k, v in cls)
        if (k != "constructor" && typeof v == "function") names.append(k + "/" + (v.getinfos().paramscheck - 1));
      names.sort();
      local line = "";
      foreach (n in names) line += n + " ";
      note(line);
    }
  )"));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "ChangeAnim/1 ChangeAnimNOW/1 Pitch/1 PitchTo/1 Roll/1 RollTo/1 Yaw/1 YawTo/1 "
                       "blendToAnim/1 blendToAnimTime/2 getDirection/0 getRight/0 getTypeID/0 getTypeName/0 "
                       "getUp/0 setAnimSpeed/1 setDirection/3 switchDiffuse/1 switchEmissive/1 ",
                       "getTypeID/0 getTypeName/0 ",
                       "Pitch/2 Roll/2 Yaw/2 drawLine/3 dust/1 explosion/1 getBoneWorldPos/1 getDT/0 "
                       "getSceneCamera/0 hasResolution/2 setResolution/2 shakeCam/2 "}));
  notes.clear();
  // With frameTime at 0.5, Graphics.Yaw turns by 1.5708 as given, turning (0,0,-1) to about
  // (-1,0,0). Pitch(1) turns by half a radian.
  graphics->frameTime = 0.5f;
  ASSERT_TRUE(vm->runString(R"(
    local o = gFactory.createObject("both");
    local p = gFactory.createObject("plain");
    ::kept <- gFactory.getgfxModel(o);
    note(kept.getTypeName() + " " + gFactory.getgfxShape(o).getTypeName() + " " + (gFactory.getgfxModel(p) == null));
    gGraphics.Yaw(o, 1.5708);
    gGraphics.Yaw(p, 1.5708);  // no model: nothing
  )"));
  EXPECT_EQ(notes, (std::vector<std::string>{"ModelComponent ShapeComponent true"}));
  // Only the "both" object has a model. Yaw on the plain object finds none and changes nothing.
  ASSERT_EQ(graphics->models.size(), 1u);
  gfxModel& model = *graphics->models.begin()->second;
  EXPECT_TRUE(near(model.getDirection(), {-1, 0, 0}, 1e-4f)) << "Yaw takes the angle as given";
  ASSERT_TRUE(vm->runString(R"(
    local o = gFactory.getObjectByID(1);
    gGraphics.Pitch(o, 1);  // half a radian: the frame step's worth
    local t = ScriptVec3(); t.x = 1; t.y = 2; t.z = 3;
    gGraphics.getSceneCamera().setTarget(t);
    note("" + gGraphics.getBoneWorldPos("none").x);
    o.destroy();
  )"));
  // Pitching (-1,0,0) up by 0.5 radian gives (-cos 0.5, sin 0.5, 0).
  EXPECT_TRUE(near(model.getDirection(), {-std::cos(0.5f), std::sin(0.5f), 0}, 1e-4f));
  EXPECT_EQ(graphics->camera->target, (Vec3{1, 2, 3})) << "the scene camera is the live one";
  // A script that keeps a component after its object went is told so.
  factory->update();
  notes.clear();
  ASSERT_TRUE(vm->runString("try { kept.Yaw(1); note(\"ran\"); } catch (e) { note(e); }"));
  EXPECT_EQ(notes, (std::vector<std::string>{"the object is not a class instance"}));
}

TEST_F(DrawableTest, TheSpawnsAddTheirSystemsAndBillboardsFaceTheCamera) {
  // The four textures are written first, so each spawned system finds its texture.
  for (const char* file : {"dust.png", "spark.png", "pickupbb.png", "particle.png"})
    writeDds((dir / "assets" / "texture" / file).string(), 1, 1, {0xFFFFFFFF});
  graphics->dust({1, 2, 3});
  Sparks* sparks = Graphics::spawnSparks({0, 1, 0}, {0, 0, 1});
  BillBoard* board = Graphics::spawnBillboard("pickupbb.png", {4, 5, 6});
  graphics->explosion({0, 0, 0});
  ASSERT_NE(sparks, nullptr);
  ASSERT_NE(board, nullptr);
  struct Row {
    const char* name;
    size_t count;
    const char* texture;
  } rows[] = {{"DUST", 1500, "./assets/texture/dust.png"},
              {"SPARKS", 250, "./assets/texture/spark.png"},
              {"BILLBOARD", 1, "./assets/texture/pickupbb.png"},
              {"EXPLOSION", 1000, "./assets/texture/particle.png"}};
  // The systems sit in active in spawn order, each with a fixed particle count. The billboard
  // pointer returned by the spawn call is the third entry.
  ASSERT_EQ(graphics->particleManager->active.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const ParticleSystem& system = *graphics->particleManager->active[i];
    EXPECT_EQ(system.name, rows[i].name);
    EXPECT_EQ(system.particles.size(), rows[i].count) << rows[i].name;
    ASSERT_TRUE(system.texture) << rows[i].name;
    EXPECT_EQ(system.texture->name, rows[i].texture);
  }
  EXPECT_EQ(graphics->particleManager->active[2].get(), board);
  // The particles read the camera's view, brought up to date when dirty.
  graphics->camera->setPosition({0, 0, 10});
  graphics->camera->setTarget({0, 0, 0});
  EXPECT_EQ(graphics->particleScene.view(), lookAt({0, 0, 10}, {0, 1, 0}, {0, 0, 0}));
  EXPECT_FALSE(graphics->camera->dirty);
}

TEST_F(DrawableTest, BodiesMoveAlongTheirModelsAxes) {
  writeMesh("m_1.bin", quad(0));
  writeArchetype("m", "  gfxModel\n  {\n    Text:modelfile = m_1.bin\n  }\n");
  writeArchetype("ghost", "  gfxModel\n  {\n    Text:modelfile = nowhere.bin\n  }\n");
  writeArchetype("plain", "  Transform\n  {\n  }\n");
  ASSERT_NE(Physics::modelAxes, nullptr) << "installed with the game's libraries";
  gfxModel& model = *make("m")->getComponent<gfxModel>();
  // YawTo by about π/2 from (0,0,-1) gives the direction (-1,0,0) and the right vector (0,0,-1).
  model.YawTo(1.5707964f);
  ModelAxes axes;
  ASSERT_TRUE(Physics::modelAxes(*model.owner, axes));
  EXPECT_TRUE(near(axes.direction, {-1, 0, 0}, 1e-6f));
  EXPECT_TRUE(near(axes.right, {0, 0, -1}, 1e-6f));
  // modelAxes returns false when the model has no mesh, and when the object has no model at all.
  EXPECT_FALSE(Physics::modelAxes(*make("ghost"), axes)) << "a meshless model has no axes";
  EXPECT_FALSE(Physics::modelAxes(*make("plain"), axes));
}

}  // namespace
