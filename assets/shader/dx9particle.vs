// Particles: camera-facing quads already built in view space (VertexP3T2),
// so only the projection in c0-c3 (transposed) is applied.
float4x4 projection : register(c0);

struct VIn {
  float3 pos : POSITION;
  float2 uv : TEXCOORD0;
};

struct VOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

VOut main(VIn i) {
  VOut o;
  o.pos = mul(projection, float4(i.pos, 1.0));
  o.uv = i.uv;
  return o;
}
