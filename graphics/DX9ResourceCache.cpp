/*
 * Keeps the device's textures, shaders and buffers. Each texture or buffer is a shared record
 * holding an id, its creation parameters and a slot, a shared pointer to the raw Direct3D pointer
 * that is also kept in a per-kind object table. Holders of a record see the object vanish and
 * return through the slot when the cache releases and remakes it. Default-pool vertex buffers sit
 * in a list of their own, so releaseDefaultPool and restoreDefaultPool drop and remake only those
 * around a device reset. The destructor frees the shaders and releases every object still held in
 * a slot.
 */
#include "graphics/DX9ResourceCache.h"

#include "platform/os/Debug.h"
#include "platform/os/Files.h"

namespace Thornwick {

// Ids keep counting across every cache in the process, so a cache made later does not reuse
// earlier ids.
ResourceIds nextResourceIds;

namespace {

// Past 256 entries a table reallocates; records hold their own copy of the slot pointer, so they
// do not depend on where the table keeps it.
constexpr size_t kReserved = 256;

template <class Object>
Slot<Object> newSlot(std::vector<Slot<Object>>& table) {
  // The slot starts empty and is shared between the table and the record that gets it.
  table.push_back(std::make_shared<Object*>(nullptr));
  return table.back();
}

template <class Object>
void releaseSlot(const Slot<Object>& slot) {
  // Nulling the slot makes a second release do nothing and lets restoreDefaultPool see which slots
  // to fill.
  if (slot && *slot) {
    (*slot)->Release();
    *slot = nullptr;
  }
}

// FVF 0: the vertex layout comes from the vertex declarations, not from the buffer. The same call
// serves first creation and recreation after a reset, and a failure in either throws.
void createVertexBufferObject(IDirect3DDevice9* device, DX9VertexBuffer& record) {
  IDirect3DVertexBuffer9* object = nullptr;
  if (FAILED(device->CreateVertexBuffer(record.length, record.usage, 0, record.pool, &object, nullptr)) || !object)
    throw Exception(ErrorDeviceRestore, "A vertex buffer could not be created.");
  *record.slot = object;
}

void createIndexBufferObject(IDirect3DDevice9* device, DX9IndexBuffer& record) {
  IDirect3DIndexBuffer9* object = nullptr;
  if (FAILED(device->CreateIndexBuffer(record.length, record.usage, record.format, record.pool, &object,
                                       nullptr)) ||
      !object)
    throw Exception(ErrorDeviceRestore, "An index buffer could not be created.");
  *record.slot = object;
}

}  // namespace

// The map needs its empty key before any insert, which reserves the empty name; getShader turns
// that name away.
DX9ResourceCache::DX9ResourceCache(IDirect3DDevice9* device) : device(device) {
  shaders.set_empty_key(std::string());
  managedVertexBuffers.reserve(kReserved);
  indexBuffers.reserve(kReserved);
  textures.reserve(kReserved);
  cubeTextures.reserve(kReserved);
  vertexBufferObjects.reserve(kReserved);
  indexBufferObjects.reserve(kReserved);
  textureObjects.reserve(kReserved);
  cubeTextureObjects.reserve(kReserved);
}

// Records are dropped before the objects are released through the tables, so objects are released
// even while holders keep their records; those holders then see empty slots.
DX9ResourceCache::~DX9ResourceCache() {
  for (auto& entry : shaders) delete entry.second;
  shaders.clear();
  managedVertexBuffers.clear();
  defaultVertexBuffers.clear();
  indexBuffers.clear();
  defaultIndexBuffers.clear();
  textures.clear();
  cubeTextures.clear();
  for (auto& slot : vertexBufferObjects) releaseSlot(slot);
  for (auto& slot : indexBufferObjects) releaseSlot(slot);
  for (auto& slot : textureObjects) releaseSlot(slot);
  for (auto& slot : cubeTextureObjects) releaseSlot(slot);
}

TextureRef DX9ResourceCache::loadTexture(const std::string& name) { return loadTextureInto(name, false); }

TextureRef DX9ResourceCache::loadCubeTexture(const std::string& name) { return loadTextureInto(name, true); }

// Looked up by exact name in the list for its kind; 2D and cube lists are apart, so one file can
// be loaded as both. A second request for the same name returns the first record without touching
// the file.
TextureRef DX9ResourceCache::loadTextureInto(const std::string& name, bool cube) {
  std::vector<TextureRef>& list = cube ? cubeTextures : textures;
  for (const TextureRef& texture : list)
    if (texture->name == name) return texture;

  auto texture = std::make_shared<DX9Texture>();
  texture->filePath = FilePath(name);
  texture->name = name;
  // 2D and cube textures count their ids separately.
  texture->id = cube ? nextResourceIds.cubeTexture++ : nextResourceIds.texture++;
  texture->slot = newSlot(cube ? cubeTextureObjects : textureObjects);
  // A file that does not load leaves the slot empty and the draw comes out
  // untextured; it is said once, here, since the record stays cached and
  // every later request gets it without loading again.
  HRESULT result;
  // Sizes and mip count 0 take them from the file with a full mip chain; the managed pool lets
  // Direct3D keep a copy, so textures live through a reset.
  if (cube) {
    IDirect3DCubeTexture9* object = nullptr;
    result = D3DXCreateCubeTextureFromFileExA(device, name.c_str(), 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                              D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture->imageInfo, nullptr, &object);
    *texture->slot = object;
  } else {
    IDirect3DTexture9* object = nullptr;
    result = D3DXCreateTextureFromFileExA(device, name.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                          D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture->imageInfo, nullptr, &object);
    *texture->slot = object;
  }
  if (FAILED(result) || !*texture->slot) {
    const std::string why = D3DXGetLastTextureError();
    os::debugOutputOnce("Texture " + (why.empty() ? os::quoted(name) + ": it did not load" : why) +
                        "; what uses it is drawn untextured\n");
  }
  // A texture that failed to load is cached as well, with its empty slot.
  list.push_back(texture);
  return texture;
}

// Only D3DPOOL_DEFAULT buffers go where releaseDefaultPool and restoreDefaultPool reach them; any
// other pool is filed as managed.
VertexBufferRef DX9ResourceCache::createVertexBuffer(uint32_t length, uint32_t usage, D3DPOOL pool) {
  auto record = std::make_shared<DX9VertexBuffer>();
  record->pool = pool;
  record->length = length;
  record->usage = usage;
  record->id = nextResourceIds.vertexBuffer++;
  record->slot = newSlot(vertexBufferObjects);
  (pool == D3DPOOL_DEFAULT ? defaultVertexBuffers : managedVertexBuffers).push_back(record);
  createVertexBufferObject(device, *record);
  return record;
}

// Index buffers here are always managed and write-only, so a reset leaves them in place.
IndexBufferRef DX9ResourceCache::createIndexBuffer(uint32_t length, D3DFORMAT format) {
  auto record = std::make_shared<DX9IndexBuffer>();
  record->pool = D3DPOOL_MANAGED;
  record->format = format;
  record->length = length;
  record->usage = D3DUSAGE_WRITEONLY;
  record->id = nextResourceIds.indexBuffer++;
  record->slot = newSlot(indexBufferObjects);
  indexBuffers.push_back(record);
  createIndexBufferObject(device, *record);
  return record;
}

// Cached by full name; the extension picks the class, so "dx9debugline.vs" gives a DX9VertexShader
// and a second request the same pointer. Any other extension returns null and caches nothing, and
// the cache owns every shader it made until it is destroyed.
DX9Shader* DX9ResourceCache::getShader(const std::string& name) {
  if (name.empty()) return nullptr;  // the map's empty key, and no file
  auto found = shaders.find(name);
  if (found != shaders.end()) return found->second;
  const std::string extension = FilePath(name).extension;
  DX9Shader* shader = nullptr;
  if (extension == "vs") {
    shader = new DX9VertexShader(device, name);
  } else if (extension == "ps") {
    shader = new DX9PixelShader(device, name);
  } else {
    return nullptr;
  }
  shaders[name] = shader;
  return shader;
}

// Only the objects go; records and slots stay, so holders keep a valid slot that reads null until
// restoreDefaultPool fills it.
void DX9ResourceCache::releaseDefaultPool() {
  for (const VertexBufferRef& record : defaultVertexBuffers) releaseSlot(record->slot);
  for (const IndexBufferRef& record : defaultIndexBuffers) releaseSlot(record->slot);
}

// Only empty slots are filled, with the recorded length, usage and pool; the new buffers start
// without the old contents, so their users must write them again.
void DX9ResourceCache::restoreDefaultPool() {
  for (const VertexBufferRef& record : defaultVertexBuffers)
    if (!*record->slot) createVertexBufferObject(device, *record);
  for (const IndexBufferRef& record : defaultIndexBuffers)
    if (!*record->slot) createIndexBufferObject(device, *record);
}

}  // namespace Thornwick
