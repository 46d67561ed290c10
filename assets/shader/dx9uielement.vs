// A screen sprite: the unit 2D quad (VertexP2T2) placed in clip space by
// c0 = (centre x, centre y, width, height).
float4 placement : register(c0);

struct VIn {
  float2 pos : POSITION;
  float2 uv : TEXCOORD0;
};

struct VOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

VOut main(VIn i) {
  VOut o;
  o.pos = float4(placement.xy + i.pos * placement.zw, 0.0, 1.0);
  o.uv = i.uv;
  return o;
}
