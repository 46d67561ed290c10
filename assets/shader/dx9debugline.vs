// Debug lines: VertexP3 points through the view-projection in c0-c3.
float4x4 viewProjection : register(c0);

struct VIn {
  float3 pos : POSITION;
};

struct VOut {
  float4 pos : SV_Position;
};

VOut main(VIn i) {
  VOut o;
  o.pos = mul(viewProjection, float4(i.pos, 1.0));
  return o;
}
