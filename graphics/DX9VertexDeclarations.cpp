/*
 * Holds the renderer's vertex layouts as element arrays and links each one to its global pointer
 * through one table. Creation walks that table forward and release walks it backward, so a new
 * layout needs only its array and one entry in the table. Each pointer is written only through the
 * entry's address, which is why the globals are defined here and not in a header struct.
 */
#include "graphics/DX9VertexDeclarations.h"

namespace Thornwick {

IDirect3DVertexDeclaration9* VertexP3 = nullptr;
IDirect3DVertexDeclaration9* VertexP3T2 = nullptr;
IDirect3DVertexDeclaration9* VertexP3N3T2 = nullptr;
IDirect3DVertexDeclaration9* VertexP2 = nullptr;
IDirect3DVertexDeclaration9* VertexP2T2 = nullptr;
IDirect3DVertexDeclaration9* VertexP3N3T2TB = nullptr;
IDirect3DVertexDeclaration9* VertexSkinned = nullptr;
IDirect3DVertexDeclaration9* VertexP2T2Instanced = nullptr;

namespace {

// A shorthand so that every element row fits on one line.
constexpr BYTE kDefault = D3DDECLMETHOD_DEFAULT;

// Every array ends with D3DDECL_END(), which is how the device finds the element count.
const D3DVERTEXELEMENT9 kP3[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
    D3DDECL_END(),
};
const D3DVERTEXELEMENT9 kP3T2[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};
// Each offset is the one before plus that element's size: FLOAT3 takes 12 bytes, so the normal
// starts at 12 and the texture coordinates at 24.
const D3DVERTEXELEMENT9 kP3N3T2[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};
const D3DVERTEXELEMENT9 kP2[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_POSITION, 0},
    D3DDECL_END(),
};
const D3DVERTEXELEMENT9 kP2T2[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_POSITION, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};
const D3DVERTEXELEMENT9 kP3N3T2TB[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};
// UBYTE4 takes 4 bytes, so the blend weights start at 60 and end at 76, the stride of this layout.
const D3DVERTEXELEMENT9 kSkinned[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_BINORMAL, 0},
    {0, 56, D3DDECLTYPE_UBYTE4, kDefault, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 60, D3DDECLTYPE_FLOAT4, kDefault, D3DDECLUSAGE_BLENDWEIGHT, 0},
    D3DDECL_END(),
};
// The rows for stream 1 restart at offset 0, and their usage indices 1 and 2 keep them apart from
// the TEXCOORD0 of stream 0.
const D3DVERTEXELEMENT9 kP2T2Instanced[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_POSITION, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
    {1, 0, D3DDECLTYPE_FLOAT4, kDefault, D3DDECLUSAGE_TEXCOORD, 1},
    {1, 16, D3DDECLTYPE_FLOAT4, kDefault, D3DDECLUSAGE_TEXCOORD, 2},
    D3DDECL_END(),
};

// The address of the global, not its value, so that creation and release can write the pointer
// itself.
struct Entry {
  IDirect3DVertexDeclaration9** declaration;
  const D3DVERTEXELEMENT9* elements;
};

// Creation order; release runs it backwards.
const Entry kDeclarations[] = {
    {&VertexP3, kP3},         {&VertexP3T2, kP3T2},         {&VertexP3N3T2, kP3N3T2},
    {&VertexP2, kP2},         {&VertexP2T2, kP2T2},         {&VertexP3N3T2TB, kP3N3T2TB},
    {&VertexSkinned, kSkinned}, {&VertexP2T2Instanced, kP2T2Instanced},
};

}  // namespace

bool createVertexDeclarations(IDirect3DDevice9* device) {
  for (const Entry& entry : kDeclarations) {
    // The loop stops at the first refusal; that slot is set back to null so release does not touch
    // it, and the entries after it stay null.
    if (FAILED(device->CreateVertexDeclaration(entry.elements, entry.declaration))) {
      *entry.declaration = nullptr;
      return false;
    }
  }
  return true;
}

void releaseVertexDeclarations() {
  // The index is signed so that the test i >= 0 can end the loop; an unsigned count would wrap
  // past zero.
  for (int i = (int)(sizeof kDeclarations / sizeof kDeclarations[0]) - 1; i >= 0; --i) {
    IDirect3DVertexDeclaration9*& declaration = *kDeclarations[i].declaration;
    // The null test skips layouts that were never made, and nulling each pointer makes a second
    // release do nothing.
    if (declaration) declaration->Release();
    declaration = nullptr;
  }
}

}  // namespace Thornwick
