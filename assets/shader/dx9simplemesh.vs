// Simple meshes (VertexP3N3T2): placed by the world matrix and lit at each
// vertex (see dx9staticmesh.vs for the lights in c12-c27). Matrices
// arrive transposed, one column per register: c0-c3 world, c4-c7 view,
// c8-c11 view-projection.
float4x4 world : register(c0);
float4x4 view : register(c4);
float4x4 viewProjection : register(c8);
float4 vertexLights[8] : register(c12);
float4 vertexLightColours[8] : register(c20);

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
  float3 light : TEXCOORD3;
  float4 toPixelLight : TEXCOORD4;
};

// As in dx9staticmesh.vs.
void vertexLight(int k, float3 viewPos, float3 n, inout float3 light, inout float4 toPixelLight) {
  float kind = vertexLights[k].w;
  float3 way = vertexLights[k].xyz - viewPos * min(kind, 1.0);
  bool pixel = kind > 1.5;
  toPixelLight = pixel ? float4(way, dot(n, way)) : toPixelLight;
  light += (pixel ? 0.0 : 1.0) * vertexLightColours[k].rgb * saturate(dot(n, normalize(way)));
}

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
  o.light = lightAt(o.viewPos, o.viewNormal, o.toPixelLight);
  return o;
}
