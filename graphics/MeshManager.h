#pragma once
// MeshManager: reads `.bin` mesh files into meshes with device buffers,
// merges the animations of a mesh list into one mesh, copies meshes,
// scrolls their texture coordinates and draws them with the scene's lights.
//
// What it keeps true:
// - `meshes` holds the meshes loaded for models (not copies, not the extra
//   files of a merge) and deletes what it still holds when it goes.
// - A file that cannot be opened gives null and prints nothing; a file that
//   opens but is damaged gives null and one line on the debugger output
//   naming the file and the fault. No mesh is ever made from part of a file.
// - A name whose extension is not "bin" is a model for the converter, which
//   is started and not waited for; the `.bin` it is to write is read at
//   once, so the first load after a new conversion may still find none.
// - Every draw sets all the states, constants, textures and buffers it uses:
//   every register of the mesh pass's layout (the eight lights as they are
//   among them), and beside them the same lights merged, which is what the
//   shaders read (pixel-shader c29-c36 directions or positions, c37-c44
//   colours, i9 = (directional count, count), c45; vertex-shader c12-c27,
//   or c256-c271 for skinned meshes; see MergedLights).
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Matrix4.h"
#include "graphics/Mesh.h"

namespace Thornwick {

class DX9Device;
class DX9PixelShader;
class DX9VertexShader;

// What the mesh pass takes from the graphics frame: the ambient level, the
// eight lights in view space and this frame's time step.
struct MeshScene {
  static constexpr int kLights = 8;
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Vec3 lightPositions[kLights];
  Vec3 lightDirections[kLights];
  float lightColours[kLights][4] = {};
  int32_t lightTypes[kLights] = {};
  int32_t lightCount = 0;
  float frameTime = 0;
};

// The scene's lights as the mesh shaders take them: lights that shine alike,
// from one place or along one direction, light a surface as one light of
// their colours' sum, so each such group is counted once. Directional
// lights (type 2) come first, each as the unit vector toward it (w 0); then
// point lights (any other type), each as its position (w 1), the brightest
// (the greatest sum of red, green and blue) first; colours times their
// alpha.
//
// The vertex shaders light at the vertices; that is exact for directional
// lights on flat faces, not for a point light near a large face, so the
// brightest point light, `pixelLight`, is finished per pixel instead.
struct MergedLights {
  float lights[MeshScene::kLights][4] = {};
  float colours[MeshScene::kLights][4] = {};
  int32_t directional = 0, count = 0;
  int32_t pixelLight = -1;  // the index of the point light lit per pixel, -1 without one
};
MergedLights mergeLights(const MeshScene& scene);

// Where the vertex shaders take the merged lights: eight registers of
// directions or positions (w 0 directional, 1 a point light, 2 the point
// light finished per pixel), then eight of colours (w of the first two: how
// many lights are directional, how many there are); from c12 for static and
// simple meshes, from c256 (up to c271, past the 256 registers Direct3D 9
// has) for skinned ones, whose bones' rows end at c254 (kMaxMeshBones). The pixel shaders take the colour of the
// light finished per pixel (0 without one) in c45.
constexpr unsigned kVertexLightRegister = 12;
constexpr unsigned kSkinnedVertexLightRegister = 256;
constexpr unsigned kPixelLightRegister = 45;

class MeshManager {
 public:
  // `scene` is the graphics frame's, read at every draw and scroll.
  MeshManager(DX9Device* device, const MeshScene* scene);
  ~MeshManager();
  MeshManager(const MeshManager&) = delete;
  MeshManager& operator=(const MeshManager&) = delete;

  Mesh* loadMesh(const std::string& name, bool keepOutOfList);
  Mesh* loadMeshList(const std::string& name);
  Mesh* mergeAnimations(const std::vector<std::string>& fileNames);
  Mesh* copyMesh(const Mesh& source);
  void scrollMeshUV(Mesh& mesh);
  void drawMesh(Mesh& mesh, const Matrix4& viewT, const Matrix4& viewProjectionT);

  // Takes `mesh` out of `meshes` and deletes it (a model that goes).
  void destroyMesh(Mesh* mesh);

  DX9Device* device;
  std::vector<Mesh*> meshes;
  // One number per manager made in this process: a model that outlives its
  // manager tells a later manager at the same address from its own.
  const uint64_t serial;
  DX9PixelShader* skinnedPixelShader = nullptr;
  DX9VertexShader* skinnedVertexShader = nullptr;
  DX9PixelShader* staticPixelShader = nullptr;
  DX9VertexShader* staticVertexShader = nullptr;
  DX9PixelShader* simplePixelShader = nullptr;
  DX9VertexShader* simpleVertexShader = nullptr;
  DX9PixelShader* currentPixelShader = nullptr;
  DX9VertexShader* currentVertexShader = nullptr;

  // The mesh converter, started for names that are not `.bin` files. The
  // build puts it in "tools/fbxconverter/" beside the game's program, and
  // the game runs from the project folder, so it is found from the
  // program's own folder, not from the working directory.
  static std::string converterBeside(const std::string& programFolder);
  std::string converterPath;

 private:
  void createMeshBuffers(MeshBuffers& buffers);
  const MeshScene* scene;
};

}  // namespace Thornwick
