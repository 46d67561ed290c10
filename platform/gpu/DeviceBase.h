#pragma once
// What every device shares, whatever draws: Direct3D 9's device state (its
// defaults, kept across draws, passes and shader switches), the resource
// objects with their reference counts, injected results, and the record of
// calls. A back end (GL or null) supplies only the hooks at the bottom:
// creating and updating the objects behind resources, and clearing, drawing,
// resetting and presenting with the state it is handed.
//
// Invariants:
// - Every resource holds one reference to its device; the device's state
//   points at bound resources without holding them, and a resource that
//   goes away unbinds itself first, so nothing dangles and no cycle keeps
//   a device alive.
// - A setter marks what it changed; a back end applies only marked state.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gpu/FramePacer.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/RefCounted.h"
#include "platform/gpu/ShaderCode.h"
#include "platform/gpu/d3dx9.h"

namespace Thornwick::gpu {

class DeviceBase;
struct Image;

// Direct3D 9's vs_3_0 has 256 float registers; ours has sixteen more
// (c256 to c271), where the skinned mesh shader takes its lights so that the
// bones keep all of c12 to c254.
constexpr UINT kVertexFloatRegisters = 272;
constexpr UINT kPixelFloatRegisters = 224;
constexpr UINT kPixelIntRegisters = 16;

template <class Interface>
class DeviceChild : public RefCounted<Interface> {
 public:
  DeviceBase* device() const { return device_; }
  int serial() const { return serial_; }

 protected:
  explicit DeviceChild(DeviceBase* device);
  ~DeviceChild() override;

 private:
  DeviceBase* device_;
  int serial_;
};

struct BufferData {
  std::vector<uint8_t> shadow;  // what the buffer holds, kept on the CPU
  UINT length = 0;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // INDEX16 / INDEX32 for index buffers
  unsigned gl = 0;
  bool locked = false;
  bool mapped = false;  // locked straight into the back end's storage
  bool shadowStale = false;  // a mapped lock wrote past the shadow
  UINT lockOffset = 0, lockSize = 0;
  DWORD lockFlags = 0;
  // Index buffers: the largest index held, found again after every unlock.
  bool maxIndexKnown = false;
  uint32_t maxIndex = 0;
};

// A vertex or an index buffer: the same storage, locks and lifetime.
template <class Interface>
class BufferImpl final : public DeviceChild<Interface> {
 public:
  static constexpr bool kVertices = std::is_same_v<Interface, IDirect3DVertexBuffer9>;
  using Desc = std::conditional_t<kVertices, D3DVERTEXBUFFER_DESC, D3DINDEXBUFFER_DESC>;

