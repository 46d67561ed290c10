// The resource cache on the recording null Direct3D: one record per name,
// missing files cached with an empty slot, shaders by file name, default-pool
// buffers around resets, tables that grow past what they reserve.
#include <unistd.h>

#include "core/FatalError.h"
#include "graphics/DX9DebugLine.h"
#include "graphics/DX9ResourceCache.h"
#include "graphics/GraphicsTest.h"

using namespace graphicstest;

namespace {

class CacheTest : public NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    cache = dx->resourceCache;
    // The process id in the directory name gives each concurrently running test process its own
    // files, so one process's TearDown cannot delete another's textures.
    dir = std::filesystem::temp_directory_path() / ("ostrel_cache_" + std::to_string(getpid()));
    writeDds((dir / "red.dds").string(), 1, 1, {0xFFFF0000});
    // Six pixels at 1x1 with the last argument set: the tests below load this file as a cube
    // texture, with one pixel for each of six faces.
    writeDds((dir / "sky.dds").string(), 1, 1, std::vector<uint32_t>(6, 0xFF0000FF), true);
  }
  // Resetting dx first ends the device and its cache while the directory still exists. Only then
  // are the written files removed.
  void TearDown() override {
    dx.reset();
    std::filesystem::remove_all(dir);
  }
  // The cache keys on the exact string, so every test builds names through this helper to get one
  // spelling per file.
  std::string file(const std::string& name) const { return (dir / name).string(); }

  DX9ResourceCache* cache = nullptr;
  std::filesystem::path dir;
};

}  // namespace

TEST_F(CacheTest, TexturesAreCachedByTheirExactName) {
  TextureRef red = cache->loadTexture(file("red.dds"));
  ASSERT_NE(red->object(), nullptr);
  EXPECT_EQ(red->name, file("red.dds"));
  EXPECT_EQ(red->imageInfo.Width, 1u);
  EXPECT_EQ(cache->loadTexture(file("red.dds")), red);

  // Another spelling of the same file is another texture.
  TextureRef again = cache->loadTexture(dir.string() + "/./red.dds");
  EXPECT_NE(again, red);
  // Records take consecutive ids. The "/./" spelling gets red's id plus one, which shows it was
  // stored as a new entry rather than found under the resolved path.
  EXPECT_EQ(again->id, red->id + 1);
  EXPECT_NE(again->object(), nullptr);

  // 2D and cube textures of one name are kept apart; a cube file read as a
  // 2D texture does not load.
  TextureRef cube = cache->loadCubeTexture(file("sky.dds"));
  TextureRef flat = cache->loadTexture(file("sky.dds"));
  EXPECT_NE(cube, flat);
  EXPECT_EQ(cube->object()->GetType(), D3DRTYPE_CUBETEXTURE);
  // The failed 2D read of the cube file still leaves a record, with an empty slot. This is why
  // textures counts three entries: red.dds, its second spelling and this one.
  EXPECT_EQ(flat->object(), nullptr);
  EXPECT_EQ(cache->loadCubeTexture(file("sky.dds")), cube);
  EXPECT_EQ(cache->textures.size(), 3u);
  EXPECT_EQ(cache->cubeTextures.size(), 1u);
}

TEST_F(CacheTest, AMissingTextureIsCachedWithAnEmptySlot) {
  // The path is relative and does not exist. The cache returns a record with a non-negative id
  // instead of null, so callers never need a null check.
  TextureRef missing = cache->loadTexture("./assets/texture/no_such_texture.png");
  ASSERT_NE(missing, nullptr);
  EXPECT_GE(missing->id, 0);
  EXPECT_EQ(missing->object(), nullptr);
  // Not tried again.
  gpu::clearRecordedCalls(dx->device);
  EXPECT_EQ(cache->loadTexture("./assets/texture/no_such_texture.png"), missing);
  EXPECT_EQ(cache->textures.size(), 1u);
  // Binding it unbinds the stage.
  dx->device->SetTexture(0, missing->object());
  // The recording device writes a null texture argument as "-". Binding an empty slot therefore
  // clears stage 0 rather than leaving the old texture bound.
  EXPECT_EQ(deviceCalls().back(), "SetTexture 0 -");
}

