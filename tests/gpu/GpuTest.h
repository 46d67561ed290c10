/*
 * Gives the GPU layer's tests a fixture and helpers around a headless GL device with a kSize x
 * kSize back buffer and a D24S8 depth buffer. SetUp creates the device, a vertex declaration
 * matching Vertex, and the quad vertex shader, then loads an identity world matrix. A test fills
 * buffers with vertices(), sets c0 with setColour(), draws with drawTriangles() and checks colours
 * with pixel() and near(). Vertex buffers made through vertexBytes() are kept in `buffers` and
 * released in TearDown before the device.
 */
#pragma once
// Shared by the GPU layer's tests: a headless GL device on a small back
// buffer, shaders from the fixtures, quads, image files written for a test,
// and pixels read back with a tolerance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/d3dx9.h"

namespace gputest {

constexpr UINT kSize = 64;

inline uint32_t argb(int a, int r, int g, int b) { return D3DCOLOR_ARGB(a, r, g, b); }

// Channels within `tolerance` of each other.
inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (int)((actual >> shift) & 0xFF), e = (int)((expected >> shift) & 0xFF);
    if (a - e > tolerance || e - a > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "got 0x%08X, expected 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Vertex of the quads: position and texture coordinate.
struct Vertex {
  float x, y, z, u, v;
};

template <class T>
void release(T*& p) {
  // Nulling the pointer makes a second release of the same member do nothing.
  if (p) p->Release();
  p = nullptr;
}

class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = Thornwick::gpu::createHeadlessDirect3D9(kSize, kSize);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    // Texture coordinates start at byte 12, after Vertex's three position floats.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    quadVs = vertexShader("quad.vs");
    ASSERT_NE(quadVs, nullptr);
    // World constants c0..c3 start as identity, so tests that never call setWorld draw in clip
    // space.
    setWorld(identity());
  }

  void TearDown() override {
    // Buffers go before the device, and the device before d3d, that created them.
    for (auto* b : buffers) b->Release();
    release(quadVs);
    release(declaration);
    release(device);
    release(d3d);
  }

  static std::vector<float> identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

  // A matrix given row by row for column vectors goes to the shader
  // transposed, as the renderer hands its matrices over.
  void setWorld(const std::vector<float>& rowMajor) {
    float t[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) t[c * 4 + r] = rowMajor[r * 4 + c];
    ASSERT_EQ(device->SetVertexShaderConstantF(0, t, 4), D3D_OK);
  }

  static std::string fixture(const std::string& name) { return "tests/gpu/fixtures/" + name; }

