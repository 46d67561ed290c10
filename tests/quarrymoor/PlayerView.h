#pragma once
// How much of the player the last frame showed, worked out on the CPU from
// what the frame drew: every model's mesh as the mesh pass places it (its
// world matrix, and for a skinned mesh each vertex moved by its bones as the
// skinned vertex shader moves it), and the view and projection the frame
// used. Each vertex of the player's mesh is a sample point: it is seen when
// it lies inside the view and no triangle of another opaque model lies
// between the eye and it. Drawing the arena on the software GL device takes
// a quarter of a second a frame; this takes milliseconds, so the whole game
// can run on the null device and be looked at as often as wanted.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/math/Matrix4.h"
#include "graphics/Graphics.h"
#include "graphics/Mesh.h"
#include "graphics/MeshAnimation.h"
#include "graphics/gfxModel.h"
#include "objects/Object.h"

namespace quarrymoortest {

using namespace Thornwick;

struct PlayerSight {
  int seen = 0;     // sample points of the player in view and not hidden
  int inView = 0;   // sample points inside the view
  int samples = 0;  // sample points in all
  float share() const { return samples > 0 ? float(seen) / float(samples) : 0.0f; }
};

// The mesh's vertices in world space, as the mesh pass draws them.
inline std::vector<Vec3> worldVertices(const Mesh& mesh) {
  std::vector<Vec3> out;
  const MeshBuffers* b = mesh.buffers.get();
  if (!b || b->stride == 0) return out;
  // The mesh pass's world matrix: right, up and back as columns, scaled,
  // then the position (for column vectors).
  const Vec3 columns[3] = {mesh.right, mesh.up, {-mesh.direction.x, -mesh.direction.y, -mesh.direction.z}};
  const float scale[3] = {mesh.scale.x, mesh.scale.y, mesh.scale.z};
  std::vector<Matrix4> skin;
  if (mesh.controller && b->vertexType == VertexTypeSkinned) {
    const Skeleton& skeleton = *mesh.controller->skeleton;
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
      Matrix4 p;
      matrix4Multiply(p, skeleton.bones[i].offsetMatrix, mesh.controller->boneMatrices[i]);
      skin.push_back(p);
    }
  }
  out.reserve(b->vertexCount);
  for (uint32_t v = 0; v < b->vertexCount; ++v) {
    const uint8_t* at = &b->vertices[size_t(v) * b->stride];
    float pos[3];
    std::memcpy(pos, at, sizeof pos);
    Vec3 local{pos[0], pos[1], pos[2]};
    if (b->vertexType == VertexTypeSkinned && !skin.empty()) {
      // Row vectors: the point times each bone's matrix, blended.
      float weights[4];
      std::memcpy(weights, at + 60, sizeof weights);
      Vec3 moved{};
      for (int k = 0; k < 4; ++k) {
        const size_t bone = at[56 + k];
        if (bone >= skin.size() || weights[k] == 0) continue;
        const Matrix4& m = skin[bone];
        moved.x += weights[k] * (local.x * m(0, 0) + local.y * m(1, 0) + local.z * m(2, 0) + m(3, 0));
        moved.y += weights[k] * (local.x * m(0, 1) + local.y * m(1, 1) + local.z * m(2, 1) + m(3, 1));
        moved.z += weights[k] * (local.x * m(0, 2) + local.y * m(1, 2) + local.z * m(2, 2) + m(3, 2));
      }
      local = moved;
    }
    const float l[3] = {local.x * scale[0], local.y * scale[1], local.z * scale[2]};
    out.push_back({mesh.position.x + columns[0].x * l[0] + columns[1].x * l[1] + columns[2].x * l[2],
                   mesh.position.y + columns[0].y * l[0] + columns[1].y * l[1] + columns[2].y * l[2],
                   mesh.position.z + columns[0].z * l[0] + columns[1].z * l[1] + columns[2].z * l[2]});
  }
  return out;
}

struct Occluder {
  std::vector<std::array<Vec3, 3>> triangles;
  Vec3 low, high;  // bounds
};

