/*
 * Builds a model from boxes, tapers, cylinders and spheres placed by frames, all into one triangle
 * primitive whose UVs point into cells of a texture atlas, then turns it, its bones and its clips
 * into a glTF document. Shapes add quads through face or quad; bones, given by their head
 * positions, and clips of Euler-angle turns and offset moves are kept until document() lays them
 * out as node 0 for the mesh and node 1 + i for bone i. Quads get joints and weights only once a
 * bone exists, so a skinned model declares its bones before its shapes; turn and move need a clip
 * opened by clip() first.
 */
#include "tools/content/Model.h"

#include <cmath>
#include <stdexcept>

namespace content {

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector is returned unchanged, not divided by zero.
Vec3 normalised(const Vec3& v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return l > 0 ? Vec3{v[0] / l, v[1] / l, v[2] / l} : v;
}

// Rotates the frame-local point by the frame's rotation, then moves it to the frame's origin.
Vec3 place(const Frame& f, const Vec3& p) { return add(f.origin, rotate(f.rotation, p)); }

}  // namespace

// Angles are in degrees and apply about x first, then y, then z, since multiply(a, b) is b
// followed by a.
Quat euler(float x, float y, float z) {
  const Quat qx = gltf::axisAngle(1, 0, 0, x * kDegrees);
  const Quat qy = gltf::axisAngle(0, 1, 0, y * kDegrees);
  const Quat qz = gltf::axisAngle(0, 0, 1, z * kDegrees);
  return gltf::multiply(qz, gltf::multiply(qy, qx));
}

// Valid only for unit quaternions; it rotates without building a matrix.
Vec3 rotate(const Quat& q, const Vec3& v) {
  // v + 2 w (u x v) + 2 u x (u x v), with u the vector part.
  const Vec3 u{q[0], q[1], q[2]};
  const Vec3 t = cross(u, v);
  const Vec3 t2{2 * t[0], 2 * t[1], 2 * t[2]};
  const Vec3 c = cross(u, t2);
  return {v[0] + q[3] * t2[0] + c[0], v[1] + q[3] * t2[1] + c[1], v[2] + q[3] * t2[2] + c[2]};
}

// A cell's edge is kept a little inside, so that filtering never reaches
// the neighbouring cell.
ModelBuilder::Cell ModelBuilder::cellOf(Skin skin) const {
  // Cells are numbered row by row across `cells` columns and `rows` rows. With 4 columns, 2 rows
  // and cell 5: column 1, row 1, giving u 0.2578125..0.4921875 and v 0.515625..0.984375.
  const float w = 1.0f / (float)cells, h = 1.0f / (float)rows;
  const int cx = skin.cell % cells, cy = skin.cell / cells;
  return {cx * w + w / 32, cy * h + h / 32, (cx + 1) * w - w / 32, (cy + 1) * h - h / 32};
}

// A parent must already exist (or be negative for a root), so bones are always stored parents
// first; document() relies on this when it attaches children to node 1 + parent.
int ModelBuilder::bone(const std::string& boneName, int parent, Vec3 head) {
  if (parent >= (int)bones.size()) throw std::logic_error(name + ": bone " + boneName + " before its parent");
  bones.push_back({boneName, parent, head});
  return (int)bones.size() - 1;
}

// A linear search that returns the first bone of that name.
int ModelBuilder::boneIndex(const std::string& boneName) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == boneName) return (int)i;
  throw std::logic_error(name + ": no bone " + boneName);
}

