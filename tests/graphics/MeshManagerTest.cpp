// The mesh manager on a headless GL device: loading each kind of mesh file
// into device buffers, refusing missing and damaged files, copies that share
// their buffers, scrolling texture coordinates, merging the animations of a
// mesh list, and models handed to the mesh converter.
#include <array>
#include <chrono>
#include <thread>

#include "graphics/DX9VertexDeclarations.h"
#include "graphics/MeshFile.h"
#include "graphics/MeshTest.h"
#include "platform/process/Shell.h"

using namespace meshtest;

namespace {

// Bone 0 is the root and every further bone is its child. Animation a has two keys, at 0 and a +
// 1, so its length is a + 1.
Bytes skinnedFile(uint32_t bones, uint32_t animations) {
  Bytes b = quad(1);
  b.u32(bones);
  for (uint32_t i = 0; i < bones; ++i) b.bone(i == 0 ? -1 : 0, "b" + std::to_string(i));
  // With no bones the file ends at the bone count.
  if (bones == 0) return b;
  b.u32(animations);
  for (uint32_t a = 0; a < animations; ++a) b.animation("x", bones, 2, float(a + 1));
  return b;
}

// memcpy reads the 4 bytes at any offset as a float, with no alignment needed.
float floatAt(const std::vector<uint8_t>& bytes, size_t at) {
  float f;
  std::memcpy(&f, &bytes[at], 4);
  return f;
}

}  // namespace

TEST_F(MeshDeviceTest, EachVertexTypeLoadsIntoDeviceBuffers) {
  struct Case {
    uint32_t type, stride;
    IDirect3DVertexDeclaration9** declaration;
  };
  // The strides are 56 for type 0, 76 for skinned (56 plus four blend index bytes and four weight
  // floats), and 32 for type 2.
  const Case cases[] = {{0, 56, &VertexP3N3T2TB}, {1, 76, &VertexSkinned}, {2, 32, &VertexP3N3T2}};
  for (const Case& c : cases) {
    // A skinned file needs at least its bone count, so type 1 uses the boneless skinned file,
    // which gives no controller.
    Bytes file = c.type == 1 ? skinnedFile(0, 0) : quad(c.type);
    write("crate_" + std::to_string(c.type) + ".bin", file);
    Mesh* mesh = manager->loadMesh("crate_" + std::to_string(c.type) + ".bin", false);
    ASSERT_NE(mesh, nullptr) << c.type;
    // Each file crate_N.bin gives the mesh name crate, the part before the first _.
    EXPECT_EQ(mesh->name, "crate");
    const MeshBuffers& b = *mesh->buffers;
    EXPECT_EQ(b.vertexType, c.type);
    EXPECT_EQ(b.stride, c.stride);
    EXPECT_EQ(b.declaration, *c.declaration);
    EXPECT_EQ(b.vertexCount, 4u);
    EXPECT_EQ(b.indexCount, 6u);
    EXPECT_EQ(b.triangleCount, 2u);
    EXPECT_EQ(b.vertices.size(), 4u * c.stride);
    ASSERT_NE(b.vertexBuffer->object(), nullptr);
    ASSERT_NE(b.indexBuffer->object(), nullptr);
    EXPECT_EQ(b.vertexBuffer->length, 4u * c.stride);
    // Six 32-bit indices take 24 bytes.
    EXPECT_EQ(b.indexBuffer->length, 24u);
    EXPECT_EQ(b.indexBuffer->format, D3DFMT_INDEX32);
    EXPECT_FALSE(mesh->controller);  // a skinned file without bones has none
    EXPECT_EQ(manager->meshes.back(), mesh);
  }
  EXPECT_EQ(manager->meshes.size(), 3u);
  write("kept_out.bin", quad(2));
  // With true, the mesh stays out of the manager's list and the caller owns it, so the unique_ptr
  // deletes it.
  std::unique_ptr<Mesh> outside(manager->loadMesh("kept_out.bin", true));
  ASSERT_TRUE(outside);
  EXPECT_EQ(manager->meshes.size(), 3u);
}

