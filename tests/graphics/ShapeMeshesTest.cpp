// The shape meshes' data on the recording null Direct3D: counts, layouts,
// the exact small meshes, what the buffers hold, and that every debug
// shape's triangles face the way its normals do. Also the debug-line store.
#include <cmath>

#include "graphics/DX9DebugLine.h"
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/GraphicsTest.h"
#include "graphics/ShapeMeshes.h"

using namespace graphicstest;
using enum Thornwick::ShapeType;

namespace {

// Locks the whole buffer read-only (offset and size 0) and copies count elements of T; count must
// not run past the buffer's length.
template <class T>
std::vector<T> contents(IDirect3DVertexBuffer9* buffer, uint32_t count) {
  void* data = nullptr;
  EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  std::vector<T> out(static_cast<T*>(data), static_cast<T*>(data) + count);
  buffer->Unlock();
  return out;
}

// Reads indexCount 16-bit indices, the format the layout test expects every index buffer to have.
std::vector<uint16_t> indicesOf(const ShapeMesh& mesh) {
  void* data = nullptr;
  EXPECT_EQ(mesh.indexBuffer->object()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  std::vector<uint16_t> out(static_cast<uint16_t*>(data), static_cast<uint16_t*>(data) + mesh.indexCount);
  mesh.indexBuffer->object()->Unlock();
  return out;
}

// Compares bytes, so floats must match exactly: 0.0f and -0.0f count as different.
bool sameVertex(const ShapeVertex& a, const ShapeVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(NullDeviceTest, EveryShapeHasItsLayoutAndCounts) {
  const ShapeMeshes& shapes = *dx->shapeMeshes;
  struct Case {
    ShapeType type;
    IDirect3DVertexDeclaration9* declaration;
    uint32_t stride, vertices, indices;
  } cases[] = {
      {ShapePlane, VertexP3N3T2, 32, 4, 6},       {ShapeCube, VertexP3N3T2, 32, 24, 36},
      {ShapeSphere, VertexP3N3T2, 32, 544, 1536}, {ShapeCylinder, VertexP3N3T2, 32, 34 + 34, 96 + 96},
      {ShapeCone, VertexP3N3T2, 32, 544 + 17, 1536 + 48}, {ShapeTorus, VertexP3N3T2, 32, 544, 1536},
      {ShapeQuad2D, VertexP2T2, 16, 4, 6},        {ShapeSkybox, VertexP3, 12, 8, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const ShapeMesh* mesh = shapes.get(c.type);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type, c.type);
    EXPECT_EQ(mesh->declaration, c.declaration);
    EXPECT_EQ(mesh->vertexCount, c.vertices);
    EXPECT_EQ(mesh->indexCount, c.indices);
    EXPECT_EQ(mesh->triangleCount, c.indices / 3);
    // Length is vertex count × stride: the cube gives 24 × 32 = 768 bytes, the sky 8 × 12 = 96.
    EXPECT_EQ(mesh->vertexBuffer->length, c.vertices * c.stride);
    EXPECT_EQ(mesh->vertexBuffer->usage, (uint32_t)D3DUSAGE_WRITEONLY);
    EXPECT_EQ(mesh->vertexBuffer->pool, D3DPOOL_MANAGED);
    EXPECT_EQ(mesh->indexBuffer->format, D3DFMT_INDEX16);
    // Two bytes per 16-bit index: the cube's 36 indices take 72 bytes.
    EXPECT_EQ(mesh->indexBuffer->length, c.indices * 2);
    // No index may reach vertexCount, so each draw reads only filled vertices.
    for (uint16_t index : indicesOf(*mesh)) ASSERT_LT(index, c.vertices);
    // The shape pass expects a mesh exactly for the cases whose stride equals kShapePassStride.
    EXPECT_EQ(shapes.forShapePass(c.type) != nullptr, c.stride == kShapePassStride);
  }
  EXPECT_EQ(shapes.get(ShapeQuad3D), nullptr);
  // The values -1, 7 and 9, cast to ShapeType, must give no shape-pass mesh.
  for (int type : {-1, 7, 9}) EXPECT_EQ(shapes.forShapePass(static_cast<ShapeType>(type)), nullptr);

  // The build order fixes the buffers' ids.
  const ShapeType order[] = {ShapeQuad2D, ShapeSkybox,  ShapePlane,    ShapeCube,
                             ShapeSphere, ShapeTorus, ShapeCylinder, ShapeCone};
  // Seven comparisons cover the eight shapes: each buffer id is one more than the id of the shape
  // before it, for vertex and index buffers separately.
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(shapes.get(order[i])->vertexBuffer->id, shapes.get(order[i - 1])->vertexBuffer->id + 1);
    EXPECT_EQ(shapes.get(order[i])->indexBuffer->id, shapes.get(order[i - 1])->indexBuffer->id + 1);
  }
}

TEST_F(NullDeviceTest, ThePlaneQuadAndSkyHoldExactlyTheirData) {
  const ShapeMeshes& shapes = *dx->shapeMeshes;
  const ShapeMesh& plane = *shapes.get(ShapePlane);
  // A unit square in z = 0 facing +z, with u = x + 0.5 and v = 0 along the top edge.
  const std::vector<ShapeVertex> planeVertices = {{-0.5f, 0.5f, 0, 0, 0, 1, 0, 0},
                                                  {-0.5f, -0.5f, 0, 0, 0, 1, 0, 1},
                                                  {0.5f, 0.5f, 0, 0, 0, 1, 1, 0},
                                                  {0.5f, -0.5f, 0, 0, 0, 1, 1, 1}};
  auto planeData = contents<ShapeVertex>(plane.vertexBuffer->object(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameVertex(planeData[i], planeVertices[i])) << i;
  EXPECT_EQ(indicesOf(plane), (std::vector<uint16_t>{2, 0, 1, 2, 1, 3}));

  const ShapeMesh& quad = *shapes.get(ShapeQuad2D);
  auto quadData = contents<QuadVertex>(quad.vertexBuffer->object(), 4);
  // A QuadVertex is compared as four floats, x, y, u, v, which fills its 16-byte stride.
  const float quadExpected[4][4] = {{-0.5f, 0.5f, 0, 0}, {-0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::memcmp(&quadData[i], quadExpected[i], sizeof(QuadVertex)), 0) << i;
  EXPECT_EQ(indicesOf(quad), (std::vector<uint16_t>{1, 0, 2, 3, 1, 2}));

  const ShapeMesh& sky = *shapes.get(ShapeSkybox);
  auto skyData = contents<SkyVertex>(sky.vertexBuffer->object(), 8);
  // The sky holds only positions, 12 bytes each, at the corners of the unit cube.
  const float corners[8][3] = {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
                               {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::memcmp(&skyData[i], corners[i], sizeof(SkyVertex)), 0) << i;
  EXPECT_EQ(indicesOf(sky), (std::vector<uint16_t>{1, 3, 0, 1, 2, 3, 4, 1, 0, 4, 5, 1, 5, 4, 7, 5, 7, 6,
                                                   1, 6, 5, 1, 2, 6, 0, 3, 7, 0, 7, 4, 2, 6, 7, 2, 7, 3}));
}

TEST_F(NullDeviceTest, DebugShapesFitTheUnitCubeAndFaceOutward) {
  for (ShapeType type : {ShapePlane, ShapeCube, ShapeSphere, ShapeCylinder, ShapeCone, ShapeTorus}) {
    SCOPED_TRACE(static_cast<int>(type));
    const ShapeMesh& mesh = *dx->shapeMeshes->get(type);
    // The mesh keeps a copy of its vertices outside the buffer, and that copy must have exactly
    // vertexCount entries.
    ASSERT_EQ(mesh.vertices.size(), mesh.vertexCount);
    // The buffer holds the kept list.
    auto data = contents<ShapeVertex>(mesh.vertexBuffer->object(), mesh.vertexCount);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_TRUE(sameVertex(data[i], mesh.vertices[i])) << i;
    for (const ShapeVertex& v : mesh.vertices) {
      // Allows 1e-6 of rounding past the cube's half-width.
      for (float p : {v.x, v.y, v.z}) ASSERT_LE(std::fabs(p), 0.5f + 1e-6f);
      ASSERT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-4f);
    }
    // Counter-clockwise seen from outside: the right-handed cross product
    // of each triangle's edges points the way its vertices' normals do.
    const std::vector<uint16_t> indices = indicesOf(mesh);
    int faces = 0;
    for (size_t t = 0; t < indices.size(); t += 3) {
      const ShapeVertex &a = mesh.vertices[indices[t]], &b = mesh.vertices[indices[t + 1]],
                        &c = mesh.vertices[indices[t + 2]];
      float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
      float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
      // The cross product of the edges a→b and a→c; its direction comes from the winding order.
      float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      // Triangles with two coincident vertices have no direction and are left out of the count.
      if (std::sqrt(nx * nx + ny * ny + nz * nz) < 1e-7f) continue;  // at a pole or the cone's tip
      ++faces;
      for (const ShapeVertex* v : {&a, &b, &c})
        ASSERT_GT(nx * v->nx + ny * v->ny + nz * v->nz, 0.0f) << "triangle " << t / 3;
      // ...and away from the inside: the centre, the torus's ring, or the
      // plane's back.
      float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3, cz = (a.z + b.z + c.z) / 3;
      // The plane has no inside, so the reference direction becomes +z, the side its normals face.
      if (type == ShapePlane) {
        cx = cy = 0;
        cz = 1;
      } else if (type == ShapeTorus) {
        // Subtracts the point on the ring of radius 0.35 in the same xz direction: a centroid at
        // (0.5, 0, 0) becomes (0.15, 0, 0), pointing out of the tube.
        float ring = 0.35f / std::sqrt(cx * cx + cz * cz);
        cx -= cx * ring;
        cz -= cz * ring;
      }
      ASSERT_GT(nx * cx + ny * cy + nz * cz, 0.0f) << "triangle " << t / 3 << " faces inward";
    }
    // Up to 2 × 16 skipped degenerate triangles are allowed: a sphere with 512 triangles needs
    // more than 479 faces.
    EXPECT_GT(faces, (int)indices.size() / 3 - 2 * 16 - 1);
  }
}

TEST_F(NullDeviceTest, TheDebugLineStoreKeepsPairsByColourUntilCleared) {
  DX9DebugLine lines(*dx);
  EXPECT_NE(lines.pixelShader, nullptr);
  EXPECT_NE(lines.vertexShader, nullptr);
  EXPECT_EQ(lines.vertexBuffer->length, 24576u);
  EXPECT_EQ(lines.vertexBuffer->pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(lines.vertexBuffer->usage, (uint32_t)(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
  // Each addLine appends its two end points to the group for its colour; -1 makes a group of its
  // own.
  lines.addLine({0, 0, 0}, {1, 2, 3}, 4);
  lines.addLine({5, 5, 5}, {6, 6, 6}, 4);
  lines.addLine({0, 0, 0}, {0, 1, 0}, -1);
  ASSERT_EQ(lines.lines.size(), 2u);
  // Group 4 holds both lines' points in order: [1] is the end (1, 2, 3), and [2] starts the second
  // line.
  ASSERT_EQ(lines.lines[4].size(), 4u);
  EXPECT_EQ(lines.lines[4][1].z, 3);
  EXPECT_EQ(lines.lines[4][2].x, 5);
  // Groups are ordered by colour, so -1 comes first.
  EXPECT_EQ(lines.lines.begin()->first, -1);
  lines.clear();
  EXPECT_TRUE(lines.lines.empty());
}
