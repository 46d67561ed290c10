/*
 * Loads mesh files into Mesh objects with device buffers, and draws them with the DX9 shaders.
 * loadMesh converts a non-.bin model, parses the .bin through MeshFile, fills managed vertex and
 * index buffers and attaches an animation controller; mergeAnimations builds one mesh carrying the
 * animations of several files. Meshes in the manager's list die with it, while meshes loaded out
 * of the list or copied belong to the caller. drawMesh combines each mesh's transform, its
 * controller's boneMatrices and the shared MeshScene, and sets its render states, constants and
 * textures on every call, because device state persists between draws.
 */
#include "graphics/MeshManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "core/FilePath.h"
#include "graphics/DX9Device.h"
#include "graphics/DX9Shader.h"
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/MeshFile.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"
#include "platform/process/Spawn.h"

namespace Thornwick {

namespace {

const std::string kMeshFolder = "./assets/mesh/";

// Once per file and fault: a mesh that many models use is said once.
void report(const std::string& path, const std::string& fault) {
  os::debugOutputOnce("Mesh " + os::quoted(path) + " not loaded: " + fault + "\n");
}

IDirect3DVertexDeclaration9* declarationFor(uint32_t type) {
  switch (type) {
    case VertexTypeStatic: return VertexP3N3T2TB;
    case VertexTypeSkinned: return VertexSkinned;
    default: return VertexP3N3T2;
  }
}

Matrix4 transposed(const Matrix4& m) {
  Matrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out(c, r) = m(r, c);
  return out;
}

// World = T x R x S for column vectors; R's columns are right, up and
// -direction.
Matrix4 worldMatrix(const Mesh& mesh) {
  // Right (1,0,0), up (0,1,0), direction (0,0,-1), scale 1 and position (10,0,0) give the identity
  // rotation with (10,0,0) in column 3.
  const Vec3 columns[3] = {mesh.right, mesh.up, {-mesh.direction.x, -mesh.direction.y, -mesh.direction.z}};
  const float scale[3] = {mesh.scale.x, mesh.scale.y, mesh.scale.z};
  Matrix4 world = Matrix4::identity();
  for (int c = 0; c < 3; ++c) {
    world(0, c) = columns[c].x * scale[c];
    world(1, c) = columns[c].y * scale[c];
    world(2, c) = columns[c].z * scale[c];
  }
  world(0, 3) = mesh.position.x;
  world(1, 3) = mesh.position.y;
  world(2, 3) = mesh.position.z;
  return world;
}

template <class Shader>
Shader* shaderFrom(DX9ResourceCache* cache, const std::string& name) {
  // A null cache, a missing name or a shader of another class yields null, and drawMesh then binds
  // no shader of that kind.
  return cache ? dynamic_cast<Shader*>(cache->getShader(name)) : nullptr;
}

}  // namespace

namespace {
uint64_t lastManagerSerial = 0;
// The bones' rows (three registers each from c12) end where the lights begin.
static_assert(12 + 3 * kMaxMeshBones <= kSkinnedVertexLightRegister);
}  // namespace

// Duplicates share one slot, whose colour is the sum of their colours, each scaled by its alpha.
// The brightest point light is then moved first among the point lights and named pixelLight.
MergedLights mergeLights(const MeshScene& scene) {
  MergedLights out;
  // Only the first kLights scene lights are used, whatever lightCount says beyond that.
  const int n = std::min(scene.lightCount, MeshScene::kLights);
  // Directional lights, then point lights: the shaders loop over each kind.
  for (bool directional : {true, false}) {
    for (int i = 0; i < n; ++i) {
      // Type 2 counts as directional; every other type counts as a point light.
      if ((scene.lightTypes[i] == 2) != directional) continue;
      float at[4] = {scene.lightPositions[i].x, scene.lightPositions[i].y, scene.lightPositions[i].z, 1.0f};
      if (directional) {
        const Vec3& d = scene.lightDirections[i];
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Toward the light, against its direction; one without a direction
        // lights nothing.
        const float k = length > 0 ? -1.0f / length : 0.0f;
        // Direction (0,0,-2) has length 2, so k is -0.5 and the slot becomes (0,0,1,0). A zero
        // direction gives (0,0,0,0), so all such lights merge.
        at[0] = d.x * k, at[1] = d.y * k, at[2] = d.z * k, at[3] = 0.0f;
      }
      // During the directional pass count equals directional, so that search stays among the
      // directional lights. Point lights search only after them and carry w 1, so they match only
      // each other.
      int m = directional ? 0 : out.directional;
      while (m < out.count && !std::equal(at, at + 4, out.lights[m])) ++m;
      if (m == out.count) {
        std::copy(at, at + 4, out.lights[m]);
        ++out.count;
        if (directional) ++out.directional;
      }
      const float* c = scene.lightColours[i];
      // Two point lights at one position coloured (1,0,0,0.5) and (0,1,0,1) end in one slot of
      // colour (0.5,1,0).
      for (int k = 0; k < 3; ++k) out.colours[m][k] += c[k] * c[3];
    }
  }
  if (out.count > out.directional) {
    auto brightness = [&](int m) { return out.colours[m][0] + out.colours[m][1] + out.colours[m][2]; };
    // Brightness is r+g+b; on a tie the earlier light stays brightest.
    int brightest = out.directional;
    for (int m = out.directional + 1; m < out.count; ++m)
      if (brightness(m) > brightness(brightest)) brightest = m;
    // To the front of the point lights, the rest keeping their order.
    for (int m = brightest; m > out.directional; --m) {
      // With one directional light and point lights at 1, 2 and 3, where 3 is brightest, the point
      // order becomes 3, 1, 2.
      std::swap(out.lights[m], out.lights[m - 1]);
      std::swap(out.colours[m], out.colours[m - 1]);
    }
    out.pixelLight = out.directional;
  }
  return out;
}

std::string MeshManager::converterBeside(const std::string& programFolder) {
  return programFolder + "/tools/fbxconverter/fbxconverter";
}

MeshManager::MeshManager(DX9Device* device, const MeshScene* scene)
    : device(device),
      serial(++lastManagerSerial),
      converterPath(converterBeside(process::runningProgramFolder())),
      scene(scene) {
  DX9ResourceCache* cache = device ? device->resourceCache : nullptr;
  skinnedPixelShader = shaderFrom<DX9PixelShader>(cache, "dx9skinnedmesh.ps");
  skinnedVertexShader = shaderFrom<DX9VertexShader>(cache, "dx9skinnedmesh.vs");
  staticPixelShader = shaderFrom<DX9PixelShader>(cache, "dx9skinnedmesh.ps");
  staticVertexShader = shaderFrom<DX9VertexShader>(cache, "dx9staticmesh.vs");
  simplePixelShader = shaderFrom<DX9PixelShader>(cache, "dx9simplemesh.ps");
  simpleVertexShader = shaderFrom<DX9VertexShader>(cache, "dx9simplemesh.vs");
}

// Only listed meshes are deleted here.
MeshManager::~MeshManager() {
  for (Mesh* mesh : meshes) delete mesh;
}

Mesh* MeshManager::loadMesh(const std::string& name, bool keepOutOfList) {
  const std::string path = kMeshFolder + name;
  const MeshNames names = meshNamesFromFile(path);

  const FilePath filePath(path);
  std::string binPath = path;
  // The names above come from the path as given, so a converted model's animation is named after
  // the model's file. The .bin is read next whether or not the converter could be started.
  if (filePath.getExtension() != "bin") {
    // The model itself only goes to the converter, which reads it.
    if (!os::fileExists(path)) {
      report(path, std::string(os::kFileIsMissing));
      return nullptr;
    }
    const std::string namePart = filePath.getName();
    if (namePart.empty()) return nullptr;
    binPath = kMeshFolder + namePart.substr(1) + ".bin";
    // The model goes to the converter as one argument, never through a
    // shell, so nothing in its name can become a command.
    if (!process::startProgram(os::nativePath(converterPath), {os::nativePath(path), os::nativePath(binPath)}))
      os::debugOutput("The mesh converter '" + converterPath + "' could not be started for '" + path + "'\n");
  }

  std::vector<uint8_t> bytes;
  if (std::string why = os::readWholeFile(binPath, bytes, os::limits::kMesh); !why.empty()) {
    report(binPath, why);
    return nullptr;
  }
  MeshFileData data;
  if (std::string fault = parseMeshFile(bytes, names.animation, data); !fault.empty()) {
    report(binPath, fault);
    return nullptr;
  }

  // Owned here until it is handed out, so that a device that refuses the
  // buffers (an exception) leaves nothing behind.
  auto mesh = std::make_unique<Mesh>();
  mesh->name = names.mesh;
  auto* buffers = new MeshBuffers;
  mesh->buffers.reset(buffers);
  buffers->vertexType = data.vertexType;
  buffers->vertexCount = data.vertexCount;
  buffers->indexCount = data.indexCount;
  buffers->triangleCount = data.indexCount / 3;
  buffers->stride = vertexStride(data.vertexType);
  buffers->declaration = declarationFor(data.vertexType);
  buffers->vertices = std::move(data.vertices);
  buffers->indices = std::move(data.indices);
  // If this throws, the unique_ptr frees the mesh and its buffers.
  createMeshBuffers(*buffers);

  // Null for a file without bones; it moves data's animations into the controller.
  mesh->controller = makeAnimationController(data);

  if (!keepOutOfList) meshes.push_back(mesh.get());
  return mesh.release();
}

// 100 skinned vertices of 76 bytes make 7,600 vertex bytes, and 300 indices make 1,200 bytes of
// 32-bit indices. The CPU copies stay in buffers, where scrollMeshUV edits them and uploads them
// again. If a lock fails, that buffer is left unfilled.
void MeshManager::createMeshBuffers(MeshBuffers& buffers) {
  DX9ResourceCache* cache = device->resourceCache;
  const uint32_t vertexBytes = buffers.vertexCount * buffers.stride;
  const uint32_t indexBytes = buffers.indexCount * 4;
  buffers.vertexBuffer = cache->createVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  buffers.indexBuffer = cache->createIndexBuffer(indexBytes, D3DFMT_INDEX32);
  void* target = nullptr;
  if (vertexBytes && SUCCEEDED(buffers.vertexBuffer->object()->Lock(0, 0, &target, 0))) {
    std::memcpy(target, buffers.vertices.data(), vertexBytes);
    buffers.vertexBuffer->object()->Unlock();
  }
  if (indexBytes && SUCCEEDED(buffers.indexBuffer->object()->Lock(0, 0, &target, 0))) {
    std::memcpy(target, buffers.indices.data(), indexBytes);
    buffers.indexBuffer->object()->Unlock();
  }
}

Mesh* MeshManager::loadMeshList(const std::string& name) {
  const std::string path = kMeshFolder + name;
  std::string text;
  if (std::string why = os::readWholeFile(path, text, os::limits::kTextData); !why.empty()) {
    report(path, why);
    return nullptr;
  }
  std::istringstream in(text);
  std::vector<std::string> words;
  // Whitespace-separated file names; the first is the base mesh.
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) {
    report(path, "the mesh list names no mesh file");
    return nullptr;
  }
  return mergeAnimations(words);
}

