#pragma once
// ShapeMeshes: the meshes the renderer makes itself instead of reading them
// from files: the debug shapes of gfxShape (plane, cube, sphere, cylinder,
// cone, torus), the unit quad of the 2D overlay and the cube that carries the
// skybox. Built once with the device, in the order Quad2D, Skybox, Plane,
// Cube, Sphere, Torus, Cylinder, Cone (which fixes their buffer ids), and
// kept in managed buffers that survive resets.
//
// What it keeps true:
// - Every shape is centred on the origin and inside the cube -0.5 to 0.5.
// - Triangle lists of 16-bit indices. Seen from outside, every face of the
//   debug shapes runs counter-clockwise on screen, so the shape pass, which
//   culls clockwise triangles, shows the outside. The 2D quad runs clockwise
//   (the 2D pass culls nothing); the sky is seen from inside with no culling.
// - Grid shapes list their vertices row by row, and within a row column by
//   column, each column giving first the vertex of row r, then that of row
//   r + 1; with k = i (2c + 2) + 2j the cell (i, j) is the triangles
//   (k + 2, k, k + 1) and (k + 2, k + 1, k + 3).
// - There is no Quad3D mesh: its entry stays null.
// The buffers belong to the resource cache; the records only refer to them.
#include <array>
#include <memory>
#include <vector>

#include "graphics/DX9ResourceCache.h"
#include "objects/DataEnums.h"

namespace Thornwick {

constexpr int kShapeTypeCount = 9;

// The vertex of the debug shapes (layout VertexP3N3T2, 32 bytes).
struct ShapeVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// The 2D quad's vertex (VertexP2T2, 16 bytes) and the sky's (VertexP3, 12).
struct QuadVertex {
  float x, y;
  float u, v;
};
struct SkyVertex {
  float x, y, z;
};

struct ShapeMesh {
  VertexBufferRef vertexBuffer;
  IndexBufferRef indexBuffer;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ShapeType type = ShapeType::ShapePlane;
  uint32_t triangleCount = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  std::vector<ShapeVertex> vertices;  // the grid-built shapes' vertices, kept
  std::vector<ShapeVertex> extra;     // stays empty
};

// The stride the shape pass binds every mesh with.
constexpr uint32_t kShapePassStride = sizeof(ShapeVertex);

class ShapeMeshes {
 public:
  explicit ShapeMeshes(DX9ResourceCache& cache);

  // The entry of a type, null for Quad3D and for a value out of range.
  const ShapeMesh* get(ShapeType type) const;

  // The entry the shape pass may draw: only meshes whose vertices have the
  // pass's 32-byte stride; Quad2D, Skybox and Quad3D give null.
  const ShapeMesh* forShapePass(ShapeType type) const;

  std::array<std::unique_ptr<ShapeMesh>, kShapeTypeCount> entries;
  DX9ResourceCache& resourceCache;

 private:
  void buildQuad2D();
  void buildSkybox();
  void buildPlane();
  void buildCube();
  void buildSphere();
  void buildTorus();
  void buildCylinder();
  void buildCone();
  template <class Vertex>
  ShapeMesh& upload(ShapeType type, IDirect3DVertexDeclaration9* declaration, const std::vector<Vertex>& vertices,
                    const std::vector<uint16_t>& indices);
  void uploadGrid(ShapeType type, std::vector<ShapeVertex> vertices, const std::vector<uint16_t>& indices);
};

// The grid scheme's indices for rows x columns cells, starting at vertex 0.
std::vector<uint16_t> gridIndices(int rows, int columns);

}  // namespace Thornwick
