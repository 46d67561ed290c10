/*
 * Builds each renderer-made mesh on the CPU as vertex and index lists and uploads it once into
 * buffers made by the cache. gridVertices samples a per-shape function at each row and column, and
 * gridIndices stitches those samples into two triangles per cell. The cylinder and cone add caps
 * with appendDisc. upload fills a ShapeMesh record and stores it in entries by its ShapeType, and
 * uploadGrid also keeps the grid vertices on the CPU. get and forShapePass only read entries.
 */
#include "graphics/ShapeMeshes.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "graphics/DX9VertexDeclarations.h"

namespace Thornwick {

namespace {

constexpr float kPi = 3.14159265358979f;
// Rows and columns of the sphere, torus and cone grids, and the rim points of each disc.
constexpr int kSegments = 16;

// The grid's vertices: for each row r and each column c (0 to columns), the
// vertex at (r, c), then the one at (r + 1, c).
std::vector<ShapeVertex> gridVertices(int rows, int columns, const std::function<ShapeVertex(int, int)>& at) {
  std::vector<ShapeVertex> vertices;
  // Each row gives two vertices for each of its columns + 1 columns: one row of 16 columns is 34
  // vertices, and the 16 x 16 sphere is 544.
  vertices.reserve(rows * (2 * columns + 2));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      // Column number `columns` repeats column 0's angle in the round shapes, so the seam has its
      // own vertices with u = 1 instead of u = 0.
      vertices.push_back(at(r, c));
      vertices.push_back(at(r + 1, c));
    }
  }
  return vertices;
}

// A disc of kSegments triangles around a centre vertex at height y, facing
// up (+y) or down; appended to the lists.
void appendDisc(std::vector<ShapeVertex>& vertices, std::vector<uint16_t>& indices, float y, bool up) {
  const float ny = up ? 1.0f : -1.0f;
  // The centre's index is the vertex count before the disc: on the cylinder it is 34 for the top
  // cap and 51 for the bottom.
  const uint16_t centre = (uint16_t)vertices.size();
  vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
  for (int j = 0; j < kSegments; ++j) {
    float a = 2 * kPi * j / kSegments;
    float s = std::sin(a), c = std::cos(a);
    vertices.push_back({0.5f * s, y, 0.5f * c, 0, ny, 0, 0.5f + 0.5f * s, 0.5f + 0.5f * c});
  }
  for (int j = 0; j < kSegments; ++j) {
    uint16_t here = (uint16_t)(centre + 1 + j);
    // The modulo closes the rim: for j = 15, next is the first rim vertex, centre + 1.
    uint16_t next = (uint16_t)(centre + 1 + (j + 1) % kSegments);
    // Going round by growing angle turns counter-clockwise seen from +y.
    indices.push_back(centre);
    // A downward disc swaps here and next, which reverses the winding for a face seen from below.
    indices.push_back(up ? here : next);
    indices.push_back(up ? next : here);
  }
}

}  // namespace

std::vector<uint16_t> gridIndices(int rows, int columns) {
  std::vector<uint16_t> indices;
  indices.reserve(6 * rows * columns);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // k is the first vertex of cell (i, j). For a 1 x 16 grid, cell (0, 5) has k = 10 and the
      // triangles (12, 10, 11) and (12, 11, 13).
      const int k = i * (2 * columns + 2) + 2 * j;
      for (int offset : {2, 0, 1, 2, 1, 3}) indices.push_back((uint16_t)(k + offset));
    }
  }
  return indices;
}

ShapeMeshes::ShapeMeshes(DX9ResourceCache& cache) : resourceCache(cache) {
  buildQuad2D();
  buildSkybox();
  buildPlane();
  buildCube();
  buildSphere();
  buildTorus();
  buildCylinder();
  buildCone();
}

const ShapeMesh* ShapeMeshes::get(ShapeType type) const {
  const int index = static_cast<int>(type);
  // Casting to int before the bounds check turns any ShapeType value outside 0 to 8 into null
  // rather than a read past the array.
  if (index < 0 || index >= kShapeTypeCount) return nullptr;
  return entries[index].get();
}

const ShapeMesh* ShapeMeshes::forShapePass(ShapeType type) const {
  // These two have 16- and 12-byte vertices, which the shape pass would misread.
  if (type == ShapeType::ShapeQuad2D || type == ShapeType::ShapeSkybox) return nullptr;
  return get(type);
}