// The first file supplies the mesh and skeleton; each later file adds its current animation, its
// last one. That animation is held through SharedPtr, so it survives deleting the out-of-list
// extra. With "knight_idle_01.bin knight_walk_01.bin", the mesh holds knight_idle and knight_walk
// and keeps playing knight_idle.
Mesh* MeshManager::mergeAnimations(const std::vector<std::string>& fileNames) {
  if (fileNames.empty()) return nullptr;
  Mesh* result = loadMesh(fileNames[0], false);
  if (!result) return nullptr;
  for (size_t i = 1; i < fileNames.size(); ++i) {
    // If the base has no bones, merging stops, yet the base mesh is still returned.
    if (!result->controller) {
      report(kMeshFolder + fileNames[0], "a mesh list must start with a skinned mesh with bones");
      break;
    }
    Mesh* extra = loadMesh(fileNames[i], true);
    if (!extra) continue;  // it has said why
    if (!extra->controller) {
      report(kMeshFolder + fileNames[i], "it has no animation to merge into " + fileNames[0]);
    } else if (extra->controller->current->tracks.size() != result->controller->skeleton->bones.size()) {
      report(kMeshFolder + fileNames[i], "its animation does not fit the bones of " + fileNames[0]);
    } else {
      result->controller->animations.push_back(extra->controller->current);
    }
    delete extra;
  }
  return result;
}

