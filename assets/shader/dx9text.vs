// Glyphs, one instance each: the unit 2D quad on stream 0 (VertexP2T2) and,
// per instance on stream 1, the glyph's centre and size in clip space
// (TEXCOORD1) and its rectangle in the font page: top-left u, v, width and
// height (TEXCOORD2).
struct VIn {
  float2 pos : POSITION;
  float2 uv : TEXCOORD0;
  float4 placement : TEXCOORD1;
  float4 pageRect : TEXCOORD2;
};

struct VOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

VOut main(VIn i) {
  VOut o;
  o.pos = float4(i.placement.xy + i.pos * i.placement.zw, 0.0, 1.0);
  o.uv = i.pageRect.xy + i.uv * i.pageRect.zw;
  return o;
}
