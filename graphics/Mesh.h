#pragma once
// Mesh: one drawable instance of a mesh file. Its vertex and index data
// (MeshBuffers) are shared by the mesh and its copies; the last reference
// releases the device buffers and empties their slots in the resource
// cache. Textures are held by handle and stay in the cache.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SharedPtr.h"
#include "core/math/Vector.h"
#include "graphics/DX9ResourceCache.h"
#include "graphics/MeshAnimation.h"

namespace Thornwick {

enum VertexType : uint32_t {
  VertexTypeStatic = 0,   // 56 bytes, VertexP3N3T2TB
  VertexTypeSkinned = 1,  // 76 bytes, VertexSkinned
  VertexTypeSimple = 2,   // 32 bytes, VertexP3N3T2
};

// The stride of a vertex type, 0 for a value that is none of them.
uint32_t vertexStride(uint32_t type);

struct MeshBuffers {
  MeshBuffers() = default;
  ~MeshBuffers();
  MeshBuffers(const MeshBuffers&) = delete;
  MeshBuffers& operator=(const MeshBuffers&) = delete;

  std::vector<uint8_t> vertices;  // CPU copy, kept after upload
  std::vector<uint32_t> indices;
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  uint32_t indexCount = 0;
  uint32_t vertexType = VertexTypeStatic;
  uint32_t stride = 0;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  VertexBufferRef vertexBuffer;
  IndexBufferRef indexBuffer;
};

class Mesh {
 public:
  Mesh() = default;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::unique_ptr<AnimationController> controller;  // skinned meshes with bones only
  SharedPtr<MeshBuffers> buffers;
  Vec3 position{0, 0, 0};
  Vec3 trans{0, 0, 0};
  Vec3 scale{1, 1, 1};
  float rotation[4] = {0, 0, 0, 0};
  Vec3 direction{0, 0, -1};
  Vec3 up{0, 1, 0};
  Vec3 right{1, 0, 0};
  std::string name;
  TextureRef diffuseMap, normalMap, emissiveMap, specularMap, alphaMap;
  bool transparent = false;
  float diffuse[4] = {0, 0, 0, 1};
  float shaderParamA = 255.0f;
  float shaderParamB = 1.1f;
  float scrollSpeed = 0;
};

}  // namespace Thornwick