// The copy shares buffers with the source, and its controller shares the skeleton and animations.
// It is not added to the list, so the caller deletes it, for example through destroyMesh.
Mesh* MeshManager::copyMesh(const Mesh& source) {
  auto* copy = new Mesh;
  if (source.controller) copy->controller = std::make_unique<AnimationController>(*source.controller);
  copy->name = source.name + "_copy";
  copy->buffers = source.buffers;
  copy->position = source.position;
  copy->trans = source.trans;
  copy->scale = source.scale;
  std::memcpy(copy->rotation, source.rotation, sizeof copy->rotation);
  copy->direction = source.direction;
  copy->up = source.up;
  copy->right = source.right;
  copy->transparent = source.transparent;
  std::memcpy(copy->diffuse, source.diffuse, sizeof copy->diffuse);
  copy->shaderParamA = source.shaderParamA;
  copy->shaderParamB = source.shaderParamB;
  copy->scrollSpeed = source.scrollSpeed;
  copy->diffuseMap = source.diffuseMap;
  copy->normalMap = source.normalMap;
  copy->emissiveMap = source.emissiveMap;
  copy->specularMap = source.specularMap;
  copy->alphaMap = source.alphaMap;
  return copy;
}

void MeshManager::destroyMesh(Mesh* mesh) {
  // This removes every occurrence of the pointer; for an unlisted mesh it only deletes.
  std::erase(meshes, mesh);
  delete mesh;
}