TEST_F(MeshDeviceTest, MissingFilesAndDamagedOnesSayWhyOnce) {
  // Asked for again (by every model of an archetype), a missing file is
  // said once.
  testing::internal::CaptureStderr();
  EXPECT_EQ(manager->loadMesh("nothing_here.bin", false), nullptr);
  EXPECT_EQ(manager->loadMesh("nothing_here.bin", false), nullptr);
  // A mesh list that is missing gets the same kind of line, with its own path.
  EXPECT_EQ(manager->loadMeshList("nothing_here.txt"), nullptr);
  // A folder named like a mesh file is reported differently from a missing file.
  std::filesystem::create_directories(dir / "assets" / "mesh" / "folder_1.bin");
  EXPECT_EQ(manager->loadMesh("folder_1.bin", false), nullptr);
  // A list holding only whitespace names no file.
  write("empty.txt", Bytes{}.text(" \r\n\t"));
  EXPECT_EQ(manager->loadMeshList("empty.txt"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Mesh \"./assets/mesh/nothing_here.bin\" not loaded: it is missing\n"
            "Mesh \"./assets/mesh/nothing_here.txt\" not loaded: it is missing\n"
            "Mesh \"./assets/mesh/folder_1.bin\" not loaded: it is a folder, not a file\n"
            "Mesh \"./assets/mesh/empty.txt\" not loaded: the mesh list names no mesh file\n");

  // Cutting 3 bytes leaves the indices short. The reported byte 236 = 12 + 4 * 56 is where the
  // indices begin.
  Bytes cut = quad(0);
  cut.data.resize(cut.data.size() - 3);
  write("broken_1.bin", cut);
  testing::internal::CaptureStderr();
  EXPECT_EQ(manager->loadMesh("broken_1.bin", false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Mesh \"./assets/mesh/broken_1.bin\" not loaded: the file ends inside the indices (at byte 236)\n");
  // A mesh of nothing never reaches the device, which takes no empty buffer.
  write("empty_1.bin", Bytes{}.u32(0).u32(0).u32(0));
  // Type 0 with vertex, index and bone counts all 0.
  testing::internal::CaptureStderr();
  EXPECT_EQ(manager->loadMesh("empty_1.bin", false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mesh \"./assets/mesh/empty_1.bin\" not loaded: the mesh has no vertices\n");
  // None of the failed loads leaves a mesh in the manager's list.
  EXPECT_TRUE(manager->meshes.empty());
}

TEST_F(MeshDeviceTest, SkinnedMeshGetsAControllerPlayingItsLastAnimation) {
  // Two animations, of lengths 1 and 2, both named robot_walk after the file.
  write("robot_walk_1.bin", skinnedFile(3, 2));
  Mesh* mesh = manager->loadMesh("robot_walk_1.bin", false);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "robot");
  ASSERT_TRUE(mesh->controller);
  const AnimationController& c = *mesh->controller;
  EXPECT_EQ(c.skeleton->bones.size(), 3u);
  ASSERT_EQ(c.animations.size(), 2u);
  // The controller starts on the last animation, so its length is 2.
  EXPECT_EQ(c.current, c.animations[1]);
  EXPECT_EQ(c.current->name, "robot_walk");
  EXPECT_EQ(c.current->length, 2.0f);
  // There is one key index per bone, all at 0, and one matrix per bone.
  EXPECT_EQ(c.keyIndex, std::vector<uint32_t>(3, 0));
  EXPECT_EQ(c.boneMatrices.size(), 3u);
  EXPECT_FALSE(c.requested);
}

TEST_F(MeshDeviceTest, CopySharesBuffersAndOutlivesItsSource) {
  write("crate_1.bin", skinnedFile(2, 1));
  Mesh* source = manager->loadMesh("crate_1.bin", false);
  ASSERT_NE(source, nullptr);
  source->position = {1, 2, 3};
  source->scale = {2, 2, 2};
  source->diffuse[1] = 0.5f;
  source->scrollSpeed = 0.25f;
  source->transparent = true;
  // The texture is only compared by identity between source and copy, so whatever loadTexture
  // returns for a missing file will do.
  source->diffuseMap = dx->resourceCache->loadTexture("missing.dds");
  source->controller->time = 0.75f;

  // The copy shares the buffers and the skeleton but gets its own controller. It carries over the
  // position, scale, material, scroll speed and animation time, and its name gains _copy.
  std::unique_ptr<Mesh> copy(manager->copyMesh(*source));
  EXPECT_EQ(copy->name, "crate_copy");
  EXPECT_EQ(copy->buffers.get(), source->buffers.get());
  EXPECT_EQ(copy->buffers.useCount(), 2);
  EXPECT_EQ(copy->position, (Vec3{1, 2, 3}));
  EXPECT_EQ(copy->scale, (Vec3{2, 2, 2}));
  EXPECT_EQ(copy->diffuse[1], 0.5f);
  EXPECT_EQ(copy->scrollSpeed, 0.25f);
  EXPECT_TRUE(copy->transparent);
  EXPECT_EQ(copy->diffuseMap, source->diffuseMap);
  ASSERT_TRUE(copy->controller);
  EXPECT_NE(copy->controller.get(), source->controller.get());
  EXPECT_EQ(copy->controller->skeleton.get(), source->controller->skeleton.get());
  EXPECT_EQ(copy->controller->time, 0.75f);
  // copyMesh does not add the copy to the manager's list.
  EXPECT_EQ(manager->meshes.size(), 1u);

  // This reference is held past both meshes: it stays valid while the device object inside it is
  // released.
  VertexBufferRef vertexBuffer = source->buffers->vertexBuffer;
  manager->destroyMesh(source);
  EXPECT_TRUE(manager->meshes.empty());
  // Destroying the source leaves the shared buffers alive for the copy.
  EXPECT_NE(vertexBuffer->object(), nullptr);
  EXPECT_EQ(copy->buffers.useCount(), 1);
  // The last reference releases the device buffers and empties their slots.
  copy.reset();
  EXPECT_EQ(vertexBuffer->object(), nullptr);
}

TEST_F(MeshDeviceTest, ScrollingMovesOnlyTheVCoordinate) {
  // A frameTime of 0.5 times a scrollSpeed of 0.25 moves v by 0.125.
  scene.frameTime = 0.5f;
  for (uint32_t type : {0u, 1u, 2u}) {
    write("belt_" + std::to_string(type) + ".bin", type == 1 ? skinnedFile(0, 0) : quad(type));
    Mesh* mesh = manager->loadMesh("belt_" + std::to_string(type) + ".bin", false);
    ASSERT_NE(mesh, nullptr);
    mesh->scrollSpeed = 0.25f;
    const std::vector<uint8_t> before = mesh->buffers->vertices;
    manager->scrollMeshUV(*mesh);
    const std::vector<uint8_t>& after = mesh->buffers->vertices;
    const uint32_t stride = mesh->buffers->stride;
    for (size_t v = 0; v < 4; ++v)
      for (size_t at = v * stride; at < (v + 1) * stride; at += 4) {
        // Byte 28 of each vertex is v, the eighth float, for every type. Every other 4-byte word,
        // blend indices included, must come back unchanged.
        const float expected = floatAt(before, at) + (at - v * stride == 28 ? 0.125f : 0.0f);
        EXPECT_EQ(floatAt(after, at), expected) << "type " << type << " vertex " << v << " byte " << at - v * stride;
      }
  }
}

TEST_F(MeshDeviceTest, MeshListTakesTheLastAnimationOfEachFurtherFile) {
  // hero_idle has two animations (lengths 1, 2), hero_run has three (the last of length 3), and
  // hero_jump has one (length 1).
  write("hero_idle_1.bin", skinnedFile(2, 2));
  write("hero_run_1.bin", skinnedFile(2, 3));
  write("hero_jump_1.bin", skinnedFile(2, 1));
  write("crate_1.bin", quad(0));
  Bytes list;
  // File names are split at spaces, tabs and line ends, CR included.
  list.text("hero_idle_1.bin\r\n\thero_run_1.bin   crate_1.bin\nmissing_1.bin hero_jump_1.bin\n");
  write("hero.txt", list);
  testing::internal::CaptureStderr();
  Mesh* mesh = manager->loadMeshList("hero.txt");
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(mesh->controller);
  std::vector<std::string> names;
  std::vector<float> lengths;
  for (auto& a : mesh->controller->animations) {
    names.push_back(a->name);
    lengths.push_back(a->length);
  }
  // The files that have nothing to give are skipped, each with a line.
  EXPECT_EQ(names, (std::vector<std::string>{"hero_idle", "hero_idle", "hero_run", "hero_jump"}));
  EXPECT_EQ(lengths, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_NE(printed.find("\"./assets/mesh/crate_1.bin\" not loaded: it has no animation"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"./assets/mesh/missing_1.bin\" not loaded: it is missing"), std::string::npos) << printed;
  // Only the merged mesh is registered; the listed files leave no meshes of their own.
  EXPECT_EQ(manager->meshes.size(), 1u);
  EXPECT_EQ(manager->mergeAnimations({}), nullptr);
}

TEST(MeshConverter, ConvertsItsCubeIntoAStaticMeshFile) {
  // The process id keeps runs in parallel from writing to one output file.
  const auto out = std::filesystem::temp_directory_path() / ("ostrel_cube_" + std::to_string(getpid()) + ".bin");
  const std::string command = std::string("'") + FBXCONVERTER_PATH + "' '" + OSTREL_ROOT_DIR +
                              "/tools/fbxconverter/cube.obj' '" + out.string() + "'";
  // The command goes through a shell, so each path is wrapped in single quotes.
  ASSERT_EQ(Thornwick::process::runShellCommand(command), 0);
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The output is read whole and removed before any check can fail and skip the removal.
  std::filesystem::remove(out);
  MeshFileData data;
  ASSERT_EQ(parseMeshFile(bytes, "cube", data), "");
  EXPECT_EQ(data.vertexType, 0u);
  EXPECT_EQ(data.indexCount, 36u);  // six faces of two triangles
  EXPECT_EQ(data.vertexCount, 24u);  // four corners a face, each with its own normal
  for (uint32_t v = 0; v < data.vertexCount; ++v) {
    const size_t at = v * 56;
    // Every corner of the cube has each coordinate at plus or minus 0.5.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::abs(floatAt(data.vertices, at + 4 * k)), 0.5f);
    // The normal points out through the face the vertex lies on.
    float dot = 0;
    // The normal is a unit axis, and the vertex's coordinate on that axis is 0.5 with the same
    // sign, so position dot normal is 0.5.
    for (int k = 0; k < 3; ++k) dot += floatAt(data.vertices, at + 4 * k) * floatAt(data.vertices, at + 12 + 4 * k);
    EXPECT_FLOAT_EQ(dot, 0.5f);
    // Tangent along +u on every face: unit length.
    float t = 0;
    // The tangent is the three floats starting at byte 32.
    for (int k = 0; k < 3; ++k) t += floatAt(data.vertices, at + 32 + 4 * k) * floatAt(data.vertices, at + 32 + 4 * k);
    EXPECT_NEAR(t, 1.0f, 1e-4f);
  }
  // Front (+z) face: the texture's top (v = 0) at the top corners.
  int frontTop = 0;
  for (uint32_t v = 0; v < data.vertexCount; ++v) {
    const size_t at = v * 56;
    // A normal z (byte 20) of 1 picks the +z face, and a y (byte 4) of 0.5 picks its two top
    // corners; v at byte 28 must be 0 there.
    if (floatAt(data.vertices, at + 20) == 1.0f && floatAt(data.vertices, at + 4) == 0.5f) {
      EXPECT_EQ(floatAt(data.vertices, at + 28), 0.0f);
      ++frontTop;
    }
  }
  EXPECT_EQ(frontTop, 2);
}

TEST(MeshConverter, RefusesWhatItCannotRead) {
  // A model the converter cannot read gives exit status 1 and writes no output file.
  const std::string command = std::string("'") + FBXCONVERTER_PATH + "' /nonexistent/model.obj /tmp/never.bin 2>/dev/null";
  EXPECT_EQ(Thornwick::process::runShellCommand(command), 1);
  EXPECT_FALSE(std::filesystem::exists("/tmp/never.bin"));
}

// A model name is one argument of the converter: whatever it holds, no
// shell reads it. The converter's file is read at once (none yet, so no
// mesh) and, once it is written, the next load finds the cube.
TEST_F(MeshDeviceTest, ModelNamesGoToTheConverterUntouched) {
  manager->converterPath = FBXCONVERTER_PATH;
  // The name holds command substitution, a quote, a command separator and a comment sign. Had a
  // shell read it, the pwned and pwned2 files checked below would exist.
  const std::string model = "x$(touch pwned)'; touch pwned2 #_1.obj";
  std::filesystem::copy_file(std::string(OSTREL_ROOT_DIR) + "/tools/fbxconverter/cube.obj", dir / "assets/mesh" / model);
  // The converted file is named after the model without its first character and with .bin, just as
  // xwall_1.obj becomes wall_1.bin below.
  const auto converted = dir / "assets/mesh" / "$(touch pwned)'; touch pwned2 #_1.bin";
  // Read at once: usually nothing is there yet; a converter faster than
  // this thread has written the whole cube.
  if (Mesh* early = manager->loadMesh(model, false)) EXPECT_EQ(early->buffers->triangleCount, 12u);
  // The converter runs on its own; its output appears whole, by a rename.
  for (int i = 0; i < 600 && !std::filesystem::exists(converted); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // After waiting up to 600 times 50 ms, which is 30 s, the renamed output must be there.
  ASSERT_TRUE(std::filesystem::exists(converted));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
  // The same .obj name now loads the converted file.
  Mesh* mesh = manager->loadMesh(model, false);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->buffers->triangleCount, 12u);
  // The mesh name keeps the leading x and ends at the first _.
  EXPECT_EQ(mesh->name, "x$(touch pwned)'; touch pwned2 #");
}

TEST_F(MeshDeviceTest, AConverterThatCannotStartIsReported) {
  // A converter path inside the test folder that does not exist.
  manager->converterPath = (dir / "no_such_converter").string();
  Bytes model;
  model.text("v 0 0 0\n");
  // Its converted file would be wall_1.bin, which the second printed line reports as missing.
  write("xwall_1.obj", model);
  testing::internal::CaptureStderr();
  EXPECT_EQ(manager->loadMesh("xwall_1.obj", false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The mesh converter '" + manager->converterPath +
                "' could not be started for './assets/mesh/xwall_1.obj'\n"
                "Mesh \"./assets/mesh/wall_1.bin\" not loaded: it is missing\n");
  // A model that is not there starts nothing, and is said.
  testing::internal::CaptureStderr();
  EXPECT_EQ(manager->loadMesh("xgone_1.obj", false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mesh \"./assets/mesh/xgone_1.obj\" not loaded: it is missing\n");
}

// The lights as the mesh shaders take them: lights that shine alike count
// once with their colours (times alpha) summed, directional lights first,
// each as the unit vector toward it; nothing past the light count.
TEST(MergedLights, LightsThatShineAlikeCountOnce) {
  // One slot of the scene's parallel light arrays.
  struct Light {
    int type;
    Vec3 position, direction;
    float colour[4];
  };
  struct Case {
    const char* what;
    std::vector<Light> lights;
    int count;  // of the lights above, the scene's light count
    std::vector<std::array<float, 4>> lights4, colours;  // merged, in order
    int directional;
  };
  // Red at alpha 1 plus blue at alpha 0.5, both at (1, 2, 3), merge to (1, 0, 0.5). The directions
  // (0, -2, 0) and (0, -1, 0) both become (0, 1, 0) and merge to (0.5, 0.5, 0), while (3, 0, 0)
  // becomes (-1, 0, 0). Eight times (0.125, 0.25) sums to (1, 2). Point entries carry w = 1,
  // directional ones w = 0, and merged colours have alpha 0. The directional light without a
  // direction still holds the first slot, as a zero vector with its green colour.
  const Case cases[] = {
      {"two point lights at one place, one elsewhere",
       {{0, {1, 2, 3}, {}, {1, 0, 0, 1}}, {0, {4, 5, 6}, {}, {0, 1, 0, 1}}, {0, {1, 2, 3}, {}, {0, 0, 1, 0.5f}}},
       3,
       {{1, 2, 3, 1}, {4, 5, 6, 1}},
       {{1, 0, 0.5f, 0}, {0, 1, 0, 0}},
       0},
      {"directional lights first, toward the light, one length or another",
       {{0, {}, {}, {1, 1, 1, 1}}, {2, {}, {0, -2, 0}, {0.5f, 0, 0, 1}}, {2, {}, {0, -1, 0}, {0, 0.5f, 0, 1}},
        {2, {}, {3, 0, 0}, {0, 0, 1, 1}}},
       4,
       {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}},
       {{0.5f, 0.5f, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}},
       2},
      {"a type other than 2 is a point light; a directional one without a direction lights nothing",
       {{7, {1, 0, 0}, {}, {1, 0, 0, 1}}, {2, {}, {0, 0, 0}, {0, 1, 0, 1}}},
       2,
       {{0, 0, 0, 0}, {1, 0, 0, 1}},
       {{0, 1, 0, 0}, {1, 0, 0, 0}},
       1},
      {"lights past the count are not there", {{0, {1, 0, 0}, {}, {1, 0, 0, 1}}, {0, {2, 0, 0}, {}, {0, 1, 0, 1}}},
       1, {{1, 0, 0, 1}}, {{1, 0, 0, 0}}, 0},
      {"eight alike are one", std::vector<Light>(8, {0, {0, 0, 0}, {}, {0.125f, 0.25f, 0, 1}}), 8,
       {{0, 0, 0, 1}}, {{1, 2, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    MeshScene scene;
    // Only the first c.lights.size() slots are filled; the rest keep their defaults.
    for (size_t i = 0; i < c.lights.size(); ++i) {
      scene.lightTypes[i] = c.lights[i].type;
      scene.lightPositions[i] = c.lights[i].position;
      scene.lightDirections[i] = c.lights[i].direction;
      std::copy(c.lights[i].colour, c.lights[i].colour + 4, scene.lightColours[i]);
    }
    // The count can be below the number of filled slots, and slots past it are ignored.
    scene.lightCount = c.count;
    const MergedLights merged = mergeLights(scene);
    ASSERT_EQ(merged.count, (int)c.lights4.size()) << c.what;
    EXPECT_EQ(merged.directional, c.directional) << c.what;
    for (int m = 0; m < merged.count; ++m)
      for (int k = 0; k < 4; ++k) {
        // EXPECT_FLOAT_EQ allows the rounding that normalising and summing bring.
        EXPECT_FLOAT_EQ(merged.lights[m][k], c.lights4[m][k]) << c.what << ", light " << m << "[" << k << "]";
        EXPECT_FLOAT_EQ(merged.colours[m][k], c.colours[m][k]) << c.what << ", colour " << m << "[" << k << "]";
      }
  }
}
