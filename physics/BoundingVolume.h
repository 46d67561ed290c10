#pragma once
// The volumes that follow a body: the oriented box (OBB) of the narrow phase
// and the axis-aligned box (AABB) around it for the broad phase.
//
// What they keep true:
// - An OBB's `axes` are its `localAxes` turned by the body's orientation,
//   each of unit length (or zero when the orientation is the zero
//   quaternion); its half extents never change after it is made.
// - A body's AABB is the smallest axis-aligned box around its OBB in every
//   orientation: each of the OBB's corners lies inside it (to rounding) and
//   touches its side on every axis. Its world half extents are the local
//   ones carried through the absolute matrix of the unit rotation.
#include <vector>

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"

namespace Thornwick {

class Body;

class BoundingVolume {
 public:
  virtual ~BoundingVolume() = default;
  virtual void update(const Vec3& position, const Quaternion& orientation) = 0;

  Body* body = nullptr;  // the owner, set by Body::rebuildVolumes
};

class AABB : public BoundingVolume {
 public:
  void update(const Vec3& position, const Quaternion& orientation) override;

  Vec3 centre;
  Vec3 halfExtents;       // world half sizes along x, y, z
  Vec3 localHalfExtents;  // the half sizes when made, before any rotation
};

// Corners: the signs of the terms h0 A0, h1 A1, h2 A2 added to the centre:
// 0 (+,+,-), 1 (+,+,+), 2 (-,+,+), 3 (-,+,-), 4 (+,-,-), 5 (+,-,+),
// 6 (-,-,+), 7 (-,-,-). Faces 0..5 have the outward normals +A0, -A0, +A1,
// -A1, +A2, -A2 and list their corners in order around the face.
class OBB : public BoundingVolume {
 public:
  // Each axis is stored divided by its length (a zero axis stays zero).
  OBB(const Vec3& centre, const Vec3& axis0, const Vec3& axis1, const Vec3& axis2, float h0, float h1, float h2);

  void update(const Vec3& position, const Quaternion& orientation) override;
  // The points farthest along `direction`: a face (4) when it runs along an
  // axis, otherwise the corner or the corners tied with it (an edge: 2).
  virtual std::vector<Vec3> getSupportPoints(const Vec3& direction) const;
  // A new box around this one as it stands (its body not set).
  virtual AABB* getEnclosingAABB() const;

  // (0, 0, 0) for an index of 8 or more.
  Vec3 getCorner(unsigned index) const;
  // The four corners of the face, in order around it; none for a face of
  // 6 or more.
  std::vector<Vec3> getFacePoints(unsigned face) const;

  Vec3 centre;
  Vec3 localAxes[3];
  Vec3 axes[3];
  Vec3 halfExtents;
};

// Whether the boxes overlap on x, y and z; boxes that touch overlap.
bool aabbOverlap(const AABB& a, const AABB& b);

}  // namespace Thornwick
