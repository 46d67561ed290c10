#pragma once
// The D3DX helpers the renderer uses: textures from image files and HLSL
// shaders compiled from source at load time.
//
// Textures: PNG and JPG (rows top first, so v = 0 is the image's top; PNG is
// A8R8G8B8, JPG X8R8G8B8) and DDS in A8R8G8B8, X8R8G8B8, DXT1 (with its 1-bit
// alpha), DXT3 and DXT5, 2D or a cube of six square faces (+X, -X, +Y, -Y,
// +Z, -Z) with their mips. The file's size is always used. MipLevels 0 or
// D3DX_DEFAULT asks for a full chain: a DDS's own chain when complete, else
// one generated (for compressed data, the levels the file holds). A missing
// or malformed file gives D3DXERR_INVALIDDATA and no texture.
//
// Shaders: D3DXCompileShaderFromFileA takes "vs_3_0" or "ps_3_0" and an entry
// point, compiles with glslang's HLSL front end (DX9-compatible mode) to
// SPIR-V and turns that into GLSL 330 with SPIRV-Cross. A failure answers
// E_FAIL with the compiler's message, as text, in the error buffer.
// The HLSL our shader sources keep to:
// - Vertex inputs by Direct3D semantic (POSITION, NORMAL, TEXCOORD0-7,
//   TANGENT, BINORMAL, BLENDINDICES, BLENDWEIGHT, COLOR0-1).
// - The vertex position output is SV_Position (POSITION would become an
//   ordinary varying, so the compiler rejects it as an output).
// - Varyings match between stages by semantic (TEXCOORDn, COLORn, ...) and
//   must have the same type on both sides.
// - Pixel output COLOR0 or SV_Target.
// - Float constants are globals with register(cN): float4, float4 arrays,
//   float4x4 M used as mul(M, v) (a matrix takes four registers, one column
//   each, as Direct3D 9 packs it). Only floats may be globals.
// - Integer constants live in `cbuffer <name> : register(b1) { int4 ...; }`,
//   declared in register order (register iN at the Nth int4), because
//   glslang does not accept register(iN); pixel shaders only.
// - Samplers: sampler2D or samplerCUBE with register(sN), read with tex2D,
//   tex2Dlod, texCUBE. Vertex shaders sample nothing.
// - No bool registers, no #include, no macros from the caller.
#include "platform/gpu/d3d9.h"

constexpr HRESULT D3DXERR_INVALIDDATA = (HRESULT)0x88760B59u;
constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
};
class ID3DXInclude;
struct PALETTEENTRY;

class ID3DXBuffer : public IUnknown {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// Handed out by the compiler and only ever released: the layer binds
// constants by register, so nothing asks the table anything.
class ID3DXConstantTable : public IUnknown {};

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR file, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                     PALETTEENTRY* palette, IDirect3DTexture9** texture);

HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* device, LPCSTR file, UINT size, UINT mipLevels,
                                         DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                         DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                         PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);

// Why the last of the two texture loads above failed on this thread: the
// file's name and what is wrong with it ("...: it is missing", "...: not a
// PNG, JPG or DDS file"); empty after one that succeeded. D3DX itself keeps no reason;
// the renderer reads it to say once why a texture stays blank.
const char* D3DXGetLastTextureError();

// Macros and include handlers are not supported (non-null ones fail).
HRESULT D3DXCompileShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, ID3DXInclude* include,
                                   LPCSTR entryPoint, LPCSTR profile, DWORD flags, ID3DXBuffer** shader,
                                   ID3DXBuffer** errors, ID3DXConstantTable** constants);
