// A textured quad in the scene: a VertexP3N3T2 mesh with the shape pass's
// constants (c0-c3 world, c4-c7 view, c8-c11 view-projection, transposed).
float4x4 world : register(c0);
float4x4 view : register(c4);
float4x4 viewProjection : register(c8);

struct VIn {
  float3 pos : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};

struct VOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

VOut main(VIn i) {
  VOut o;
  o.pos = mul(viewProjection, mul(world, float4(i.pos, 1.0)));
  o.uv = i.uv;
  return o;
}