TEST_F(CacheTest, ShadersAreCompiledOnceByFileName) {
  // The shader's kind follows its extension: "ps" yields a DX9PixelShader and "vs" a
  // DX9VertexShader, which the casts below confirm.
  DX9Shader* ps = cache->getShader("dx9debugline.ps");
  DX9Shader* vs = cache->getShader("dx9debugline.vs");
  ASSERT_NE(dynamic_cast<DX9PixelShader*>(ps), nullptr);
  ASSERT_NE(dynamic_cast<DX9VertexShader*>(vs), nullptr);
  EXPECT_NE(static_cast<DX9PixelShader*>(ps)->shader, nullptr);
  EXPECT_EQ(ps->compileFlags, 0x8000u);
  EXPECT_EQ(ps->filePath.path, "dx9debugline.ps");
  EXPECT_EQ(ps->filePath.extension, "ps");
  EXPECT_EQ(cache->getShader("dx9debugline.ps"), ps);
  // The count is taken after the two good shaders are stored. The loop below can then show that
  // names with other extensions, repeated or empty, add no entry.
  const size_t stored = cache->shaders.size();

  // Neither "vs" nor "ps": null, and nothing kept, however often asked.
  for (const char* name : {"dx9effect.fx", "dx9effect.fx", "noextension", ""}) EXPECT_EQ(cache->getShader(name), nullptr);
  EXPECT_EQ(cache->shaders.size(), stored);
}

TEST_F(CacheTest, AShaderThatCannotBeMadeNamesItsFile) {
  struct Case {
    std::string name;
    std::vector<std::string> parts;  // what the message must hold
  } cases[] = {
      {"no_such_shader.vs", {"./assets/shader/no_such_shader.vs", "it is missing"}},
      {"../../tests/graphics/fixtures/broken.ps", {"./assets/shader/../../tests/graphics/fixtures/broken.ps", "error"}},
  };
  for (const Case& c : cases) {
    try {
      cache->getShader(c.name);
      ADD_FAILURE() << c.name << " made a shader";
    } catch (Exception& e) {
      EXPECT_EQ(e.getCode(), 1011);
      const std::string message = e.getMessage();
      for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
      // What the fatal-error box will say.
      EXPECT_NE(fatalBoxText(e).find("Additional Information:\n" + message), std::string::npos);
    }
    // Nothing half-made is kept; asking again fails again.
    EXPECT_THROW(cache->getShader(c.name), Exception);
  }
}