void ModelBuilder::quad(const Vec3 corners[4], const Vec3& normal, Skin skin, int boneAt, float u0, float v0, float u1,
                        float v1) {
  // The first new vertex's index, so the six indices below point at these four corners.
  const uint32_t base = (uint32_t)primitive.positions.size();
  // Corner 0 (bottom left) gets (u0, v1): v grows downward in the texture, so a face's top edge
  // maps to v0.
  const std::array<float, 2> uvs[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
  for (int i = 0; i < 4; ++i) {
    primitive.positions.push_back(corners[i]);
    primitive.normals.push_back(normal);
    if (skin.tile > 0) {
      // Projected on the face's main plane, so neighbouring faces line up.
      const Vec3& p = corners[i];
      const float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
      std::array<float, 2> uv;
      if (ay >= ax && ay >= az)
        uv = {p[0] / skin.tile, p[2] / skin.tile};
      else if (ax >= az)
        uv = {p[2] / skin.tile, -p[1] / skin.tile};
      else
        uv = {p[0] / skin.tile, -p[1] / skin.tile};
      primitive.uvs.push_back(uv);
    } else {
      primitive.uvs.push_back(uvs[i]);
    }
    if (!bones.empty()) {
      // Each vertex is bound wholly to one bone, weight 1.
      primitive.joints.push_back({(uint8_t)boneAt, 0, 0, 0});
      primitive.weights.push_back({1, 0, 0, 0});
    }
  }
  // Two triangles, 0-1-2 and 0-2-3, both turning the same way as the corners.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) primitive.indices.push_back(base + i);
}

// `local` corners counter-clockwise seen from outside: bottom left, bottom
// right, top right, top left of the face's cell.
void ModelBuilder::face(const Frame& f, const Vec3 local[4], Skin skin, int boneAt) {
  Vec3 corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = place(f, local[i]);
  // When corners 0 and 1 coincide, as on a taper end of zero width, the first cross product is
  // exactly zero and the normal is taken from corners 0, 2 and 3 instead.
  Vec3 n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
  if (n == Vec3{0, 0, 0}) n = cross(sub(corners[2], corners[0]), sub(corners[3], corners[0]));
  n = normalised(n);
  const Cell c = cellOf(skin);
  quad(corners, n, skin, boneAt, c.u0, c.v0, c.u1, c.v1);
}

void ModelBuilder::box(const Frame& f, Vec3 s, Skin skin, int boneAt) {
  // Width in x, height in y, depth in z, with the same size at both ends.
  taper(f, {s[0], s[2]}, {s[0], s[2]}, s[1], skin, boneAt);
}

void ModelBuilder::taper(const Frame& f, std::array<float, 2> b, std::array<float, 2> t, float h, Skin skin, int boneAt) {
  // Centred on the frame's origin, with `b` the bottom's x and z widths and `t` the top's; each of
  // the six faces maps to the whole cell.
  const float y0 = -h / 2, y1 = h / 2;
  const float bx = b[0] / 2, bz = b[1] / 2, tx = t[0] / 2, tz = t[1] / 2;
  const Vec3 faces[6][4] = {
      {{-bx, y0, bz}, {bx, y0, bz}, {tx, y1, tz}, {-tx, y1, tz}},       // +z
      {{bx, y0, -bz}, {-bx, y0, -bz}, {-tx, y1, -tz}, {tx, y1, -tz}},   // -z
      {{bx, y0, bz}, {bx, y0, -bz}, {tx, y1, -tz}, {tx, y1, tz}},       // +x
      {{-bx, y0, -bz}, {-bx, y0, bz}, {-tx, y1, tz}, {-tx, y1, -tz}},   // -x
      {{-tx, y1, tz}, {tx, y1, tz}, {tx, y1, -tz}, {-tx, y1, -tz}},     // top
      {{-bx, y0, -bz}, {bx, y0, -bz}, {bx, y0, bz}, {-bx, y0, bz}},     // bottom
  };
  for (const auto& q : faces) face(f, q, skin, boneAt);
}

void ModelBuilder::cylinder(const Frame& f, float r, float h, int sides, Skin skin, int boneAt, float topRadius) {
  // A negative topRadius means a straight cylinder.
  const float rt = topRadius < 0 ? r : topRadius;
  const float y0 = -h / 2, y1 = h / 2;
  const Cell c = cellOf(skin);
  const float u0 = c.u0, v0 = c.v0, u1 = c.u1, v1 = c.v1;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * 3.14159265f * i / sides, a1 = 2 * 3.14159265f * (i + 1) / sides;
    const Vec3 local[4] = {{r * std::sin(a0), y0, r * std::cos(a0)},
                           {r * std::sin(a1), y0, r * std::cos(a1)},
                           {rt * std::sin(a1), y1, rt * std::cos(a1)},
                           {rt * std::sin(a0), y1, rt * std::cos(a0)}};
    Vec3 corners[4];
    for (int k = 0; k < 4; ++k) corners[k] = place(f, local[k]);
    const Vec3 n = normalised(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])));
    // Each side gets its own slice of the cell's width, so the cell wraps once around.
    const float ua = u0 + (u1 - u0) * i / sides, ub = u0 + (u1 - u0) * (i + 1) / sides;
    quad(corners, n, skin, boneAt, ua, v0, ub, v1);
    // Caps as quads with two corners at the centre (one triangle each).
    const Vec3 topQuad[4] = {place(f, {0, y1, 0}), corners[3], corners[2], place(f, {0, y1, 0})};
    const Vec3 topN = rotate(f.rotation, {0, 1, 0});
    // A cap is skipped at a radius of 0, where the cylinder ends in a point.
    if (rt > 0) quad(topQuad, topN, skin, boneAt, u0, v0, u1, v1);
    const Vec3 bottomQuad[4] = {place(f, {0, y0, 0}), corners[1], corners[0], place(f, {0, y0, 0})};
    const Vec3 bottomN = rotate(f.rotation, {0, -1, 0});
    if (r > 0) quad(bottomQuad, bottomN, skin, boneAt, u0, v0, u1, v1);
  }
}

