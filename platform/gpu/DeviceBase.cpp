/*
 * Implements the backend-independent half of a Direct3D 9 device: each call is checked, its effect
 * is kept in state_ with per-category dirty flags, and it is optionally written as one text line
 * to a record. The GPU work itself is left to calls such as createBuffer, updateBuffer,
 * uploadTexture, draw and present. Every resource object holds a counted reference to its device
 * and a serial used in record lines; on destruction it unbinds itself through forget and lets the
 * device free its backend storage. Buffers keep a CPU shadow that unmapped locks hand out and
 * unlocks upload, and draws are checked against buffer sizes before reaching the backend.
 */
#include "platform/gpu/DeviceBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/gpu/Image.h"

namespace Thornwick::gpu {

namespace {

// Record names are the kind followed by the serial, as in "vb12".
std::string tag(const char* kind, int serial) { return kind + std::to_string(serial); }
template <class T>
std::string tag(const char* kind, T* resource) {
  // A null resource is recorded as "-", so unbinding calls still produce a readable line.
  return resource ? tag(kind, resource->serial()) : "-";
}
// Textures arrive through the base interface, so the concrete class is found by dynamic_cast; a
// texture of any other class is recorded as "?".
std::string textureTag(IDirect3DBaseTexture9* texture) {
  if (!texture) return "-";
  if (auto* t = dynamic_cast<Texture*>(texture)) return tag("tex", t);
  if (auto* c = dynamic_cast<CubeTexture*>(texture)) return tag("cube", c);
  return "?";
}

// Ends the recursion below; each argument is written after a single space.
void appendWords(std::ostringstream&) {}
template <class First, class... Rest>
void appendWords(std::ostringstream& out, const First& first, const Rest&... rest) {
  out << ' ' << first;
  appendWords(out, rest...);
}

}  // namespace

// Formats a record line only when someone keeps the record.
#define NOTE(...)                                         \
  do {                                                    \
    if (recording()) {                                    \
      std::ostringstream line_;                           \
      line_ << __func__;                                  \
      appendWords(line_ __VA_OPT__(, ) __VA_ARGS__);      \
      record(line_.str());                                \
    }                                                     \
  } while (0)

// Takes a serial from the device and a reference on it, so the device outlives every object it
// created.
template <class Interface>
DeviceChild<Interface>::DeviceChild(DeviceBase* device) : device_(device), serial_(device->nextSerial()) {
  device_->AddRef();
}

template <class Interface>
DeviceChild<Interface>::~DeviceChild() {
  // forget runs before Release because Release may destroy the device, after which its bindings
  // could no longer be cleared.
  device_->forget(this);
  device_->Release();
}

// The members are defined only in this file, so each interface used elsewhere needs its explicit
// instantiation here.
template class DeviceChild<IDirect3DVertexBuffer9>;
template class DeviceChild<IDirect3DIndexBuffer9>;
template class DeviceChild<IDirect3DTexture9>;
template class DeviceChild<IDirect3DCubeTexture9>;
template class DeviceChild<IDirect3DVertexDeclaration9>;
template class DeviceChild<IDirect3DVertexShader9>;
template class DeviceChild<IDirect3DPixelShader9>;
template class DeviceChild<IDirect3DSurface9>;

// Buffers --------------------------------------------------------------------

template <class Interface>
BufferImpl<Interface>::~BufferImpl() {
  // Frees the backend storage and, for default-pool buffers, lowers the count that Reset checks.
  this->device()->bufferDestroyed(data);
}

template <class Interface>
HRESULT BufferImpl<Interface>::Lock(UINT offset, UINT size, void** out, DWORD flags) {
  // Only one lock at a time per buffer; an offset equal to the length passes and leaves a
  // zero-byte range.
  if (!out || data.locked || offset > data.length) return D3DERR_INVALIDCALL;
  // Size 0 means "to the end": length 100, offset 40 gives 60 bytes.
  if (size == 0) size = data.length - offset;
  // Written as a subtraction so that offset plus size cannot overflow.
  if (size > data.length - offset) return D3DERR_INVALIDCALL;
  DeviceBase* d = this->device();
  if (d->recording())
    d->record("Lock " + tag(kVertices ? "vb" : "ib", this->serial()) + " " + std::to_string(offset) + " " +
              std::to_string(size) + " " + std::to_string(flags));
  // The lock range and flags are kept for Unlock, which uploads exactly that range from the
  // shadow.
  data.locked = true;
  data.lockOffset = offset;
  data.lockSize = size;
  data.lockFlags = flags;
  void* mapped = nullptr;
  // Only a write-only vertex buffer locked with DISCARD is mapped directly; every other lock gets
  // the shadow.
  if (kVertices && (flags & D3DLOCK_DISCARD) && (data.usage & D3DUSAGE_WRITEONLY))
    mapped = d->mapDiscarded(data, offset, size);
  data.mapped = mapped != nullptr;
  if (data.mapped) {
    // A mapped write bypasses the shadow, so the shadow no longer matches the GPU copy until read
    // back.
    data.shadowStale = true;
  } else if (data.shadowStale && !(flags & D3DLOCK_DISCARD)) {
    // A lock that keeps the contents hands out the shadow, and its unlock
    // uploads the whole range: what a mapped lock wrote must be in it.
    d->readBack(data);
    data.shadowStale = false;
  }
  *out = mapped ? mapped : data.shadow.data() + offset;
  return D3D_OK;
}

template <class Interface>
HRESULT BufferImpl<Interface>::Unlock() {
  // Unlocking an unlocked buffer is refused rather than uploading a stale range.
  if (!data.locked) return D3DERR_INVALIDCALL;
  DeviceBase* d = this->device();
  if (d->recording()) d->record("Unlock " + tag(kVertices ? "vb" : "ib", this->serial()));
  data.locked = false;
  // A mapped lock is finished by unmapping; a shadow lock is finished by uploading the locked
  // range.
  if (data.mapped) {
    data.mapped = false;
    d->unmap(data);
  } else {
    d->bufferUnlocked(data);
  }
  return D3D_OK;
}

template <class Interface>
HRESULT BufferImpl<Interface>::GetDesc(Desc* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  // Vertex buffers report no format and an FVF of 0; index buffers report their 16- or 32-bit
  // index format.
  if constexpr (kVertices)
    *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, data.usage, data.pool, data.length, 0};
  else
    *desc = {data.format, D3DRTYPE_INDEXBUFFER, data.usage, data.pool, data.length};
  return D3D_OK;
}

