// Static meshes (VertexP3N3T2TB): placed by the world matrix; the normal,
// tangent and binormal go to view space for the normal map. Feeds
// dx9skinnedmesh.ps, so its output matches dx9skinnedmesh.vs exactly.
// c0-c3 world, c4-c7 view, c8-c11 view-projection (transposed).
float4x4 world : register(c0);
float4x4 view : register(c4);
float4x4 viewProjection : register(c8);

struct VIn {
  float3 pos : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
};

struct VOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float3 viewPos : TEXCOORD1;
  float3 viewNormal : TEXCOORD2;
  float3 viewTangent : TEXCOORD3;
  float3 viewBinormal : TEXCOORD4;
};

VOut main(VIn i) {
  VOut o;
  float4 worldPos = mul(world, float4(i.pos, 1.0));
  o.pos = mul(viewProjection, worldPos);
  o.uv = i.uv;
  o.viewPos = mul(view, worldPos).xyz;
  o.viewNormal = mul(view, mul(world, float4(i.normal, 0.0))).xyz;
  o.viewTangent = mul(view, mul(world, float4(i.tangent, 0.0))).xyz;
  o.viewBinormal = mul(view, mul(world, float4(i.binormal, 0.0))).xyz;
  return o;
}