  ID3DXBuffer* compile(const std::string& name, const char* profile, std::string* errors = nullptr) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errs = nullptr;
    ID3DXConstantTable* table = nullptr;
    HRESULT r = D3DXCompileShaderFromFileA(fixture(name).c_str(), nullptr, nullptr, "main", profile,
                                           D3DXSHADER_OPTIMIZATION_LEVEL3, &code, &errs, &table);
    // Error text goes to the caller's string if one is passed; otherwise any text, even alongside
    // a successful compile, fails the test.
    if (errs) {
      if (errors) *errors = (const char*)errs->GetBufferPointer();
      else ADD_FAILURE() << (const char*)errs->GetBufferPointer();
      errs->Release();
    }
    // The constant table is released unused.
    if (table) table->Release();
    if (FAILED(r)) return nullptr;
    // The caller owns the returned bytecode buffer.
    return code;
  }

  IDirect3DVertexShader9* vertexShader(const std::string& name) {
    ID3DXBuffer* code = compile(name, "vs_3_0");
    if (!code) return nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    EXPECT_EQ(device->CreateVertexShader((const DWORD*)code->GetBufferPointer(), &shader), D3D_OK);
    // The bytecode is released once the shader exists; the caller releases the shader, which is
    // null if compiling failed.
    code->Release();
    return shader;
  }

  IDirect3DPixelShader9* pixelShader(const std::string& name) {
    ID3DXBuffer* code = compile(name, "ps_3_0");
    if (!code) return nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader((const DWORD*)code->GetBufferPointer(), &shader), D3D_OK);
    code->Release();
    return shader;
  }

  // A managed write-only vertex buffer holding the bytes, released with the test.
  IDirect3DVertexBuffer9* vertexBytes(const void* data, UINT bytes) {
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    if (!vb) return nullptr;
    fill(vb, data, bytes);
    // Recording the buffer here is what lets TearDown release it.
    buffers.push_back(vb);
    return vb;
  }

  IDirect3DVertexBuffer9* vertices(const std::vector<Vertex>& list) {
    return vertexBytes(list.data(), (UINT)(list.size() * sizeof(Vertex)));
  }

  // An index buffer holding the indices; the caller releases it.
  template <class Index>
  IDirect3DIndexBuffer9* indexBuffer(const std::vector<Index>& list) {
    IDirect3DIndexBuffer9* ib = nullptr;
    UINT bytes = (UINT)(list.size() * sizeof(Index));
    // Two-byte index types give 16-bit indices, any other size 32-bit.
    D3DFORMAT format = sizeof(Index) == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    EXPECT_EQ(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    if (ib) fill(ib, list.data(), bytes);
    return ib;
  }

  template <class Buffer>
  static void fill(Buffer* buffer, const void* data, UINT bytes, DWORD flags = 0) {
    void* p = nullptr;
    // A failed ASSERT returns from fill early, leaving the buffer unfilled.
    ASSERT_EQ(buffer->Lock(0, bytes, &p, flags), D3D_OK);
    std::memcpy(p, data, bytes);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
  }

  // A rectangle in clip space at depth z, uv (0,0) at its top left; its two
  // triangles are clockwise on screen, as the renderer's quads are.
  static std::vector<Vertex> rectangle(float x0, float y0, float x1, float y1, float z) {
    // y1 is the top edge, so the first triangle runs top left, top right, bottom left.
    return {{x0, y1, z, 0, 0}, {x1, y1, z, 1, 0}, {x0, y0, z, 0, 1},
            {x0, y0, z, 0, 1}, {x1, y1, z, 1, 0}, {x1, y0, z, 1, 1}};
  }
  static std::vector<Vertex> screen(float z = 0.5f) { return rectangle(-1, -1, 1, 1, z); }

  void drawTriangles(IDirect3DVertexBuffer9* vb, UINT triangles, IDirect3DPixelShader9* ps,
                     IDirect3DVertexShader9* vs = nullptr) {
    // Every piece of draw state is set again on each call, since tests change shaders and streams
    // between draws.
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(vs ? vs : quadVs), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles), D3D_OK);
  }

  void setColour(float r, float g, float b, float a = 1) {
    const float c[4] = {r, g, b, a};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, c, 1), D3D_OK);
  }

  // Depth is cleared to 1, so any draw at z from 0 to 1 passes the depth test.
  void clear(D3DCOLOR colour) { ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1, 0), D3D_OK); }

  uint32_t pixel(UINT x, UINT y) {
    std::vector<uint32_t> p;
    UINT w = 0, h = 0;
    // Reads back the whole buffer on every call, row by row.
    EXPECT_TRUE(Thornwick::gpu::readBackBuffer(device, p, w, h));
    // Out-of-range coordinates return a sentinel that near() will reject.
    if (x >= w || y >= h) return 0xDEADBEEF;
    return p[y * w + x];
  }

  // Where tests write the image files they load.
  static std::string scratch(const std::string& name) {
    // The process id in the directory name keeps concurrent test processes apart.
    auto dir = std::filesystem::temp_directory_path() / ("ostrel_gpu_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DVertexShader9* quadVs = nullptr;
  std::vector<IDirect3DVertexBuffer9*> buffers;
};

}  // namespace gputest