template class BufferImpl<IDirect3DVertexBuffer9>;
template class BufferImpl<IDirect3DIndexBuffer9>;

// Textures, declarations, shaders, surfaces ----------------------------------

template <class Interface>
TextureImpl<Interface>::~TextureImpl() {
  this->device()->textureDestroyed(data);
}

template <class Interface>
HRESULT TextureImpl<Interface>::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  // Levels beyond the stored chain are refused.
  if (!desc || level >= data.levels) return D3DERR_INVALIDCALL;
  // Each level halves the size and stops at 1: a 256x64 texture gives 2x1 at level 7, because
  // 64>>7 is 0.
  UINT w = data.width >> level, h = data.height >> level;
  *desc = {data.format, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, 0, w ? w : 1, h ? h : 1};
  return D3D_OK;
}

template class TextureImpl<IDirect3DTexture9>;
template class TextureImpl<IDirect3DCubeTexture9>;

// Returns the shared texture data behind a texture or cube texture, and null for null or for any
// other class; SetTexture uses it to refuse textures this device did not make.
TextureData* textureData(IDirect3DBaseTexture9* texture) {
  if (auto* t = dynamic_cast<Texture*>(texture)) return &t->data;
  if (auto* c = dynamic_cast<CubeTexture*>(texture)) return &c->data;
  return nullptr;
}