template <class Vertex>
ShapeMesh& ShapeMeshes::upload(ShapeType type, IDirect3DVertexDeclaration9* declaration,
                               const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
  auto mesh = std::make_unique<ShapeMesh>();
  mesh->type = type;
  mesh->declaration = declaration;
  mesh->vertexCount = (uint32_t)vertices.size();
  mesh->indexCount = (uint32_t)indices.size();
  // Every mesh is a triangle list, so 36 indices give 12 triangles.
  mesh->triangleCount = mesh->indexCount / 3;
  const uint32_t vertexBytes = mesh->vertexCount * (uint32_t)sizeof(Vertex);
  const uint32_t indexBytes = mesh->indexCount * (uint32_t)sizeof(uint16_t);
  mesh->vertexBuffer = resourceCache.createVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  mesh->indexBuffer = resourceCache.createIndexBuffer(indexBytes, D3DFMT_INDEX16);

  void* data = nullptr;
  // Locking 0 bytes at offset 0 locks the whole buffer, which was made exactly vertexBytes long. A
  // failed lock throws before the record is stored in entries.
  if (FAILED(mesh->vertexBuffer->object()->Lock(0, 0, &data, 0)))
    throw Exception(ErrorDeviceRestore, "A shape mesh's vertex buffer could not be filled.");
  std::memcpy(data, vertices.data(), vertexBytes);
  mesh->vertexBuffer->object()->Unlock();
  if (FAILED(mesh->indexBuffer->object()->Lock(0, 0, &data, 0)))
    throw Exception(ErrorDeviceRestore, "A shape mesh's index buffer could not be filled.");
  std::memcpy(data, indices.data(), indexBytes);
  mesh->indexBuffer->object()->Unlock();

  const int index = static_cast<int>(type);
  // A second upload of the same type replaces the earlier record.
  entries[index] = std::move(mesh);
  return *entries[index];
}

void ShapeMeshes::uploadGrid(ShapeType type, std::vector<ShapeVertex> vertices, const std::vector<uint16_t>& indices) {
  // upload sizes and copies from vertices before they are moved into the record; moving first
  // would upload zero bytes.
  ShapeMesh& mesh = upload(type, VertexP3N3T2, vertices, indices);
  mesh.vertices = std::move(vertices);
}

void ShapeMeshes::buildQuad2D() {
  const std::vector<QuadVertex> vertices = {
      {-0.5f, 0.5f, 0, 0}, {-0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}};
  // Bottom-left, top-left, top-right, then bottom-right, bottom-left, top-right: with y up, both
  // triangles turn clockwise.
  upload(ShapeType::ShapeQuad2D, VertexP2T2, vertices, {1, 0, 2, 3, 1, 2});
}

