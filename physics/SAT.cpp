/*
 * Decides whether two oriented boxes overlap by projecting both onto candidate axes and comparing
 * the two intervals. testOBBs tests a's face axes, then b's, then the nine cross products unless
 * an axis pair is nearly parallel, and it stops at the first axis that separates them. Along the
 * way it keeps the smallest overlap and its axis turned toward b, which become the contact.
 */
#include "physics/SAT.h"

#include <cmath>

#include "physics/BoundingVolume.h"

namespace Thornwick {
namespace {

// A pair of axes this close (|cos| above it) counts as sharing a direction.
constexpr float kParallel = 0.99f;
// Larger than any overlap: the first axis tested always becomes the best.
constexpr float kNoOverlapYet = 1e9f;

float half(const OBB& box, int k) { return k == 0 ? box.halfExtents.x : k == 1 ? box.halfExtents.y : box.halfExtents.z; }

}  // namespace

// Each box's interval is centred on its own centre projected on L: a's at 0, b's at t. Its radius
// is the sum of the half extents times |axis·L|. The result is the two lengths minus the span they
// cover together: ra = rb = 1 with t = 3 gives 4 − 5 = −1, a gap; with t = 1.5 it gives 4 − 3.5 =
// 0.5.
float SAT::overlapOnAxis(const OBB& a, const OBB& b, const Vec3& L, const Vec3& D) {
  const float t = dot(D, L);
  float ra = 0.0f, rb = 0.0f;
  for (int k = 0; k < 3; ++k) {
    ra += half(a, k) * std::fabs(dot(a.axes[k], L));
    rb += half(b, k) * std::fabs(dot(b.axes[k], L));
  }
  const float lowA = -ra, highA = ra, lowB = t - rb, highB = t + rb;
  return (highA - lowA) + (highB - lowB) - (std::fmax(highA, highB) - std::fmin(lowA, lowB));
}

Vec3 SAT::orientAxis(const Vec3& D, const Vec3& L) { return dot(D, L) >= 0.0f ? L : L * -1.0f; }

std::unique_ptr<ContactInfo> SAT::testOBBs(const OBB& a, const OBB& b) const {
  const Vec3 D = b.centre - a.centre;
  bool parallel = false;
  for (const Vec3& ai : a.axes)
    for (const Vec3& bj : b.axes)
      if (std::fabs(dot(ai, bj)) > kParallel) parallel = true;

  float bestOverlap = kNoOverlapYet;
  Vec3 bestAxis;
  // False when L separates the boxes.
  auto test = [&](const Vec3& L) {
    const float overlap = overlapOnAxis(a, b, L, D);
    if (overlap < 0.0f) return false;
    if (overlap < bestOverlap) {
      bestOverlap = overlap;
      bestAxis = orientAxis(D, L);
    }
    return true;
  };

  for (const Vec3& L : a.axes)
    if (!test(L)) return nullptr;
  for (const Vec3& L : b.axes)
    if (!test(L)) return nullptr;
  if (!parallel) {
    for (const Vec3& ai : a.axes)
      for (const Vec3& bj : b.axes)
        if (!test(cross(ai, bj))) return nullptr;
  }

  auto contact = std::make_unique<ContactInfo>();
  contact->a = const_cast<OBB*>(&a);
  contact->b = const_cast<OBB*>(&b);
  contact->bodyA = a.body;
  contact->bodyB = b.body;
  const float len = length(bestAxis);
  // A zero-length best axis yields a zero axis instead of a division by zero.
  contact->axis = len == 0.0f ? Vec3{} : bestAxis * (1.0f / len);
  contact->depth = bestOverlap;
  return contact;
}

}  // namespace Thornwick