  BufferImpl(DeviceBase* device, BufferData data) : DeviceChild<Interface>(device), data(std::move(data)) {}
  ~BufferImpl() override;
  D3DRESOURCETYPE GetType() override { return kVertices ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** out, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(Desc* desc) override;
  BufferData data;
};
using VertexBuffer = BufferImpl<IDirect3DVertexBuffer9>;
using IndexBuffer = BufferImpl<IDirect3DIndexBuffer9>;

struct TextureData {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0, height = 0, levels = 0;
  bool cube = false;
  unsigned gl = 0;
  // Every texel of every level the same: what sampling it gives, whatever
  // the coordinates and filters, as 0xAABBGGRR (set by back ends that use it).
  bool oneColour = false;
  uint32_t colour = 0;
  bool opaque = false;  // every texel's alpha full (set by back ends that keep texels)
};

template <class Interface>
class TextureImpl final : public DeviceChild<Interface> {
 public:
  TextureImpl(DeviceBase* device, TextureData data) : DeviceChild<Interface>(device), data(data) {}
  ~TextureImpl() override;
  D3DRESOURCETYPE GetType() override { return data.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return data.levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  TextureData data;
};
using Texture = TextureImpl<IDirect3DTexture9>;
using CubeTexture = TextureImpl<IDirect3DCubeTexture9>;

// The texture record behind either interface, or null.
TextureData* textureData(IDirect3DBaseTexture9* texture);

class VertexDeclaration final : public DeviceChild<IDirect3DVertexDeclaration9> {
 public:
  VertexDeclaration(DeviceBase* device, std::vector<D3DVERTEXELEMENT9> elements)
      : DeviceChild(device), elements(std::move(elements)) {}
  ~VertexDeclaration() override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) override;
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
};

struct ShaderData {
  ShaderCode code;
  unsigned gl = 0;
};

template <class Interface>
class ShaderImpl final : public DeviceChild<Interface> {
 public:
  ShaderImpl(DeviceBase* device, ShaderData data) : DeviceChild<Interface>(device), data(std::move(data)) {}
  ~ShaderImpl() override;
  ShaderData data;
};
using VertexShader = ShaderImpl<IDirect3DVertexShader9>;
using PixelShader = ShaderImpl<IDirect3DPixelShader9>;

class Surface final : public DeviceChild<IDirect3DSurface9> {
 public:
  Surface(DeviceBase* device, D3DSURFACE_DESC desc) : DeviceChild(device), desc(desc) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* out) override;
  D3DSURFACE_DESC desc;
};

struct StreamBinding {
  VertexBuffer* buffer = nullptr;
  UINT offset = 0;
  UINT stride = 0;
  UINT frequency = 1;
};

struct DeviceState {
  DWORD render[D3DRS_COUNT];
  DWORD sampler[D3DMAX_SAMPLERS][D3DSAMP_COUNT];
  IDirect3DBaseTexture9* textures[D3DMAX_SAMPLERS];
  StreamBinding streams[D3DMAX_STREAMS];
  VertexDeclaration* declaration;
  IndexBuffer* indices;
  VertexShader* vertexShader;
  PixelShader* pixelShader;
  float vertexFloat[kVertexFloatRegisters][4];
  float pixelFloat[kPixelFloatRegisters][4];
  int pixelInt[kPixelIntRegisters][4];

  // Direct3D 9's state at device creation and after Reset.
  void setDefaults();
};

// A register file's changes: a counter bumped on every change, and for
// each register the count at its last change, so that a program can take
// only the registers that changed since it last drew.
template <UINT N>
struct RegisterChanges {
  uint64_t count = 1;
  uint64_t stamp[N] = {};
  void changed(UINT start, UINT n) {
    ++count;
    std::fill(stamp + start, stamp + start + n, count);
  }
  void all() { changed(0, N); }
  // The registers below `size` changed after `seen`: false when none did.
  bool since(uint64_t seen, UINT size, UINT& first, UINT& last) const {
    if (seen == count) return false;
    first = UINT_MAX;
    for (UINT i = 0; i < size && i < N; ++i)
      if (stamp[i] > seen) {
        if (first == UINT_MAX) first = i;
        last = i;
      }
    return first != UINT_MAX;
  }
};

// What changed since the back end last applied the state.
struct DirtyState {
  bool render = true;
  uint32_t samplers = ~0u;  // one bit per stage
  uint32_t textures = ~0u;
  bool input = true;        // declaration, streams, frequencies, indices
  bool shaders = true;
  RegisterChanges<kVertexFloatRegisters> vertexFloat;
  RegisterChanges<kPixelFloatRegisters> pixelFloat;
  RegisterChanges<kPixelIntRegisters> pixelInt;

  // Everything to apply again, every register included.
  void markAll() {
    render = input = shaders = true;
    samplers = textures = ~0u;
    vertexFloat.all();
    pixelFloat.all();
    pixelInt.all();
  }
};

struct DrawCall {
  bool indexed = false;
  INT baseVertex = 0;
  UINT start = 0;  // first vertex or first index
  UINT primitives = 0;
  UINT instances = 1;     // > 1 when stream 0 carries INDEXEDDATA | n
  int instanceStream = -1;  // the stream read once per instance
};

class DeviceBase : public RefCounted<IDirect3DDevice9> {
 public:
  DeviceBase(IDirect3D9* owner, const D3DPRESENT_PARAMETERS& params);
  ~DeviceBase() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND override, const RGNDATA* dirty) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override;
  HRESULT CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;

  // D3DX's way in: a texture from a decoded file with `levels` mip levels
  // (0 for a full chain down to 1x1).
  HRESULT createTexture(const Image& image, UINT levels, IDirect3DBaseTexture9** out);

