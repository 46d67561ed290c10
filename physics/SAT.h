#pragma once
// SAT: the separating-axis test of two oriented boxes.
//
// What it keeps true: two boxes are reported apart exactly when one of the
// fifteen candidate axes (the three face normals of each box and, unless the
// boxes share a direction, the nine cross products of their axes) separates
// their projections; boxes that only touch overlap, with depth 0. For
// overlapping boxes it reports the axis of least overlap (the first tested
// on ties), turned to point from a's side toward b, and that overlap.
//
// Nearly parallel boxes (any pair of axes within about 8.1 degrees) skip the
// nine edge axes: their cross products are too short to trust, and the face
// axes decide such pairs.
#include <memory>

#include "core/math/Vector.h"

namespace Thornwick {

class Body;
class OBB;

// One overlap found in a step. The bodies are taken when it is found, so
// that reporting it in the next step never reads a volume that was rebuilt
// meanwhile.
struct ContactInfo {
  OBB* a = nullptr;
  OBB* b = nullptr;
  Body* bodyA = nullptr;
  Body* bodyB = nullptr;
  Vec3 axis;          // unit length, or zero
  float depth = 0;    // the overlap of the projections on the axis
};

class SAT {
 public:
  virtual ~SAT() = default;

  // Null when a separating axis exists; otherwise the contact.
  std::unique_ptr<ContactInfo> testOBBs(const OBB& a, const OBB& b) const;
  // The overlap of the boxes' projections on L (not necessarily a unit),
  // with D = b.centre - a.centre; negative exactly when they are apart.
  static float overlapOnAxis(const OBB& a, const OBB& b, const Vec3& L, const Vec3& D);
  // L, or -L when it points away from D.
  static Vec3 orientAxis(const Vec3& D, const Vec3& L);
};

}  // namespace Thornwick
