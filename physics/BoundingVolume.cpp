#include "physics/BoundingVolume.h"

#include <cmath>

#include "core/math/Matrix4.h"

namespace Thornwick {
namespace {

Vec3 unitOrZero(const Vec3& v) {
  const float len = length(v);
  return len == 0.0f ? Vec3{} : v * (1.0f / len);
}

float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float& component(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Signs of the three axis terms of each corner.
constexpr float kCornerSigns[8][3] = {{+1, +1, -1}, {+1, +1, +1}, {-1, +1, +1}, {-1, +1, -1},
                                      {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}, {-1, -1, -1}};
constexpr unsigned kFaceCorners[6][4] = {{0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3},
                                         {4, 5, 6, 7}, {5, 1, 2, 6}, {4, 0, 3, 7}};

// The tolerance of the support-point tests: directions this close to an
// axis count as along it, corners this close in projection as tied.
constexpr float kSupportTolerance = 0.00001f;

}  // namespace

void AABB::update(const Vec3& position, const Quaternion& orientation) {
  centre = position;
  // Row k of the matrix is the box's axis k in the world, so the box reaches
  // along world axis i by the sum over k of |M(k, i)| times its half extent
  // k: a column sum. The row sum looks the same and agrees for turns about
  // one coordinate axis, but for a general turn it misses corners by whole
  // units, and the broad phase then drops pairs that touch. The matrix is
  // that of the unit quaternion, the turn the OBB takes (its axes are turned
  // by q and q's inverse whatever q's length); the zero quaternion, which
  // leaves the OBB's axes zero, keeps the local half extents.
  const float len = std::sqrt(orientation.norm());
  const Matrix4 m = quaternionToMatrix4(len > 0.0f && std::isfinite(len) ? orientation.divide(len) : orientation);
  for (int i = 0; i < 3; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) sum += std::fabs(m(k, i)) * component(localHalfExtents, k);
    component(halfExtents, i) = sum;
  }
}

OBB::OBB(const Vec3& c, const Vec3& axis0, const Vec3& axis1, const Vec3& axis2, float h0, float h1, float h2)
    : centre(c), halfExtents{h0, h1, h2} {
  const Vec3 given[3] = {axis0, axis1, axis2};
  for (int k = 0; k < 3; ++k) localAxes[k] = axes[k] = unitOrZero(given[k]);
}

void OBB::update(const Vec3& position, const Quaternion& q) {
  centre = position;
  const Quaternion inverse = q.inverse();
  for (int k = 0; k < 3; ++k) {
    const Quaternion pure(0.0f, localAxes[k].x, localAxes[k].y, localAxes[k].z);
    const Quaternion turned = q.multiply(pure).multiply(inverse);
    axes[k] = unitOrZero(Vec3{turned.x, turned.y, turned.z});
  }
}

Vec3 OBB::getCorner(unsigned index) const {
  if (index >= 8) return {};
  const float* s = kCornerSigns[index];
  return centre + axes[0] * (s[0] * halfExtents.x) + axes[1] * (s[1] * halfExtents.y) +
         axes[2] * (s[2] * halfExtents.z);
}

std::vector<Vec3> OBB::getFacePoints(unsigned face) const {
  if (face >= 6) return {};
  std::vector<Vec3> points;
  points.reserve(4);
  for (unsigned corner : kFaceCorners[face]) points.push_back(getCorner(corner));
  return points;
}

std::vector<Vec3> OBB::getSupportPoints(const Vec3& d) const {
  const float dLength = length(d);
  for (unsigned k = 0; k < 3; ++k) {
    const float p = dot(d, axes[k]);
    if (std::fabs(std::fabs(p) - dLength * length(axes[k])) < kSupportTolerance)
      return getFacePoints(p >= 0.0f ? 2 * k : 2 * k + 1);
  }
  float best = 0.0f;
  std::vector<Vec3> points;
  for (unsigned i = 0; i < 8; ++i) {
    const Vec3 corner = getCorner(i);
    const float proj = dot(corner - centre, d) / dLength;
    if (proj > best + kSupportTolerance) {
      best = proj;
      points.assign(1, corner);
    } else if (std::fabs(proj - best) < kSupportTolerance) {
      points.push_back(corner);
    }
  }
  return points;
}

AABB* OBB::getEnclosingAABB() const {
  auto* box = new AABB;
  box->centre = centre;
  for (int i = 0; i < 3; ++i) {
    float reach = 0.0f;
    for (unsigned c = 0; c < 8; ++c) reach = std::fmax(reach, std::fabs(component(getCorner(c), i) - component(centre, i)));
    component(box->halfExtents, i) = reach;
    component(box->localHalfExtents, i) = reach;
  }
  return box;
}

bool aabbOverlap(const AABB& a, const AABB& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(component(b.centre, i) - component(a.centre, i)) <=
          component(a.halfExtents, i) + component(b.halfExtents, i)))
      return false;
  return true;
}

}  // namespace Thornwick