void ModelBuilder::sphere(const Frame& f, float r, int rings, int sides, Skin skin, int boneAt) {
  const Cell c = cellOf(skin);
  const float u0 = c.u0, v0 = c.v0, u1 = c.u1, v1 = c.v1;
  auto at = [&](int ring, int side) {
    // Ring 0 is the top pole (y = r) and ring `rings` the bottom pole; the pole rings' quads have
    // two coincident corners.
    const float lat = 3.14159265f * ring / rings, lon = 2 * 3.14159265f * side / sides;
    return Vec3{r * std::sin(lat) * std::sin(lon), r * std::cos(lat), r * std::sin(lat) * std::cos(lon)};
  };
  for (int ring = 0; ring < rings; ++ring)
    for (int side = 0; side < sides; ++side) {
      const Vec3 local[4] = {at(ring + 1, side), at(ring + 1, side + 1), at(ring, side + 1), at(ring, side)};
      Vec3 corners[4];
      for (int k = 0; k < 4; ++k) corners[k] = place(f, local[k]);
      // A flat normal per quad, pointing from the centre through the quad's middle.
      const Vec3 mid = normalised(add(add(local[0], local[1]), add(local[2], local[3])));
      const float ua = u0 + (u1 - u0) * side / sides, ub = u0 + (u1 - u0) * (side + 1) / sides;
      const float va = v0 + (v1 - v0) * ring / rings, vb = v0 + (v1 - v0) * (ring + 1) / rings;
      quad(corners, rotate(f.rotation, mid), skin, boneAt, ua, va, ub, vb);
    }
}

// The newest clip is the one turn and move add keys to.
void ModelBuilder::clip(const std::string& clipName, float length) { clips.push_back({clipName, length, {}, {}}); }

void ModelBuilder::turn(const std::string& boneName, std::vector<Key> keys) {
  if (clips.empty()) throw std::logic_error(name + ": keys before a clip");
  // Keys for a bone replace any given earlier for it in the same clip.
  clips.back().turns[boneIndex(boneName)] = std::move(keys);
}