// Adds frameTime × scrollSpeed to the float at byte 28 of each vertex record in the CPU copy, then
// uploads the whole array. With stride 32, it edits bytes 28, 60, 92 and so on. The buffers are
// shared with copies, so every copy scrolls too.
void MeshManager::scrollMeshUV(Mesh& mesh) {
  MeshBuffers* buffers = mesh.buffers.get();
  if (!buffers || buffers->vertices.empty()) return;
  const float step = scene->frameTime * mesh.scrollSpeed;
  for (size_t at = 28; at + 4 <= buffers->vertices.size(); at += buffers->stride) {
    float v;
    std::memcpy(&v, &buffers->vertices[at], 4);
    v += step;
    std::memcpy(&buffers->vertices[at], &v, 4);
  }
  void* target = nullptr;
  if (buffers->vertexBuffer && buffers->vertexBuffer->object() &&
      SUCCEEDED(buffers->vertexBuffer->object()->Lock(0, 0, &target, 0))) {
    std::memcpy(target, buffers->vertices.data(), (size_t)buffers->vertexCount * buffers->stride);
    buffers->vertexBuffer->object()->Unlock();
  }
}

void MeshManager::drawMesh(Mesh& mesh, const Matrix4& viewT, const Matrix4& viewProjectionT) {
  MeshBuffers* buffers = mesh.buffers.get();
  if (!buffers || !buffers->vertexBuffer || !buffers->indexBuffer) return;
  IDirect3DDevice9* d3d = device->device;
  const Matrix4 world = worldMatrix(mesh);

  if (mesh.controller) {
    Skeleton& skeleton = *mesh.controller->skeleton;
    // Row 3 of the bone matrix, taken through world: with row 3 (1,2,3) and the mesh at (10,0,0)
    // with identity axes, worldPosition is (11,2,3). The skeleton is shared by copies, so the last
    // copy drawn leaves its values.
    for (Bone& bone : skeleton.bones) {
      const Matrix4& m = mesh.controller->boneMatrices[bone.ordinal];
      const float t[4] = {m(3, 0), m(3, 1), m(3, 2), 1.0f};
      float out[3];
      for (int r = 0; r < 3; ++r) out[r] = world(r, 0) * t[0] + world(r, 1) * t[1] + world(r, 2) * t[2] + world(r, 3);
      bone.worldPosition = {out[0], out[1], out[2]};
    }
  }

  switch (buffers->vertexType) {
    case VertexTypeStatic:
      currentPixelShader = staticPixelShader;
      currentVertexShader = staticVertexShader;
      break;
    case VertexTypeSkinned:
      currentPixelShader = skinnedPixelShader;
      currentVertexShader = skinnedVertexShader;
      break;
    default:
      currentPixelShader = simplePixelShader;
      currentVertexShader = simpleVertexShader;
      break;
  }

  for (DWORD s = 0; s < 4; ++s) {
    d3d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
  // Both branches set their states because the device keeps them across draws. Transparent draws
  // blend by source alpha, drop pixels of alpha 0 through the alpha test, and cull nothing; opaque
  // draws cull clockwise.
  if (mesh.transparent) {
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d3d->SetRenderState(D3DRS_ALPHAREF, 1);
    d3d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d3d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  } else {
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d3d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d3d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  }
  d3d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d3d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d3d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

  d3d->SetVertexShader(currentVertexShader ? currentVertexShader->shader : nullptr);
  d3d->SetPixelShader(currentPixelShader ? currentPixelShader->shader : nullptr);
  // View goes to c4-c7 and view-projection to c8-c11; world follows at c0-c3 just before the draw.
  d3d->SetVertexShaderConstantF(4, viewT.m, 4);
  d3d->SetVertexShaderConstantF(8, viewProjectionT.m, 4);

  // Each bone's offset matrix times its animated matrix is transposed, and the first three rows go
  // to c12+3i. Bone 2, for example, goes to c18-c20. The fourth row of the transpose is not sent.
  if (mesh.controller && buffers->vertexType == VertexTypeSkinned) {
    const Skeleton& skeleton = *mesh.controller->skeleton;
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
      Matrix4 p;
      matrix4Multiply(p, skeleton.bones[i].offsetMatrix, mesh.controller->boneMatrices[i]);
      const Matrix4 rows = transposed(p);
      d3d->SetVertexShaderConstantF(12 + 3 * (UINT)i, rows.m, 3);
    }
  } else if (buffers->vertexType == VertexTypeSkinned) {
    // A skinned file without bones: its vertices (all on bone 0, as the
    // reader makes sure) stay where the file put them.
    const Matrix4 identity = Matrix4::identity();
    d3d->SetVertexShaderConstantF(12, identity.m, 3);
  }

  const float reflectance[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  d3d->SetPixelShaderConstantF(0, scene->ambient, 1);
  d3d->SetPixelShaderConstantF(1, reflectance, 1);
  d3d->SetPixelShaderConstantF(2, mesh.diffuse, 1);
  float positions[MeshScene::kLights][4], directions[MeshScene::kLights][4];
  int types[MeshScene::kLights][4] = {};
  // Every raw scene slot up to kLights is sent; lightCount, at i8, tells the shaders how many are
  // in use.
  for (int l = 0; l < MeshScene::kLights; ++l) {
    const Vec3& p = scene->lightPositions[l];
    const Vec3& d = scene->lightDirections[l];
    positions[l][0] = p.x, positions[l][1] = p.y, positions[l][2] = p.z, positions[l][3] = 1.0f;
    directions[l][0] = d.x, directions[l][1] = d.y, directions[l][2] = d.z, directions[l][3] = 0.0f;
    types[l][0] = scene->lightTypes[l];
  }
  d3d->SetPixelShaderConstantF(3, &positions[0][0], MeshScene::kLights);
  d3d->SetPixelShaderConstantF(11, &directions[0][0], MeshScene::kLights);
  d3d->SetPixelShaderConstantF(19, &scene->lightColours[0][0], MeshScene::kLights);
  const float paramA[4] = {mesh.shaderParamA, 0, 0, 0};
  const float paramB[4] = {mesh.shaderParamB, 0, 0, 0};
  d3d->SetPixelShaderConstantF(27, paramA, 1);
  d3d->SetPixelShaderConstantF(28, paramB, 1);
  const int count[4] = {scene->lightCount, 0, 0, 0};
  d3d->SetPixelShaderConstantI(0, &types[0][0], MeshScene::kLights);
  d3d->SetPixelShaderConstantI(8, count, 1);
  // The same lights merged, which is what the shaders read: the vertex
  // shaders light at the vertices from c12-c27 (skinned: c256-c271; an empty slot toward +z,
  // of no colour), the pixel shaders finish one point light from c45 and
  // take all of them per pixel, where they do, from c29-c44 and i9.
  const MergedLights merged = mergeLights(*scene);
  d3d->SetPixelShaderConstantF(29, &merged.lights[0][0], MeshScene::kLights);
  d3d->SetPixelShaderConstantF(37, &merged.colours[0][0], MeshScene::kLights);
  const int mergedCounts[4] = {merged.directional, merged.count, 0, 0};
  d3d->SetPixelShaderConstantI(9, mergedCounts, 1);
  // The first kLights rows hold the merged lights, with empty slots (0,0,1,0); the next kLights
  // rows hold their colours.
  float vertexLights[2 * MeshScene::kLights][4] = {};
  for (int l = 0; l < MeshScene::kLights; ++l) {
    if (l < merged.count) std::copy(merged.lights[l], merged.lights[l] + 4, vertexLights[l]);
    else vertexLights[l][2] = 1.0f;
    std::copy(merged.colours[l], merged.colours[l] + 4, vertexLights[MeshScene::kLights + l]);
  }
  float pixelLight[4] = {};
  // The pixel light's row is marked with w 2, replacing a point light's 1, and its rgb goes to
  // kPixelLightRegister. Without one, zeros are sent.
  if (merged.pixelLight >= 0) {
    vertexLights[merged.pixelLight][3] = 2.0f;
    std::copy(merged.colours[merged.pixelLight], merged.colours[merged.pixelLight] + 3, pixelLight);
  }
  // The counts ride in the colours' w: the first colour's w the directional lights, the second's all.
  vertexLights[MeshScene::kLights][3] = static_cast<float>(merged.directional);
  vertexLights[MeshScene::kLights + 1][3] = static_cast<float>(merged.count);
  // Skinned meshes use their own light register because the bones occupy c12 onward.
  d3d->SetVertexShaderConstantF(buffers->vertexType == VertexTypeSkinned ? kSkinnedVertexLightRegister
                                                                         : kVertexLightRegister,
                                 &vertexLights[0][0], 2 * MeshScene::kLights);
  d3d->SetPixelShaderConstantF(kPixelLightRegister, pixelLight, 1);

  const TextureRef* maps[5] = {&mesh.diffuseMap, &mesh.emissiveMap, &mesh.normalMap, &mesh.specularMap,
                               &mesh.alphaMap};
  // A null map clears its stage, so the previous mesh's texture is not sampled.
  for (DWORD stage = 0; stage < 5; ++stage) d3d->SetTexture(stage, *maps[stage] ? (*maps[stage])->object() : nullptr);

  d3d->SetStreamSource(0, buffers->vertexBuffer->object(), 0, buffers->stride);
  d3d->SetIndices(buffers->indexBuffer->object());
  d3d->SetVertexDeclaration(buffers->declaration);
  const Matrix4 worldT = transposed(world);
  d3d->SetVertexShaderConstantF(0, worldT.m, 4);
  d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, buffers->vertexCount, 0, buffers->triangleCount);
}

}  // namespace Thornwick