// The debug line is built first, so its default-pool buffer takes the lowest id here. The glyph
// and managed buffers then follow at plus one and plus two.
TEST_F(CacheTest, DefaultPoolBuffersComeBackEmptyAtTheirIdsAfterAReset) {
  DX9DebugLine lines(*dx);
  VertexBufferRef glyphs =
      cache->createVertexBuffer(262144, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
  VertexBufferRef managed = cache->createVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  EXPECT_EQ(lines.vertexBuffer->length, 24576u);
  EXPECT_EQ(glyphs->id, lines.vertexBuffer->id + 1);
  EXPECT_EQ(managed->id, glyphs->id + 1);
  // Only the debug line's buffer and the glyph buffer are in D3DPOOL_DEFAULT. The managed buffer
  // is not filed in defaultVertexBuffers.
  EXPECT_EQ(cache->defaultVertexBuffers.size(), 2u);

  // Lock(0, 0, ...) with discard maps the whole buffer. The first 16 bytes are then set to value,
  // so a reset that empties the buffer shows up as a changed first byte.
  auto fill = [](IDirect3DVertexBuffer9* buffer, uint8_t value) {
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memset(data, value, 16);
    buffer->Unlock();
  };
  auto first = [](IDirect3DVertexBuffer9* buffer) {
    void* data = nullptr;
    buffer->Lock(0, 16, &data, 0);
    uint8_t byte = *static_cast<uint8_t*>(data);
    buffer->Unlock();
    return byte;
  };
  fill(lines.vertexBuffer->object(), 7);
  fill(glyphs->object(), 7);
  fill(managed->object(), 7);
  // The ids are saved before the reset, so the test can show that each record keeps its id while
  // its object is replaced.
  const int ids[] = {lines.vertexBuffer->id, glyphs->id, managed->id};

  dx->reset();  // would be refused while a default-pool buffer lived
  EXPECT_FALSE(dx->lost);
  // Only the two default-pool records are checked. Each must come back as a new buffer with the
  // pool, usage and size it was first created with.
  for (const VertexBufferRef& b : {lines.vertexBuffer, glyphs}) {
    ASSERT_NE(b->object(), nullptr);
    EXPECT_EQ(first(b->object()), 0);  // empty again: its owner refills it
    D3DVERTEXBUFFER_DESC desc;
    b->object()->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, (DWORD)(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    EXPECT_EQ(desc.Size, b->length);
  }
  EXPECT_EQ(first(managed->object()), 7);  // managed buffers keep their data
  EXPECT_EQ(lines.vertexBuffer->id, ids[0]);
  EXPECT_EQ(glyphs->id, ids[1]);
  EXPECT_EQ(managed->id, ids[2]);
}

// Six hundred of each kind push every table past its reserved entries (at least 256 vertex
// buffers, per the check below). The first records must still resolve afterwards.
TEST_F(CacheTest, SlotsStayValidPastTheReservedEntries) {
  VertexBufferRef firstBuffer = cache->createVertexBuffer(16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  IndexBufferRef firstIndices = cache->createIndexBuffer(12, D3DFMT_INDEX16);
  TextureRef firstTexture = cache->loadTexture(file("red.dds"));
  // The first buffer's pointer is kept, so growth of the tables can be shown not to change the
  // object that the record resolves to.
  IDirect3DVertexBuffer9* object = firstBuffer->object();
  for (int i = 0; i < 600; ++i) {
    cache->createVertexBuffer(16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    cache->createIndexBuffer(12, D3DFMT_INDEX16);
    // A different missing name on each pass makes every load add a new texture record instead of
    // finding an existing one.
    cache->loadTexture(file("missing") + std::to_string(i));
  }
  EXPECT_GT(cache->vertexBufferObjects.size(), 256u);
  EXPECT_EQ(firstBuffer->object(), object);
  EXPECT_NE(firstIndices->object(), nullptr);
  EXPECT_NE(firstTexture->object(), nullptr);
  void* data = nullptr;
  // Locking proves the kept pointer still reaches a live buffer, not only an equal address.
  EXPECT_EQ(firstBuffer->object()->Lock(0, 0, &data, 0), D3D_OK);
  firstBuffer->object()->Unlock();
}

TEST_F(CacheTest, RecordsHeldPastTheCacheFindTheirSlotsEmpty) {
  // Whatever releases its buffers after the device went down (meshes,
  // particles) meets empty slots, not freed memory.
  VertexBufferRef buffer = cache->createVertexBuffer(16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  TextureRef texture = cache->loadTexture(file("red.dds"));
  // Shutdown empties the cache's slots. The records the test still holds then resolve to null
  // objects.
  dx->shutdown();
  EXPECT_EQ(buffer->object(), nullptr);
  EXPECT_EQ(texture->object(), nullptr);
}

TEST_F(CacheTest, EveryShippedShaderCompiles) {
  int count = 0;
  // The directory is relative to the working directory, so the test must run from the folder that
  // holds assets/shader.
  for (const auto& entry : std::filesystem::directory_iterator("assets/shader")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // The pointer starts as null. If getShader throws, the failure is recorded, and the assertion
    // below then ends this test.
    DX9Shader* shader = nullptr;
    try {
      shader = cache->getShader(name);
    } catch (Exception& e) {
      ADD_FAILURE() << e.getMessage();
    }
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(shader->code, nullptr);
    ++count;
  }
  // At least 16 shader files must have been found, so an empty or wrong directory cannot pass
  // unnoticed.
  EXPECT_GE(count, 16);
}
