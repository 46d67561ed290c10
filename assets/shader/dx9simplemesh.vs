// Simple meshes (VertexP3N3T2): placed by the world matrix, lit in view
// space by the pixel shader. Matrices arrive transposed, one column per
// register: c0-c3 world, c4-c7 view, c8-c11 view-projection.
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
  float3 viewPos : TEXCOORD1;
  float3 viewNormal : TEXCOORD2;
};

VOut main(VIn i) {
  VOut o;
  float4 worldPos = mul(world, float4(i.pos, 1.0));
  o.pos = mul(viewProjection, worldPos);
  o.uv = i.uv;
  o.viewPos = mul(view, worldPos).xyz;
  o.viewNormal = mul(view, mul(world, float4(i.normal, 0.0))).xyz;
  return o;
}