inline Occluder occluderOf(const Mesh& mesh) {
  Occluder o;
  const std::vector<Vec3> v = worldVertices(mesh);
  const MeshBuffers* b = mesh.buffers.get();
  if (v.empty() || !b) return o;
  o.low = o.high = v[0];
  for (const Vec3& p : v) {
    o.low = {std::min(o.low.x, p.x), std::min(o.low.y, p.y), std::min(o.low.z, p.z)};
    o.high = {std::max(o.high.x, p.x), std::max(o.high.y, p.y), std::max(o.high.z, p.z)};
  }
  for (size_t i = 0; i + 2 < b->indices.size(); i += 3)
    if (b->indices[i] < v.size() && b->indices[i + 1] < v.size() && b->indices[i + 2] < v.size())
      o.triangles.push_back({v[b->indices[i]], v[b->indices[i + 1]], v[b->indices[i + 2]]});
  return o;
}

// Whether the segment from `from` to `to` passes the box.
inline bool segmentMeetsBox(const Vec3& from, const Vec3& to, const Vec3& low, const Vec3& high) {
  float t0 = 0, t1 = 1;
  const float a[3] = {from.x, from.y, from.z}, d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-9f) {
      if (a[i] < lo[i] || a[i] > hi[i]) return false;
      continue;
    }
    float u = (lo[i] - a[i]) / d[i], w = (hi[i] - a[i]) / d[i];
    if (u > w) std::swap(u, w);
    t0 = std::max(t0, u);
    t1 = std::min(t1, w);
    if (t0 > t1) return false;
  }
  return true;
}

// Whether the triangle lies across the segment between its ends, more than
// `margin` (a fraction of the segment) short of `to`: a surface the point
// lies on (a foot on the floor) does not hide it.
inline bool segmentMeetsTriangle(const Vec3& from, const Vec3& to, const std::array<Vec3, 3>& t, float margin) {
  const Vec3 d = to - from, e1 = t[1] - t[0], e2 = t[2] - t[0];
  const Vec3 p = cross(d, e2);
  const float det = dot(e1, p);
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const Vec3 s = from - t[0];
  const float u = dot(s, p) * inv;
  if (u < 0 || u > 1) return false;
  const Vec3 q = cross(s, e1);
  const float v = dot(d, q) * inv;
  if (v < 0 || u + v > 1) return false;
  const float at = dot(e2, q) * inv;
  return at > 1e-4f && at < 1 - margin;
}

// The eye of a view matrix made for column vectors: minus the transposed
// rotation times the translation.
inline Vec3 eyeOf(const Matrix4& view) {
  Vec3 e;
  float* out[3] = {&e.x, &e.y, &e.z};
  for (int c = 0; c < 3; ++c) *out[c] = -(view(0, c) * view(0, 3) + view(1, c) * view(1, 3) + view(2, c) * view(2, 3));
  return e;
}

// Mines do not count as hiding the player: they land where chance throws
// them, and one lying by a player who stands still (as a test keeps it)
// would be picked up in play; the camera cannot be asked to look round it.
inline PlayerSight lookAtPlayer(const Object& player) {
  PlayerSight sight;
  const Graphics& graphics = *Graphics::instance;
  std::vector<Vec3> points;
  std::vector<Occluder> occluders;
  for (const auto& [id, model] : graphics.models) {
    if (!model->mesh) continue;
    if (model->owner == &player)
      points = worldVertices(*model->mesh);
    else if (!model->mesh->transparent && !(model->owner && model->owner->getArchetype() == "a2mine"))
      occluders.push_back(occluderOf(*model->mesh));
  }
  const Vec3 eye = eyeOf(graphics.view);
  const Matrix4& vp = graphics.viewProjection;
  // A vertex shared by several faces counts once.
  std::sort(points.begin(), points.end(), [](const Vec3& a, const Vec3& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (const Vec3& p : points) {
    ++sight.samples;
    const float x = vp(0, 0) * p.x + vp(0, 1) * p.y + vp(0, 2) * p.z + vp(0, 3);
    const float y = vp(1, 0) * p.x + vp(1, 1) * p.y + vp(1, 2) * p.z + vp(1, 3);
    const float w = vp(3, 0) * p.x + vp(3, 1) * p.y + vp(3, 2) * p.z + vp(3, 3);
    if (!(w > 10 && std::fabs(x) <= w && std::fabs(y) <= w)) continue;
    ++sight.inView;
    bool hidden = false;
    const float margin = 2.0f / std::max(length(p - eye), 2.0f);
    for (const Occluder& o : occluders) {
      if (!segmentMeetsBox(eye, p, o.low, o.high)) continue;
      for (const auto& t : o.triangles)
        if (segmentMeetsTriangle(eye, p, t, margin)) {
          hidden = true;
          break;
        }
      if (hidden) break;
    }
    if (!hidden) ++sight.seen;
  }
  return sight;
}

}  // namespace quarrymoortest
