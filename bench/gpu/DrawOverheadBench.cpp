// What the GPU layer costs per draw call: the renderer's usual per-draw work
// (a world matrix, a pixel constant, a render state and a texture changed,
// then one small indexed draw) on the headless GL device (llvmpipe) and on
// the null device, beside the same draws with nothing changed between them.
// Prints microseconds per draw; asserts nothing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/d3dx9.h"

namespace {

// Each run divides its elapsed time by this count, so 0.1 s over 20000 draws prints as 0.1 * 1e6 /
// 20000 = 5 microseconds per draw.
constexpr int kDraws = 20000;

// Holds what build creates and release frees; the device is not among the objects release frees,
// so measure releases it separately, after release.
struct Scene {
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  IDirect3DVertexDeclaration9* decl = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
};

// Compiles the fixture's "main" for the given profile and returns the code, which the caller must
// Release; on failure it prints the compiler's messages, or just the path when there are none, and
// returns nullptr.
ID3DXBuffer* compile(const char* name, const char* profile) {
  std::string path = std::string(OSTREL_SOURCE_DIR) + "/tests/gpu/fixtures/" + name;
  ID3DXBuffer *code = nullptr, *errors = nullptr;
  if (FAILED(D3DXCompileShaderFromFileA(path.c_str(), nullptr, nullptr, "main", profile, 0x8000, &code, &errors,
                                        nullptr))) {
    std::fprintf(stderr, "%s\n", errors ? (const char*)errors->GetBufferPointer() : path.c_str());
    if (errors) errors->Release();
    return nullptr;
  }
  return code;
}

// Creates and binds everything once (shaders, declaration, a one-triangle vertex and index
// buffer), so that run issues only constant and state changes and draws; false only when a shader
// fails to compile.
bool build(Scene& s) {
  ID3DXBuffer* vsCode = compile("quad.vs", "vs_3_0");
  ID3DXBuffer* psCode = compile("colour.ps", "ps_3_0");
  if (!vsCode || !psCode) return false;
  s.device->CreateVertexShader((const DWORD*)vsCode->GetBufferPointer(), &s.vs);
  s.device->CreatePixelShader((const DWORD*)psCode->GetBufferPointer(), &s.ps);
  vsCode->Release();
  psCode->Release();
  // Position as three floats at byte 0 and texture coordinates as two floats at byte 12 make a
  // 20-byte vertex, the stride given to SetStreamSource below.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  s.device->CreateVertexDeclaration(elements, &s.decl);
  // Three vertices of five floats each, a small triangle at depth 0.5; sizeof v is 3 * 5 * 4 = 60
  // bytes.
  const float v[3][5] = {{0, 0.1f, 0.5f, 0, 0}, {0.1f, -0.1f, 0.5f, 0, 0}, {-0.1f, -0.1f, 0.5f, 0, 0}};
  const uint16_t i[3] = {0, 1, 2};
  void* p = nullptr;
  s.device->CreateVertexBuffer(sizeof v, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &s.vb, nullptr);
  s.vb->Lock(0, 0, &p, 0);
  std::memcpy(p, v, sizeof v);
  s.vb->Unlock();
  s.device->CreateIndexBuffer(sizeof i, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &s.ib, nullptr);
  s.ib->Lock(0, 0, &p, 0);
  std::memcpy(p, i, sizeof i);
  s.ib->Unlock();
  s.device->SetVertexShader(s.vs);
  s.device->SetPixelShader(s.ps);
  s.device->SetVertexDeclaration(s.decl);
  s.device->SetStreamSource(0, s.vb, 0, 20);
  s.device->SetIndices(s.ib);
  return true;
}

// Releases in the reverse of creation order and skips any object left null.
void release(Scene& s) {
  for (IUnknown* o : {(IUnknown*)s.ib, (IUnknown*)s.vb, (IUnknown*)s.decl, (IUnknown*)s.ps, (IUnknown*)s.vs})
    if (o) o->Release();
}

// None draws alone, Constants adds the two constant uploads before each draw, and
// ConstantsAndStates adds a render and a sampler state on top of those.
enum class Changes { None, Constants, ConstantsAndStates };

// Microseconds per draw, with what changes before each draw.
double run(Scene& s, Changes changes) {
  // An identity matrix spanning four vertex constant registers; only world[3] varies between
  // draws.
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float colour[4] = {1, 0.5f, 0.25f, 1};
  s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  s.device->Present(nullptr, nullptr, nullptr, nullptr);  // settles the program before timing
  auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < kDraws; ++n) {
    if (changes != Changes::None) {
      // The values cycle with n (seven values for world[3], five for colour[1]), so consecutive
      // draws send different constants.
      world[3] = (float)(n % 7) * 0.01f;
      colour[1] = (float)(n % 5) * 0.2f;
      // Four vertex registers plus one pixel register are the five constant registers the printed
      // line mentions.
      s.device->SetVertexShaderConstantF(0, world, 4);
      s.device->SetPixelShaderConstantF(0, colour, 1);
    }
    if (changes == Changes::ConstantsAndStates) {
      // n & 1 flips on every draw, so each call sets a value different from the previous draw's
      // rather than repeating it.
      s.device->SetRenderState(D3DRS_CULLMODE, n & 1 ? D3DCULL_NONE : D3DCULL_CCW);
      s.device->SetSamplerState(0, D3DSAMP_MINFILTER, n & 1 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    }
    // A triangle list over vertices 0 to 2 starting at index 0: one triangle per draw.
    s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
  }
  s.device->Present(nullptr, nullptr, nullptr, nullptr);  // waits for the GL queue through the blit
  std::vector<uint32_t> pixels;
  UINT w, h;
  // The pixels are read back before the clock stops, so the timed stretch covers the device
  // finishing the draws, not only queueing them.
  Thornwick::gpu::readBackBuffer(s.device, pixels, w, h);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds * 1e6 / kDraws;
}

// Owns d3d: every path that receives a non-null one releases it, and the three variants run in
// order on the same device and scene.
void measure(const char* name, IDirect3D9* d3d) {
  if (!d3d) {
    std::printf("%-5s not available\n", name);
    return;
  }
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 16;
  pp.BackBufferHeight = 16;
  pp.Windowed = TRUE;
  Scene s;
  // Either a failed device creation or a failed build prints the same unavailable line.
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &pp, &s.device)) || !build(s)) {
    std::printf("%-5s device not available\n", name);
    d3d->Release();
    return;
  }
  Thornwick::gpu::setRecording(s.device, false);
  double plain = run(s, Changes::None);
  double constants = run(s, Changes::Constants);
  double states = run(s, Changes::ConstantsAndStates);
  std::printf("%-5s %8.3f us per draw with nothing changed, %8.3f with 5 constant registers changed, %8.3f with "
              "a render and a sampler state changed too (%d draws each)\n",
              name, plain, constants, states, kDraws);
  release(s);
  s.device->Release();
  d3d->Release();
}