VertexDeclaration::~VertexDeclaration() = default;

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  // The count includes the D3DDECL_END terminator, so a caller can pass null for out to learn the
  // size first.
  if (!count) return D3DERR_INVALIDCALL;
  *count = (UINT)elements.size() + 1;
  if (out) {
    std::copy(elements.begin(), elements.end(), out);
    out[elements.size()] = D3DDECL_END();
  }
  return D3D_OK;
}

template <class Interface>
ShaderImpl<Interface>::~ShaderImpl() {
  // The shader object itself is passed as well as its data.
  this->device()->shaderDestroyed(this, data);
}

template class ShaderImpl<IDirect3DVertexShader9>;
template class ShaderImpl<IDirect3DPixelShader9>;

HRESULT Surface::GetDesc(D3DSURFACE_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return D3D_OK;
}

// State ----------------------------------------------------------------------

void DeviceState::setDefaults() {
  // Every render state not named below starts at 0.
  std::memset(render, 0, sizeof render);
  render[D3DRS_ZENABLE] = D3DZB_TRUE;  // an automatic depth buffer is always there
  render[D3DRS_FILLMODE] = D3DFILL_SOLID;
  render[D3DRS_ZWRITEENABLE] = TRUE;
  render[D3DRS_ALPHATESTENABLE] = FALSE;
  render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  render[D3DRS_CULLMODE] = D3DCULL_CCW;
  render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  render[D3DRS_ALPHAREF] = 0;
  render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  render[D3DRS_ALPHABLENDENABLE] = FALSE;
  render[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  // Every sampler starts with wrapping addresses and point filtering without mipmaps.
  for (auto& s : sampler) {
    std::memset(s, 0, sizeof s);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  }
  // All bindings are dropped; shader constants are not touched here, so a Reset keeps them and
  // only the constructor zeroes them.
  for (auto& t : textures) t = nullptr;
  for (auto& s : streams) s = StreamBinding();
  declaration = nullptr;
  indices = nullptr;
  vertexShader = nullptr;
  pixelShader = nullptr;
}

// Holds a reference on the owner for the device's lifetime, released in the destructor.
DeviceBase::DeviceBase(IDirect3D9* owner, const D3DPRESENT_PARAMETERS& params) : owner_(owner), params_(params) {
  owner_->AddRef();
  state_.setDefaults();
  std::memset(state_.vertexFloat, 0, sizeof state_.vertexFloat);
  std::memset(state_.pixelFloat, 0, sizeof state_.pixelFloat);
  std::memset(state_.pixelInt, 0, sizeof state_.pixelInt);
}

DeviceBase::~DeviceBase() { owner_->Release(); }

// Queues results to be returned, oldest first, by later calls of that kind before the real work
// runs.
void DeviceBase::injectResults(Call call, const std::vector<HRESULT>& results) {
  auto& queue = injections_[call];
  queue.insert(queue.end(), results.begin(), results.end());
}

// With nothing queued the call proceeds with `otherwise`; a queued failure makes the caller return
// it and skip the real work.
HRESULT DeviceBase::injected(Call call, HRESULT otherwise) {
  auto it = injections_.find(call);
  if (it == injections_.end() || it->second.empty()) return otherwise;
  HRESULT r = it->second.front();
  it->second.pop_front();
  return r;
}

// The base has no way to read pixels and reports failure; width and height are left untouched.
bool DeviceBase::readBackBuffer(std::vector<uint32_t>&, UINT&, UINT&) { return false; }
bool DeviceBase::readWindow(std::vector<uint32_t>&, UINT&, UINT&) { return false; }

// Called by every dying resource with its own address; the pointer is only compared, never
// dereferenced.
void DeviceBase::forget(const void* resource) {
  // drawHeld runs before any binding is cleared, so it still sees the resource bound.
  drawHeld();
  for (auto& t : state_.textures)
    if (t == resource) t = nullptr;
  for (auto& s : state_.streams)
    if (s.buffer == resource) s.buffer = nullptr;
  if (state_.declaration == resource) state_.declaration = nullptr;
  if (state_.indices == resource) state_.indices = nullptr;
  if (state_.vertexShader == resource) state_.vertexShader = nullptr;
  if (state_.pixelShader == resource) state_.pixelShader = nullptr;
  // Every texture stage and the input and shader state are marked dirty, since any of them may
  // just have lost a binding.
  dirty_.textures = ~0u;
  dirty_.input = dirty_.shaders = true;
}

void DeviceBase::bufferUnlocked(BufferData& data) {
  // The contents may have changed, so the cached largest index is recomputed at the next indexed
  // draw.
  data.maxIndexKnown = false;
  updateBuffer(data, data.lockOffset, data.lockSize, (data.lockFlags & D3DLOCK_DISCARD) != 0);
}

void DeviceBase::bufferDestroyed(BufferData& data) {
  destroyBuffer(data);
  if (data.pool == D3DPOOL_DEFAULT) --defaultPoolBuffers_;
}

// Device calls ---------------------------------------------------------------

HRESULT DeviceBase::TestCooperativeLevel() {
  NOTE();
  return injected(Call::TestCooperativeLevel, D3D_OK);
}

HRESULT DeviceBase::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  NOTE(params->BackBufferWidth, params->BackBufferHeight, params->Windowed);
  // An injected failure is returned before any check, as a lost device would.
  HRESULT r = injected(Call::Reset, D3D_OK);
  if (FAILED(r)) return r;
  // As on Direct3D 9: a reset with default-pool resources still alive fails.
  if (defaultPoolBuffers_ > 0) {
    std::fprintf(stderr, "gpu: Reset refused: %d default-pool buffer(s) still exist\n", defaultPoolBuffers_);
    return D3DERR_INVALIDCALL;
  }
  D3DPRESENT_PARAMETERS p = *params;
  // Works on a copy, so a failed reset leaves both the caller's parameters and params_ unchanged.
  resolveBackBufferSize(p);
  r = reset(p);
  if (FAILED(r)) return r;
  params_ = p;
  *params = p;
  // A reset loses all device state, so defaults are restored and everything is marked dirty for
  // the next draw.
  state_.setDefaults();
  dirty_.markAll();
  return D3D_OK;
}

