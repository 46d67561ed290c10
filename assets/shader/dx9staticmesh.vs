// Static meshes (VertexP3N3T2TB): placed by the world matrix; the normal,
// tangent and binormal go to view space for the normal map, and the
// surface is lit at each vertex. Feeds dx9skinnedmesh.ps, so its output
// matches dx9skinnedmesh.vs exactly. c0-c3 world, c4-c7 view, c8-c11
// view-projection (transposed); the lights in c12-c27 (see vertexLight).
float4x4 world : register(c0);
float4x4 view : register(c4);
float4x4 viewProjection : register(c8);
float4 vertexLights[8] : register(c12);
float4 vertexLightColours[8] : register(c20);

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
  float3 light : TEXCOORD5;
  float4 toPixelLight : TEXCOORD6;
};

// The merged lights, lit at a vertex: each light k is vertexLights[k], the
// unit vector toward a directional light (w 0) or a point light's position
// (w 1, or 2 for the one the pixel shader finishes), and
// vertexLightColours[k] its colour (already times alpha; 0 for a slot
// without a light; the w of the first two hold how many lights are
// directional and how many there are). A light adds its diffuse part to
// `light`; for the light finished per pixel, `toPixelLight` takes the way to
// it and how squarely the surface faces it (the way's dot with the unit
// normal n), which the pixels take in proportion, as they would their own.
void vertexLight(int k, float3 viewPos, float3 n, inout float3 light, inout float4 toPixelLight) {
  float kind = vertexLights[k].w;
  float3 way = vertexLights[k].xyz - viewPos * min(kind, 1.0);
  bool pixel = kind > 1.5;
  toPixelLight = pixel ? float4(way, dot(n, way)) : toPixelLight;
  light += (pixel ? 0.0 : 1.0) * vertexLightColours[k].rgb * saturate(dot(n, normalize(way)));
}

// The lights' sum on a surface at viewPos facing viewNormal (view space).
// The first four unrolled (llvmpipe runs a loop's every turn at a cost of
// its own), then any more.
float3 lightAt(float3 viewPos, float3 viewNormal, out float4 toPixelLight) {
  float3 n = normalize(viewNormal);
  float3 light = float3(0.0, 0.0, 0.0);
  toPixelLight = float4(0.0, 0.0, 1.0, 0.0);
  [unroll] for (int k = 0; k < 4; ++k)
    vertexLight(k, viewPos, n, light, toPixelLight);
  for (int m = 4; m < (int)vertexLightColours[1].w; ++m)
    vertexLight(m, viewPos, n, light, toPixelLight);
  return light;
}

VOut main(VIn i) {
  VOut o;
  float4 worldPos = mul(world, float4(i.pos, 1.0));
  o.pos = mul(viewProjection, worldPos);
  o.uv = i.uv;
  o.viewPos = mul(view, worldPos).xyz;
  o.viewNormal = mul(view, mul(world, float4(i.normal, 0.0))).xyz;
  o.viewTangent = mul(view, mul(world, float4(i.tangent, 0.0))).xyz;
  o.viewBinormal = mul(view, mul(world, float4(i.binormal, 0.0))).xyz;
  o.light = lightAt(o.viewPos, o.viewNormal, o.toPixelLight);
  return o;
}
