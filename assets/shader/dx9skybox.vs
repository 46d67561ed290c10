// The sky: the unit cube (VertexP3) seen from inside, looked up in the cube
// texture along each corner's direction. The corners go through the
// view-projection in c0-c3 as directions (w = 0), so the camera's position
// plays no part and the sky stays around it at any distance; depth is put
// just inside the far plane, where nothing can clip it.
float4x4 viewProjection : register(c0);

struct VIn {
  float3 pos : POSITION;
};

struct VOut {
  float4 pos : SV_Position;
  float3 direction : TEXCOORD0;
};

VOut main(VIn i) {
  VOut o;
  float4 clip = mul(viewProjection, float4(i.pos, 0.0));
  o.pos = float4(clip.xy, clip.w * 0.999, clip.w);
  o.direction = i.pos;
  return o;
}