HRESULT DeviceBase::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  NOTE();
  HRESULT r = injected(Call::Present, D3D_OK);
  if (FAILED(r)) return r;
  r = present();
  // The pacer counts the frame even when present fails.
  pacer_.frameDone();
  return r;
}

HRESULT DeviceBase::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  // Always describes the back buffer at the current size from params_.
  D3DSURFACE_DESC desc = {D3DFMT_X8R8G8B8,    D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,   D3DPOOL_DEFAULT,
                          D3DMULTISAMPLE_NONE, 0,                params_.BackBufferWidth, params_.BackBufferHeight};
  // Each call makes a new surface object that the caller owns and must release.
  auto* s = new Surface(this, desc);
  NOTE(index, tag("surf", s));
  *surface = s;
  return D3D_OK;
}

HRESULT DeviceBase::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  auto* s = dynamic_cast<Surface*>(surface);
  // Recorded before the checks, so refused calls appear in the record too.
  NOTE(index, tag("surf", s));
  // Only the back buffer is ever a target; binding it again resets the
  // viewport to its full size, which is the only viewport there is.
  if (index != 0 || !s || s->device() != this) return D3DERR_INVALIDCALL;
  dirty_.render = true;
  return D3D_OK;
}

HRESULT DeviceBase::BeginScene() {
  NOTE();
  // Nested scenes are refused.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT DeviceBase::EndScene() {
  NOTE();
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  // drawHeld runs at the end of each scene.
  drawHeld();
  return D3D_OK;
}

HRESULT DeviceBase::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                          DWORD stencil) {
  NOTE(count, flags, colour, z, stencil);
  // A positive count needs a rectangle array; a count of 0 clears the whole target.
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  // At least one of target, depth or stencil must be named.
  if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
  return clear(count, rects, flags, colour, z, stencil);
}

HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  NOTE(type, value);
  if (type >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  // Setting a state to its current value changes nothing and leaves the flag clean.
  if (state_.render[type] != value) {
    state_.render[type] = value;
    dirty_.render = true;
  }
  return D3D_OK;
}

HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) {
  if (type >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.render[type];
  return D3D_OK;
}

HRESULT DeviceBase::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  NOTE(sampler, type, value);
  if (sampler >= D3DMAX_SAMPLERS || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  if (state_.sampler[sampler][type] != value) {
    state_.sampler[sampler][type] = value;
    // One dirty bit per sampler, so sampler 3 sets bit 3.
    dirty_.samplers |= 1u << sampler;
  }
  return D3D_OK;
}

HRESULT DeviceBase::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= D3DMAX_SAMPLERS || type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.sampler[sampler][type];
  return D3D_OK;
}

HRESULT DeviceBase::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  NOTE(stage, textureTag(texture));
  if (stage >= D3DMAX_SAMPLERS) return D3DERR_INVALIDCALL;
  // A null texture unbinds the stage.
  if (texture && !textureData(texture)) return D3DERR_INVALIDCALL;
  if (state_.textures[stage] != texture) {
    state_.textures[stage] = texture;
    dirty_.textures |= 1u << stage;
  }
  return D3D_OK;
}

HRESULT DeviceBase::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*) {
  if (!buffer || length == 0) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  BufferData data;
  // The shadow starts as length zero bytes and remains the CPU copy of the contents.
  data.shadow.assign(length, 0);
  data.length = length;
  data.usage = usage;
  data.pool = pool;
  HRESULT r = createBuffer(data);
  if (FAILED(r)) return r;
  auto* vb = new VertexBuffer(this, std::move(data));
  // Counted only after the backend buffer exists, matching the decrement in bufferDestroyed.
  if (pool == D3DPOOL_DEFAULT) ++defaultPoolBuffers_;
  NOTE(length, usage, fvf, pool, tag("vb", vb));
  *buffer = vb;
  return D3D_OK;
}

HRESULT DeviceBase::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*) {
  // Only 16- and 32-bit indices are accepted.
  if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  BufferData data;
  data.shadow.assign(length, 0);
  data.length = length;
  data.usage = usage;
  data.pool = pool;
  data.format = format;
  HRESULT r = createBuffer(data);
  if (FAILED(r)) return r;
  auto* ib = new IndexBuffer(this, std::move(data));
  if (pool == D3DPOOL_DEFAULT) ++defaultPoolBuffers_;
  NOTE(length, usage, format, pool, tag("ib", ib));
  *buffer = ib;
  return D3D_OK;
}

HRESULT DeviceBase::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
  if (!elements || !decl) return D3DERR_INVALIDCALL;
  *decl = nullptr;
  std::vector<D3DVERTEXELEMENT9> list;
  // Reads up to the terminator, whose Stream is 0xFF; more than 16 elements, a stream out of range
  // or an unlisted type refuses the whole declaration.
  for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e) {
    bool knownType = e->Type <= D3DDECLTYPE_UBYTE4 || e->Type == D3DDECLTYPE_UBYTE4N;
    if (e->Stream >= D3DMAX_STREAMS || !knownType || list.size() >= 16) return D3DERR_INVALIDCALL;
    list.push_back(*e);
  }
  auto* d = new VertexDeclaration(this, std::move(list));
  NOTE(d->elements.size(), tag("decl", d));
  *decl = d;
  return D3D_OK;
}

HRESULT DeviceBase::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  // static_cast: the declaration is taken to be one this device made.
  auto* d = static_cast<VertexDeclaration*>(decl);
  NOTE(tag("decl", d));
  state_.declaration = d;
  dirty_.input = true;
  return D3D_OK;
}

HRESULT DeviceBase::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  auto* vb = static_cast<VertexBuffer*>(buffer);
  NOTE(stream, tag("vb", vb), offset, stride);
  if (stream >= D3DMAX_STREAMS) return D3DERR_INVALIDCALL;
  StreamBinding& s = state_.streams[stream];
  // Stored without comparison, so any call marks the input dirty.
  s.buffer = vb;
  s.offset = offset;
  s.stride = stride;
  dirty_.input = true;
  return D3D_OK;
}

