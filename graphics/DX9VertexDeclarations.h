#pragma once
// The eight vertex layouts of the renderer, process-wide, created with the
// device in this order and released with it in reverse order. Each is null
// outside the device's life.
//
//  # name                 stream 0 (offset type usage)                      stride
//  0 VertexP3             0 FLOAT3 POSITION                                  12
//  1 VertexP3T2           + 12 FLOAT2 TEXCOORD0                              20
//  2 VertexP3N3T2         0 POSITION, 12 FLOAT3 NORMAL, 24 FLOAT2 TEXCOORD0  32
//  3 VertexP2             0 FLOAT2 POSITION                                  8
//  4 VertexP2T2           0 FLOAT2 POSITION, 8 FLOAT2 TEXCOORD0              16
//  5 VertexP3N3T2TB       as 2, 32 FLOAT3 TANGENT, 44 FLOAT3 BINORMAL        56
//  6 VertexSkinned        as 5, 56 UBYTE4 BLENDINDICES, 60 FLOAT4 BLENDWEIGHT 76
//  7 VertexP2T2Instanced  as 4; stream 1: 0 FLOAT4 TEXCOORD1,                16 / 32
//                         16 FLOAT4 TEXCOORD2
// Blend indices are UBYTE4, read as the whole numbers 0 to 255.
#include "platform/gpu/d3d9.h"

namespace Thornwick {

extern IDirect3DVertexDeclaration9* VertexP3;
extern IDirect3DVertexDeclaration9* VertexP3T2;
extern IDirect3DVertexDeclaration9* VertexP3N3T2;
extern IDirect3DVertexDeclaration9* VertexP2;
extern IDirect3DVertexDeclaration9* VertexP2T2;
extern IDirect3DVertexDeclaration9* VertexP3N3T2TB;
extern IDirect3DVertexDeclaration9* VertexSkinned;
extern IDirect3DVertexDeclaration9* VertexP2T2Instanced;

// False when the device refused one (those made before it are kept, to be
// released with the rest).
bool createVertexDeclarations(IDirect3DDevice9* device);
void releaseVertexDeclarations();

}  // namespace Thornwick