void ModelBuilder::move(const std::string& boneName, std::vector<Move> keys) {
  if (clips.empty()) throw std::logic_error(name + ": keys before a clip");
  clips.back().moves[boneIndex(boneName)] = std::move(keys);
}

gltf::Document ModelBuilder::document() const {
  gltf::Document doc;
  // Node 0 holds the mesh and, when there are bones, skin 0; bone i becomes node 1 + i.
  doc.nodes.push_back({.name = name, .mesh = 0, .skin = bones.empty() ? -1 : 0});
  doc.sceneNodes.push_back(0);
  doc.meshes.push_back({name, {primitive}});
  doc.meshes[0].primitives[0].material = 0;
  doc.materials.push_back({name, {1, 1, 1, 1}});
  if (bones.empty()) return doc;

  gltf::Skin skin{.name = name};
  for (size_t i = 0; i < bones.size(); ++i) {
    const BoneDef& b = bones[i];
    const Vec3 parentHead = b.parent < 0 ? Vec3{0, 0, 0} : bones[b.parent].head;
    // Bones have no rest rotation, so their rest pose is a translation from the parent's head.
    gltf::Node node{.name = b.name, .translation = sub(b.head, parentHead)};
    doc.nodes.push_back(node);
    const int index = (int)doc.nodes.size() - 1;
    if (b.parent < 0)
      doc.sceneNodes.push_back(index);
    else
      doc.nodes[1 + b.parent].children.push_back(index);
    skin.joints.push_back(index);
    // With no rotations, each bone's world transform is a translation to its head, so the inverse
    // bind is that translation undone.
    skin.inverseBind.push_back(gltf::inverseRigid(b.head, {0, 0, 0, 1}));
  }
  doc.skins.push_back(skin);

  for (const Clip& c : clips) {
    gltf::Animation animation{.name = c.name};
    for (const auto& [boneAt, keys] : c.turns) {
      gltf::Channel channel{.node = 1 + boneAt, .path = "rotation"};
      for (const Key& k : keys) {
        if (k.time > c.length) throw std::logic_error(name + "_" + c.name + ": a key past the clip's end");
        channel.times.push_back(k.time);
        const Quat q = euler(k.angles[0], k.angles[1], k.angles[2]);
        channel.values.insert(channel.values.end(), q.begin(), q.end());
      }
      // Held to the end, so that every clip lasts its whole length.
      if (channel.times.back() < c.length) {
        channel.times.push_back(c.length);
        channel.values.insert(channel.values.end(), channel.values.end() - 4, channel.values.end());
      }
      animation.channels.push_back(channel);
    }
    for (const auto& [boneAt, keys] : c.moves) {
      const BoneDef& b = bones[boneAt];
      // Move offsets are relative to the rest translation: head (0, 1, 0), parent head (0, 0.5, 0)
      // and offset (0, 0.1, 0) give (0, 0.6, 0).
      const Vec3 rest = sub(b.head, b.parent < 0 ? Vec3{0, 0, 0} : bones[b.parent].head);
      gltf::Channel channel{.node = 1 + boneAt, .path = "translation"};
      for (const Move& m : keys) {
        if (m.time > c.length) throw std::logic_error(name + "_" + c.name + ": a key past the clip's end");
        channel.times.push_back(m.time);
        const Vec3 t = add(rest, m.offset);
        channel.values.insert(channel.values.end(), t.begin(), t.end());
      }
      if (channel.times.back() < c.length) {
        channel.times.push_back(c.length);
        channel.values.insert(channel.values.end(), channel.values.end() - 3, channel.values.end());
      }
      animation.channels.push_back(channel);
    }
    if (animation.channels.empty()) {
      // A still clip: the first bone held at rest for the clip's length.
      gltf::Channel channel{.node = 1, .path = "rotation", .times = {0, c.length}, .values = {0, 0, 0, 1, 0, 0, 0, 1}};
      animation.channels.push_back(channel);
    }
    doc.animations.push_back(animation);
  }
  return doc;
}

}  // namespace content