HRESULT DeviceBase::SetStreamSourceFreq(UINT stream, UINT setting) {
  NOTE(stream, setting);
  if (stream >= D3DMAX_STREAMS) return D3DERR_INVALIDCALL;
  // The setting keeps Direct3D's encoding: flags in the top bits, a count or divider below.
  state_.streams[stream].frequency = setting;
  dirty_.input = true;
  return D3D_OK;
}

HRESULT DeviceBase::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* ib = static_cast<IndexBuffer*>(buffer);
  NOTE(tag("ib", ib));
  state_.indices = ib;
  dirty_.input = true;
  return D3D_OK;
}

HRESULT DeviceBase::CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderData data;
  // The code pointer is read as text and parsed; code for the wrong stage is refused.
  if (!ShaderCode::parse(reinterpret_cast<const char*>(code), data.code) ||
      data.code.stage != ShaderStage::Vertex)
    return D3DERR_INVALIDCALL;
  HRESULT r = createShader(data);
  if (FAILED(r)) return r;
  auto* s = new VertexShader(this, std::move(data));
  NOTE(tag("vs", s));
  *shader = s;
  return D3D_OK;
}

HRESULT DeviceBase::CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderData data;
  if (!ShaderCode::parse(reinterpret_cast<const char*>(code), data.code) || data.code.stage != ShaderStage::Pixel)
    return D3DERR_INVALIDCALL;
  HRESULT r = createShader(data);
  if (FAILED(r)) return r;
  auto* s = new PixelShader(this, std::move(data));
  NOTE(tag("ps", s));
  *shader = s;
  return D3D_OK;
}

HRESULT DeviceBase::SetVertexShader(IDirect3DVertexShader9* shader) {
  auto* s = static_cast<VertexShader*>(shader);
  NOTE(tag("vs", s));
  if (state_.vertexShader != s) {
    state_.vertexShader = s;
    dirty_.shaders = true;
  }
  return D3D_OK;
}

HRESULT DeviceBase::SetPixelShader(IDirect3DPixelShader9* shader) {
  auto* s = static_cast<PixelShader*>(shader);
  NOTE(tag("ps", s));
  if (state_.pixelShader != s) {
    state_.pixelShader = s;
    dirty_.shaders = true;
  }
  return D3D_OK;
}

namespace {

template <class T>
std::string values(const T* data, UINT count) {
  std::ostringstream out;
  // Four values for each register, so count 2 gives eight numbers.
  for (UINT i = 0; i < count * 4; ++i) out << (i ? " " : "") << data[i];
  return out.str();
}

// Passes set the same view matrices for every mesh; only a real change
// counts, and so costs an upload.
template <class T, size_t N, UINT M>
HRESULT storeRegisters(T (&file)[N][4], UINT start, const T* data, UINT count, RegisterChanges<M>& changes) {
  // Each register is four 4-byte values, 16 bytes; only a real change is copied and reported to
  // the dirty range.
  if (count == 0 || std::memcmp(file[start], data, count * 16) == 0) return D3D_OK;
  std::memcpy(file[start], data, count * 16);
  changes.changed(start, count);
  return D3D_OK;
}

}  // namespace

HRESULT DeviceBase::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  // Start may equal the register count only with count 0; comparing count with the room left
  // avoids overflowing start+count: with 256 registers, start 250 and count 8 is refused.
  if (!data || start > kVertexFloatRegisters || count > kVertexFloatRegisters - start) return D3DERR_INVALIDCALL;
  NOTE(start, count, values(data, count));
  return storeRegisters(state_.vertexFloat, start, data, count, dirty_.vertexFloat);
}

HRESULT DeviceBase::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  if (!data || start > kPixelFloatRegisters || count > kPixelFloatRegisters - start) return D3DERR_INVALIDCALL;
  NOTE(start, count, values(data, count));
  return storeRegisters(state_.pixelFloat, start, data, count, dirty_.pixelFloat);
}

