// Skinned meshes (VertexSkinned): each vertex follows up to four bones by
// its blend weights. Bone i's skinning matrix is three rows at c(12 + 3i)
// to c(14 + 3i) (x, y and z of the moved point, each a dot product with the
// point and 1), for at most 81 bones (c12 to c254); blend indices arrive as
// the whole numbers 0 to 255. Then as dx9staticmesh.vs: c0-c3 world, c4-c7
// view, c8-c11 view-projection, lit at the vertex, the lights in c256-c271
// (past the bones, in registers our device has beyond Direct3D 9's 256) in
// place of c12-c27.
float4x4 world : register(c0);
float4x4 view : register(c4);
float4x4 viewProjection : register(c8);
float4 boneRows[243] : register(c12);
float4 vertexLights[8] : register(c256);
float4 vertexLightColours[8] : register(c264);

struct VIn {
  float3 pos : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
  float4 bones : BLENDINDICES;
  float4 weights : BLENDWEIGHT;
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

float3 moved(int bone, float4 v) {
  int r = bone * 3;
  return float3(dot(boneRows[r], v), dot(boneRows[r + 1], v), dot(boneRows[r + 2], v));
}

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
  float3 pos = float3(0.0, 0.0, 0.0);
  float3 normal = float3(0.0, 0.0, 0.0);
  float3 tangent = float3(0.0, 0.0, 0.0);
  float3 binormal = float3(0.0, 0.0, 0.0);
  for (int k = 0; k < 4; ++k) {
    int bone = (int)i.bones[k];
    float w = i.weights[k];
    pos += w * moved(bone, float4(i.pos, 1.0));
    normal += w * moved(bone, float4(i.normal, 0.0));
    tangent += w * moved(bone, float4(i.tangent, 0.0));
    binormal += w * moved(bone, float4(i.binormal, 0.0));
  }
  VOut o;
  float4 worldPos = mul(world, float4(pos, 1.0));
  o.pos = mul(viewProjection, worldPos);
  o.uv = i.uv;
  o.viewPos = mul(view, worldPos).xyz;
  o.viewNormal = mul(view, mul(world, float4(normal, 0.0))).xyz;
  o.viewTangent = mul(view, mul(world, float4(tangent, 0.0))).xyz;
  o.viewBinormal = mul(view, mul(world, float4(binormal, 0.0))).xyz;
  o.light = lightAt(o.viewPos, o.viewNormal, o.toPixelLight);
  return o;
}