// The overlay's text pattern: the 256 KB glyph instance buffer locked whole
// with DISCARD, 32 glyphs written, one instanced draw of the unit quad.
void measureText(const char* name, IDirect3D9* d3d) {
  // A 16x16 windowed back buffer keeps the pixel cost negligible, so the figure is mostly the
  // per-request work.
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 16;
  pp.BackBufferHeight = 16;
  pp.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  // A null d3d and a failed device both print the unavailable line; only a non-null d3d is
  // released.
  if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &pp, &device))) {
    std::printf("%-5s not available\n", name);
    if (d3d) d3d->Release();
    return;
  }
  Thornwick::gpu::setRecording(device, false);
  ID3DXBuffer* vsCode = compile("glyphs.vs", "vs_3_0");
  ID3DXBuffer* psCode = compile("vertexcolour.ps", "ps_3_0");
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  device->CreateVertexShader((const DWORD*)vsCode->GetBufferPointer(), &vs);
  device->CreatePixelShader((const DWORD*)psCode->GetBufferPointer(), &ps);
  vsCode->Release();
  psCode->Release();
  // Stream 0 holds the quad (float2 position, float2 coordinates, 16 bytes per vertex); stream 1
  // holds two float4 per glyph at bytes 0 and 16, 32 bytes per instance; these strides are the
  // ones SetStreamSource receives.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                        {1, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  device->CreateVertexDeclaration(elements, &decl);
  // Four corners with their coordinates; indices 1,0,2 and 3,1,2 make the quad's two triangles.
  const float quad[4][4] = {{-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 1, 1}};
  const uint16_t indices[6] = {1, 0, 2, 3, 1, 2};
  IDirect3DVertexBuffer9 *vb = nullptr, *instances = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  void* p = nullptr;
  device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, quad, sizeof quad);
  vb->Unlock();
  device->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  // 262144 bytes is 256 KB; at 32 bytes per glyph that holds 8192 glyphs, while each request
  // writes only 32 of them (1024 bytes).
  device->CreateVertexBuffer(262144, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &instances, nullptr);
  device->SetVertexShader(vs);
  device->SetPixelShader(ps);
  device->SetVertexDeclaration(decl);
  device->SetIndices(ib);
  device->SetStreamSource(0, vb, 0, 16);
  device->SetStreamSource(1, instances, 0, 32);
  constexpr int kRequests = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRequests; ++r) {
    // Offset 0 and size 0 lock the whole buffer; DISCARD lets the device hand out fresh memory
    // instead of waiting for the previous draw to finish reading it.
    instances->Lock(0, 0, &p, D3DLOCK_DISCARD);
    auto* glyph = static_cast<float*>(p);
    for (int g = 0; g < 32; ++g, glyph += 8) {
      // Each glyph's first float4 moves 0.06 further along x from -1, so the 32 glyphs span -1 to
      // 0.86; its second float4 is all ones.
      const float one[8] = {-1 + g * 0.06f, 0, 0.05f, 0.05f, 1, 1, 1, 1};
      std::memcpy(glyph, one, sizeof one);
    }
    instances->Unlock();
    // Stream 0's quad is repeated for 32 instances while stream 1 advances one glyph per instance,
    // so a single draw of 4 vertices and 2 triangles covers all 32 glyphs.
    device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 32);
    device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
    // Restoring both frequencies to 1 after every draw is part of each request's timed cost.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
  }
  std::vector<uint32_t> pixels;
  UINT w, h;
  Thornwick::gpu::readBackBuffer(device, pixels, w, h);
  double us = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e6 / kRequests;
  std::printf("%-5s %8.3f us per text request (256 KB DISCARD lock, 32 glyphs, one instanced draw)\n", name, us);
  // Releases in reverse order of creation, ending with the device and then d3d.
  for (IUnknown* o : {(IUnknown*)instances, (IUnknown*)ib, (IUnknown*)vb, (IUnknown*)decl, (IUnknown*)ps,
                      (IUnknown*)vs, (IUnknown*)device, (IUnknown*)d3d})
    o->Release();
}

}  // namespace

// Each call gets its own IDirect3D9 and releases it; a missing device prints one line and the
// remaining measurements still run.
int main() {
  std::printf("GPU layer overhead per draw call (16x16 back buffer, one small triangle each)\n");
  measure("null", Thornwick::gpu::createNullDirect3D9());
  measure("gl", Thornwick::gpu::createHeadlessDirect3D9(16, 16));
  measureText("null", Thornwick::gpu::createNullDirect3D9());
  measureText("gl", Thornwick::gpu::createHeadlessDirect3D9(16, 16));
  return 0;
}