HRESULT DeviceBase::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
  if (!data || start > kPixelIntRegisters || count > kPixelIntRegisters - start) return D3DERR_INVALIDCALL;
  NOTE(start, count, values(data, count));
  return storeRegisters(state_.pixelInt, start, data, count, dirty_.pixelInt);
}

HRESULT DeviceBase::prepareDraw(DrawCall& call) {
  // Both shaders and a declaration must be bound before any draw.
  if (!state_.vertexShader || !state_.pixelShader || !state_.declaration) return D3DERR_INVALIDCALL;
  for (const D3DVERTEXELEMENT9& e : state_.declaration->elements)
    if (!state_.streams[e.Stream].buffer || state_.streams[e.Stream].buffer->data.locked) return D3DERR_INVALIDCALL;
  if (call.indexed && state_.indices->data.locked) return D3DERR_INVALIDCALL;
  // Instancing as the overlay uses it: stream 0 repeats its indexed data n
  // times and the stream marked INSTANCEDATA advances once per instance.
  UINT f0 = state_.streams[0].frequency;
  if (call.indexed && (f0 & D3DSTREAMSOURCE_INDEXEDDATA)) {
    // The low 30 bits hold the instance count.
    call.instances = f0 & 0x3FFFFFFFu;
    // If several streams carry INSTANCEDATA, the last one is used.
    for (UINT s = 1; s < D3DMAX_STREAMS; ++s)
      if (state_.streams[s].frequency & D3DSTREAMSOURCE_INSTANCEDATA) call.instanceStream = (int)s;
    // Instanced draws need a non-zero count and an instance stream.
    if (call.instances == 0 || call.instanceStream < 0) return D3DERR_INVALIDCALL;
  }
  if (!verticesInside(call)) {
    std::fprintf(stderr, "gpu: draw refused: it reads vertices beyond the end of a vertex buffer\n");
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

namespace {

// Byte size of one element of each type; any other type counts as 16 bytes, the size of FLOAT4.
UINT elementBytes(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    default: return 16;
  }
}

template <class Index>
uint32_t largestIndex(const uint8_t* bytes, size_t first, size_t count) {
  uint32_t largest = 0;
  const Index* p = reinterpret_cast<const Index*>(bytes) + first;
  for (size_t i = 0; i < count; ++i) largest = std::max<uint32_t>(largest, p[i]);
  return largest;
}

}  // namespace

// GL reads whatever lies past the end of a buffer (or faults), where
// Direct3D's debug runtime would refuse; a bad mesh must not bring the
// program down, so draws are checked against the buffers' sizes. Index
// buffers are scanned once per unlock; only a draw that fails that quick
// test scans its own index range.
bool DeviceBase::verticesInside(const DrawCall& call) {
  uint64_t capacity[D3DMAX_STREAMS] = {UINT64_MAX, UINT64_MAX};
  // For each stream, capacity is how many vertices fit before the tightest element runs off the
  // buffer.
  for (const D3DVERTEXELEMENT9& e : state_.declaration->elements) {
    const StreamBinding& s = state_.streams[e.Stream];
    uint64_t end = (uint64_t)s.offset + e.Offset + elementBytes(e.Type);
    uint64_t length = s.buffer->data.length;
    // (length − end) / stride + 1: length 100, element ending at byte 24, stride 24 gives 4
    // vertices, the fourth ending at byte 96; stride 0 reuses one vertex, so any count fits.
    uint64_t n = end > length ? 0 : s.stride == 0 ? UINT64_MAX : (length - end) / s.stride + 1;
    capacity[e.Stream] = std::min(capacity[e.Stream], n);
  }
  uint64_t perVertex = UINT64_MAX;
  for (UINT s = 0; s < D3DMAX_STREAMS; ++s) {
    // The instance stream must hold one vertex per instance; every other stream must hold the
    // vertices the draw reads.
    if ((int)s == call.instanceStream) {
      if (call.instances > capacity[s]) return false;
    } else {
      perVertex = std::min(perVertex, capacity[s]);
    }
  }
  // Triangle lists only, so three vertices or indices per primitive.
  uint64_t count = (uint64_t)call.primitives * 3;
  // Non-indexed: the last vertex read is start + count − 1.
  if (!call.indexed) return call.start + count <= perVertex;
  if (call.baseVertex < 0) return false;
  BufferData& ib = state_.indices->data;
  bool shortIndices = ib.format == D3DFMT_INDEX16;
  // The whole buffer's largest index is cached until the next unlock clears it.
  if (!ib.maxIndexKnown) {
    size_t n = ib.length / (shortIndices ? 2 : 4);
    ib.maxIndex = shortIndices ? largestIndex<uint16_t>(ib.shadow.data(), 0, n)
                               : largestIndex<uint32_t>(ib.shadow.data(), 0, n);
    ib.maxIndexKnown = true;
  }
  // Quick test: if even the buffer's largest index fits, this draw's range must too.
  if ((uint64_t)ib.maxIndex + (uint64_t)call.baseVertex < perVertex) return true;
  // Otherwise only this draw's own indices decide.
  uint32_t largest = shortIndices ? largestIndex<uint16_t>(ib.shadow.data(), call.start, count)
                                  : largestIndex<uint32_t>(ib.shadow.data(), call.start, count);
  return (uint64_t)largest + (uint64_t)call.baseVertex < perVertex;
}

HRESULT DeviceBase::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  NOTE(type, startVertex, primitiveCount);
  // Only triangle lists are drawn.
  if (type != D3DPT_TRIANGLELIST) return D3DERR_INVALIDCALL;
  DrawCall call;
  call.start = startVertex;
  call.primitives = primitiveCount;
  HRESULT r = prepareDraw(call);
  // A draw of zero primitives is still checked, then succeeds without drawing.
  if (FAILED(r) || primitiveCount == 0) return r;
  return draw(call);
}

