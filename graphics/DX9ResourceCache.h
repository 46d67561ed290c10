#pragma once
// DX9ResourceCache: the one owner of every texture, cube texture, vertex
// buffer, index buffer and shader the renderer uses, so that each file is
// loaded once and every device object is released in one place.
//
// What it keeps true:
// - Textures are found again by their name exactly as passed (two spellings
//   of one path are two textures), 2D and cube textures apart; shaders by
//   their file name. A request never reloads: a texture whose file is
//   missing or unreadable is still cached, with an empty slot, and binding
//   it draws untextured.
// - Every created resource takes the next id of its kind from a counter
//   shared by the whole process and gets one new entry ("slot") in its
//   object table; records reach their device object only through the slot.
//   Slots are cells of their own, so they stay where they are however far a
//   table grows, and a record held after the cache is gone finds its slot
//   empty instead of freed memory.
// - Around a device reset the default-pool buffers are released and then
//   made again, empty, with their length, usage, format and pool, in the same
//   slots and under the same ids; their owners refill them every frame.
//   Everything else lives in the managed pool and survives resets.
// - A buffer the device refuses ends the program (Exception 1011) instead of
//   leaving an empty slot that the next Lock would follow.
#include <memory>
#include <string>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "core/FilePath.h"
#include "graphics/DX9Shader.h"
#include "platform/gpu/d3dx9.h"

namespace Thornwick {

// A table entry: the device object of one resource, or null.
template <class Object>
using Slot = std::shared_ptr<Object*>;

struct DX9Texture {
  FilePath filePath;  // of the name as passed
  D3DXIMAGE_INFO imageInfo{};
  std::string name;
  int32_t id = -1;
  Slot<IDirect3DBaseTexture9> slot;

  // The texture object to bind, null when the file did not load.
  IDirect3DBaseTexture9* object() const { return slot ? *slot : nullptr; }
};

struct DX9VertexBuffer {
  Slot<IDirect3DVertexBuffer9> slot;
  D3DPOOL pool = D3DPOOL_MANAGED;
  uint32_t length = 0;
  uint32_t usage = 0;
  int32_t id = -1;

  IDirect3DVertexBuffer9* object() const { return slot ? *slot : nullptr; }
};

struct DX9IndexBuffer {
  Slot<IDirect3DIndexBuffer9> slot;
  D3DPOOL pool = D3DPOOL_MANAGED;
  D3DFORMAT format = D3DFMT_INDEX16;
  uint32_t length = 0;
  uint32_t usage = D3DUSAGE_WRITEONLY;
  int32_t id = -1;

  IDirect3DIndexBuffer9* object() const { return slot ? *slot : nullptr; }
};

using TextureRef = std::shared_ptr<DX9Texture>;
using VertexBufferRef = std::shared_ptr<DX9VertexBuffer>;
using IndexBufferRef = std::shared_ptr<DX9IndexBuffer>;

class DX9ResourceCache {
 public:
  explicit DX9ResourceCache(IDirect3DDevice9* device);
  ~DX9ResourceCache();
  DX9ResourceCache(const DX9ResourceCache&) = delete;
  DX9ResourceCache& operator=(const DX9ResourceCache&) = delete;

  TextureRef loadTexture(const std::string& name);
  TextureRef loadCubeTexture(const std::string& name);
  VertexBufferRef createVertexBuffer(uint32_t length, uint32_t usage, D3DPOOL pool);
  IndexBufferRef createIndexBuffer(uint32_t length, D3DFORMAT format);
  // Null for a name whose extension is neither "vs" nor "ps"; nothing is
  // stored for it. The cache keeps the shader.
  DX9Shader* getShader(const std::string& name);

  void releaseDefaultPool();
  void restoreDefaultPool();

  std::vector<VertexBufferRef> managedVertexBuffers;
  std::vector<VertexBufferRef> defaultVertexBuffers;
  std::vector<IndexBufferRef> indexBuffers;
  std::vector<IndexBufferRef> defaultIndexBuffers;  // nothing makes one; resets walk it all the same
  std::vector<TextureRef> textures;
  std::vector<TextureRef> cubeTextures;
  std::vector<Slot<IDirect3DVertexBuffer9>> vertexBufferObjects;
  std::vector<Slot<IDirect3DIndexBuffer9>> indexBufferObjects;
  std::vector<Slot<IDirect3DBaseTexture9>> textureObjects;
  std::vector<Slot<IDirect3DBaseTexture9>> cubeTextureObjects;
  google::dense_hash_map<std::string, DX9Shader*> shaders;
  IDirect3DDevice9* device;

 private:
  TextureRef loadTextureInto(const std::string& name, bool cube);
};

// The process-wide id counters, in the order 2D texture, cube texture,
// vertex buffer, index buffer: the id the next resource of each kind gets.
struct ResourceIds {
  int32_t texture = 0;
  int32_t cubeTexture = 0;
  int32_t vertexBuffer = 0;
  int32_t indexBuffer = 0;
};
extern ResourceIds nextResourceIds;

}  // namespace Thornwick