  // Settles the presentation parameters at creation (a size of 0 takes the
  // window's) and writes them back, as CreateDevice does.
  void settleParams(D3DPRESENT_PARAMETERS& params) {
    resolveBackBufferSize(params);
    params_ = params;
  }

  // The layer's additions (see Gpu.h).
  void injectResults(Call call, const std::vector<HRESULT>& results);
  void setRecording(bool on) { recording_ = on; }
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  FramePacer& pacer() { return pacer_; }
  virtual void setDepthFirst(bool on) {}
  virtual bool readBackBuffer(std::vector<uint32_t>& argb, UINT& width, UINT& height);
  virtual bool readWindow(std::vector<uint32_t>& argb, UINT& width, UINT& height);

  bool recording() const { return recording_; }
  void record(std::string line) {
    if (recording_) calls_.push_back(std::move(line));
  }

  // Called by resources.
  int nextSerial() { return ++serial_; }
  // A back end that holds draws back (with the state they were made in)
  // makes them now: before a resource the state points at goes, and at
  // EndScene, so that a scene is drawn by its end.
  virtual void drawHeld() {}
  void forget(const void* resource);
  void bufferUnlocked(BufferData& data);
  // A DISCARD lock of a write-only vertex buffer may write straight into
  // fresh storage of the back end's, sparing a copy of the whole range on
  // unlock (the overlay locks 256 KB for a few glyphs). Null: use the shadow.
  virtual void* mapDiscarded(BufferData& data, UINT offset, UINT size) { return nullptr; }
  virtual void unmap(BufferData& data) {}
  // Brings the shadow up to what the back end's storage holds.
  virtual void readBack(BufferData& data) {}
  void bufferDestroyed(BufferData& data);
  void textureDestroyed(TextureData& data) { destroyTexture(data); }
  void shaderDestroyed(const void* shader, ShaderData& data) { destroyShader(shader, data); }

 protected:
  // Back-end hooks.
  virtual HRESULT createBuffer(BufferData& data) = 0;
  virtual void updateBuffer(BufferData& data, UINT offset, UINT size, bool discard) = 0;
  virtual void destroyBuffer(BufferData& data) = 0;
  virtual HRESULT uploadTexture(TextureData& data, const Image& image, bool generateMips) = 0;
  virtual void destroyTexture(TextureData& data) = 0;
  virtual HRESULT createShader(ShaderData& data) = 0;
  virtual void destroyShader(const void* shader, ShaderData& data) = 0;
  virtual HRESULT clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                        DWORD stencil) = 0;
  virtual HRESULT draw(const DrawCall& call) = 0;
  // params already hold the back-buffer size the device settled on.
  virtual HRESULT reset(const D3DPRESENT_PARAMETERS& params) = 0;
  virtual HRESULT present() = 0;
  // Settles a requested back-buffer size of 0 on the window's size.
  virtual void resolveBackBufferSize(D3DPRESENT_PARAMETERS& params) = 0;

  // The next injected result for the call, or `otherwise`.
  HRESULT injected(Call call, HRESULT otherwise);

  IDirect3D9* owner_;
  D3DPRESENT_PARAMETERS params_;
  DeviceState state_;
  DirtyState dirty_;
  FramePacer pacer_;

 private:
  HRESULT prepareDraw(DrawCall& call);
  // Whether every vertex the draw reads lies inside its stream's buffer.
  bool verticesInside(const DrawCall& call);

  std::map<Call, std::deque<HRESULT>> injections_;
  std::vector<std::string> calls_;
  bool recording_ = false;
  bool inScene_ = false;
  int serial_ = 0;
  int defaultPoolBuffers_ = 0;
};

// Backends.
IDirect3DDevice9* createGlDevice(IDirect3D9* owner, HWND window, UINT windowWidth, UINT windowHeight,
                                 D3DPRESENT_PARAMETERS& params, HRESULT& result);
IDirect3DDevice9* createNullDevice(IDirect3D9* owner, D3DPRESENT_PARAMETERS& params);

}  // namespace Thornwick::gpu