HRESULT DeviceBase::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) {
  NOTE(type, baseVertex, minIndex, numVertices, startIndex, primitiveCount);
  if (type != D3DPT_TRIANGLELIST || !state_.indices) return D3DERR_INVALIDCALL;
  DrawCall call;
  call.indexed = true;
  call.baseVertex = baseVertex;
  call.start = startIndex;
  call.primitives = primitiveCount;
  UINT indexSize = state_.indices->data.format == D3DFMT_INDEX16 ? 2 : 4;
  // The index range must lie inside the index buffer: start 10, 4 triangles of 16-bit indices
  // needs 44 bytes.
  if ((uint64_t)(startIndex + (uint64_t)primitiveCount * 3) * indexSize > state_.indices->data.length)
    return D3DERR_INVALIDCALL;
  HRESULT r = prepareDraw(call);
  if (FAILED(r) || primitiveCount == 0) return r;
  return draw(call);
}

HRESULT DeviceBase::createTexture(const Image& image, UINT levels, IDirect3DBaseTexture9** out) {
  *out = nullptr;
  UINT full = fullChainLength(image.width, image.height);
  // 0 or more levels than the full chain asks for the full chain, as fullChainLength computes it.
  UINT wanted = levels == 0 || levels > full ? full : levels;
  TextureData data;
  data.format = image.format;
  data.width = image.width;
  data.height = image.height;
  data.cube = image.cube;
  // Compressed data cannot be filtered down here, so it keeps the levels the
  // file holds; anything else gets the missing levels generated.
  data.levels = isCompressed(image.format) && wanted > image.levels ? image.levels : wanted;
  // The last argument asks the upload to generate the levels the image lacks.
  HRESULT r = uploadTexture(data, image, data.levels > image.levels);
  if (FAILED(r)) return r;
  // Cube and plain textures share the same data and differ only in the object handed out.
  if (image.cube) {
    auto* t = new CubeTexture(this, data);
    NOTE(image.width, data.levels, image.format, tag("cube", t));
    *out = t;
  } else {
    auto* t = new Texture(this, data);
    NOTE(image.width, image.height, data.levels, image.format, tag("tex", t));
    *out = t;
  }
  return D3D_OK;
}

}  // namespace Thornwick::gpu