void ShapeMeshes::buildSkybox() {
  const std::vector<SkyVertex> vertices = {
      {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
      {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f}};
  // Eight shared corners and 36 indices give two triangles for each of the six faces; a sky vertex
  // has no normal or texture coordinate that would need corners split per face.
  upload(ShapeType::ShapeSkybox, VertexP3, vertices, {1, 3, 0, 1, 2, 3, 4, 1, 0, 4, 5, 1, 5, 4, 7, 5, 7, 6,
                                           1, 6, 5, 1, 2, 6, 0, 3, 7, 0, 7, 4, 2, 6, 7, 2, 7, 3});
}

namespace {

// The unit square at z = 0, facing +z: u = x + 0.5, v = 0 at the top.
std::vector<ShapeVertex> planeVertices() {
  return gridVertices(1, 1, [](int r, int c) {
    // Row 0 is y = 0.5 and column 0 is x = -0.5, so the vertices come top-left, bottom-left,
    // top-right, bottom-right, with u = c and v = r.
    return ShapeVertex{-0.5f + c, 0.5f - r, 0, 0, 0, 1, (float)c, (float)r};
  });
}

}  // namespace

void ShapeMeshes::buildPlane() { uploadGrid(ShapeType::ShapePlane, planeVertices(), gridIndices(1, 1)); }

void ShapeMeshes::buildCube() {
  // Each face is the plane pushed out to z = 0.5 and then turned by quarter
  // turns only: a mirrored copy would turn its triangles inside out.
  using Turn = std::function<void(float&, float&, float&)>;
  const Turn turns[6] = {
      [](float&, float&, float&) {},                                                // +z
      [](float& x, float&, float& z) { float t = x; x = z; z = -t; },               // +x: a quarter turn about y
      [](float& x, float&, float& z) { x = -x; z = -z; },                           // -z: a half turn about y
      [](float& x, float&, float& z) { float t = x; x = -z; z = t; },               // -x: three quarters about y
      [](float&, float& y, float& z) { float t = y; y = z; z = -t; },               // +y: a quarter turn about x
      [](float&, float& y, float& z) { float t = y; y = -z; z = t; },               // -y: the other way about x
  };
  std::vector<ShapeVertex> vertices;
  std::vector<uint16_t> indices;
  for (int face = 0; face < 6; ++face) {
    // Each face adds four vertices, so face f's indices are offset by 4 f: the sixth face's start
    // at 20, and the cube ends with 24 vertices and 36 indices.
    const uint16_t base = (uint16_t)vertices.size();
    for (ShapeVertex v : planeVertices()) {
      // z is set before the turn so the face is pushed out first. The normal (0, 0, 1) takes the
      // same turn: the +x turn sends the position's z = 0.5 to x = 0.5 and the normal to (1, 0,
      // 0).
      v.z = 0.5f;
      turns[face](v.x, v.y, v.z);
      turns[face](v.nx, v.ny, v.nz);
      vertices.push_back(v);
    }
    for (uint16_t index : gridIndices(1, 1)) indices.push_back((uint16_t)(base + index));
  }
  uploadGrid(ShapeType::ShapeCube, std::move(vertices), indices);
}

void ShapeMeshes::buildSphere() {
  auto vertices = gridVertices(kSegments, kSegments, [](int r, int c) {
    // a runs from pi/2 at row 0 to -pi/2 at row 16, top to bottom. The unit vector (x, y, z) is
    // the normal and half of it is the position, giving radius 0.5.
    float a = kPi / 2 - kPi * r / kSegments, t = 2 * kPi * c / kSegments;
    float x = std::cos(a) * std::sin(t), y = std::sin(a), z = std::cos(a) * std::cos(t);
    return ShapeVertex{0.5f * x, 0.5f * y, 0.5f * z, x, y, z, (float)c / kSegments, (float)r / kSegments};
  });
  uploadGrid(ShapeType::ShapeSphere, std::move(vertices), gridIndices(kSegments, kSegments));
}

void ShapeMeshes::buildTorus() {
  auto vertices = gridVertices(kSegments, kSegments, [](int r, int c) {
    float p = 2 * kPi * r / kSegments, t = 2 * kPi * c / kSegments;
    // The ring radius 0.35 plus the tube's 0.15 reaches 0.5 at the outer edge. The tube spans y
    // from -0.15 to 0.15.
    float ring = 0.35f + 0.15f * std::cos(p);
    return ShapeVertex{ring * std::cos(t),
                       0.15f * std::sin(p),
                       ring * std::sin(t),
                       std::cos(p) * std::cos(t),
                       std::sin(p),
                       std::cos(p) * std::sin(t),
                       (float)c / kSegments,
                       (float)r / kSegments};
  });
  uploadGrid(ShapeType::ShapeTorus, std::move(vertices), gridIndices(kSegments, kSegments));
}

void ShapeMeshes::buildCylinder() {
  // Row 0 is the top rim, as with the cone; starting at the bottom would
  // turn the side's triangles away from the viewer.
  auto vertices = gridVertices(1, kSegments, [](int r, int c) {
    float a = 2 * kPi * c / kSegments;
    // r is 0 or 1, so y is 0.5 at the top rim and -0.5 at the bottom; the normals point straight
    // out from the axis.
    return ShapeVertex{0.5f * std::sin(a), 0.5f - r, 0.5f * std::cos(a), std::sin(a), 0, std::cos(a),
                       (float)c / kSegments, (float)r};
  });
  std::vector<uint16_t> indices = gridIndices(1, kSegments);
  // The caps are appended after the 34 side vertices with their own vertices and vertical normals,
  // so the side's outward normals are not shared with them.
  appendDisc(vertices, indices, 0.5f, true);
  appendDisc(vertices, indices, -0.5f, false);
  uploadGrid(ShapeType::ShapeCylinder, std::move(vertices), indices);
}

void ShapeMeshes::buildCone() {
  auto vertices = gridVertices(kSegments, kSegments, [](int r, int c) {
    // f = r / 16 grows the radius from 0 at the apex (y = 0.5) to 0.5 at the base (y = -0.5); row
    // 0 puts every column at the same apex point.
    float f = (float)r / kSegments, t = 2 * kPi * c / kSegments;
    return ShapeVertex{0.5f * f * std::sin(t), 0.5f - f, 0.5f * f * std::cos(t), std::sin(t), 0, std::cos(t),
                       (float)c / kSegments, f};
  });
  std::vector<uint16_t> indices = gridIndices(kSegments, kSegments);
  // Only the base needs a cap; the side already closes at the apex.
  appendDisc(vertices, indices, -0.5f, false);
  uploadGrid(ShapeType::ShapeCone, std::move(vertices), indices);
}

}  // namespace Thornwick
