// Contact manifolds of two overlapping boxes. The points lie where the boxes
// meet: a corner that reaches into the other box, the stretch where two
// edges cross or run side by side, or an edge clipped to a face. Face
// against face builds no manifold (there is no solver that would need it).
#include <algorithm>
#include <cmath>

#include "physics/BoundingVolume.h"
#include "physics/CollisionDetector.h"

namespace Thornwick {
namespace {

// Edges count as parallel when |dA . dB| is this close to |dA| |dB|.
constexpr float kParallelEdges = 0.00001f;
// That absolute test misses long edges that are parallel but for rounding
// (|dA| |dB| of a thousand-unit edge is rounded by more than it allows).
// The closest-points solution divides by |dA|^2 |dB|^2 sin^2 of their
// angle, and below this share of |dA|^2 |dB|^2 (edges within about 0.18
// degrees) that is rounding noise that flings the point far off, or a zero:
// such edges are taken as parallel too.
constexpr float kNearlyParallelShare = 1e-5f;
// Points this far outside a face side still count as inside.
constexpr float kClipSlack = 0.01f;

Vec3 unitOrZero(const Vec3& v) {
  const float len = length(v);
  return len == 0.0f ? Vec3{} : v * (1.0f / len);
}

Vec3 projectOntoLine(const Vec3& x, const Vec3& p, const Vec3& q) {
  const Vec3 d = q - p;
  const float dd = dot(d, d);
  return dd == 0.0f ? p : p + d * (dot(x - p, d) / dd);
}

float distanceToLine(const Vec3& x, const Vec3& p, const Vec3& q) { return length(x - projectOntoLine(x, p, q)); }

// Two edges side by side: the two ends of the stretch where they overlap
// along edge A, each moved half way toward the other edge.
std::vector<Vec3> parallelEdges(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
  const Vec3 dA = a1 - a0;
  const float L = length(dA);
  if (L == 0.0f) return {(a0 + b0) * 0.5f};
  const Vec3 u = dA * (1.0f / L);
  const float t0 = dot(u, b0 - a0), t1 = dot(u, b1 - a0);
  const Vec3 w = (b0 - a0) - u * t0;  // from edge A across to edge B
  const Vec3 toB = w * 0.5f, toA = w * -0.5f;
  if (0 <= t0 && t0 <= L && L <= t1) return {b0 + toA, a1 + toB};
  if (t0 <= 0 && 0 <= t1 && t1 <= L) return {a0 + toB, b1 + toA};
  if (t0 <= 0 && t1 >= L) return {a0 + toB, a1 + toB};
  if (t0 <= L && t1 <= L) return {b0 + toA, b1 + toA};
  // The rest (B reaching past A's end other than as above):
  // the stretch of A that B covers, clamped to A, midway between the edges.
  float lo = std::max(0.0f, std::min(t0, t1)), hi = std::min(L, std::max(t0, t1));
  if (lo > hi) lo = hi = std::clamp((t0 + t1) * 0.5f, 0.0f, L);
  return {a0 + u * lo + toB, a0 + u * hi + toB};
}

// The midpoint of the closest points of the lines a0 + s dA and b0 + t dB,
// whose denominator the caller has found well above zero.
Vec3 crossingEdges(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
  const Vec3 dA = a1 - a0, dB = b1 - b0, r = a0 - b0;
  const float a = dot(dA, dA), e = dot(dB, dB), b = dot(dA, dB), c = dot(dA, r), f = dot(dB, r);
  const float denom = a * e - b * b;
  const float s = (b * f - c * e) / denom;
  const float t = (a * f - b * c) / denom;
  return ((a0 + dA * s) + (b0 + dB * t)) * 0.5f;
}

// The segment r-s clipped against the face c (corners in order around it):
// two points, or none when it lies outside.
std::vector<Vec3> clipToFace(Vec3 r, Vec3 s, const std::vector<Vec3>& c) {
  for (int k = 0; k < 4; ++k) {
    const Vec3& ck = c[k];
    const Vec3 e = c[(k + 2) % 4] - c[(k + 1) % 4];  // inward, across the face
    const auto inside = [&](const Vec3& x) { return dot(x - ck, e) >= -kClipSlack; };
    // Computed only when exactly one end is inside, so (s - r) . e is not 0.
    const auto crossing = [&] { return r + (s - r) * (dot(ck - r, e) / dot(s - r, e)); };
    if (inside(s)) {
      if (inside(r)) std::swap(r, s);
      else {
        const Vec3 p = crossing();
        r = s;
        s = p;
      }
    } else {
      if (!inside(r)) return {};
      s = crossing();
    }
  }
  return {r, s};
}

// The point of the face's outline nearest to x (which lies in its plane).
Vec3 nearestOnOutline(const Vec3& x, const std::vector<Vec3>& c) {
  const float s01 = distanceToLine(x, c[0], c[1]), s12 = distanceToLine(x, c[1], c[2]);
  const float s23 = distanceToLine(x, c[2], c[3]), s30 = distanceToLine(x, c[3], c[0]);
  const float W = distanceToLine(c[0], c[2], c[3]), H = distanceToLine(c[1], c[3], c[0]);
  if (s01 <= W && s23 <= W) return s12 <= s30 ? projectOntoLine(x, c[1], c[2]) : projectOntoLine(x, c[3], c[0]);
  if (s12 <= H && s30 <= H) return s01 > s23 ? projectOntoLine(x, c[2], c[3]) : projectOntoLine(x, c[0], c[1]);
  if (s12 >= s30) return s01 > s23 ? c[3] : c[0];
  return s01 > s23 ? c[2] : c[1];
}

// An edge against a face: the edge laid into the face's plane and clipped
// to it; an edge that misses the face is first pulled onto its outline.
std::vector<Vec3> edgeOnFace(const std::vector<Vec3>& edge, const std::vector<Vec3>& face, const Vec3& n) {
  const Vec3 normal = unitOrZero(n);
  const auto intoPlane = [&](const Vec3& p) { return p - normal * dot(p - face[0], normal); };
  Vec3 r = intoPlane(edge[0]), s = intoPlane(edge[1]);
  std::vector<Vec3> points = clipToFace(r, s, face);
  if (points.size() != 2) points = clipToFace(nearestOnOutline(r, face), nearestOnOutline(s, face), face);
  return points;
}

}  // namespace

std::vector<Vec3> edgeContactPoints(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
  const Vec3 dA = a1 - a0, dB = b1 - b0;
  const float v = std::fabs(dot(dA, dB)) - length(dA) * length(dB);
  if (-kParallelEdges < v && v < kParallelEdges) return parallelEdges(a0, a1, b0, b1);
  const float a = dot(dA, dA), e = dot(dB, dB), b = dot(dA, dB);
  if (!(a * e - b * b > kNearlyParallelShare * a * e)) return parallelEdges(a0, a1, b0, b1);
  return {crossingEdges(a0, a1, b0, b1)};
}

std::vector<Vec3> contactPoints(const OBB& a, const OBB& b, const Vec3& n, float d, bool& made) {
  const std::vector<Vec3> SA = a.getSupportPoints(n);
  const std::vector<Vec3> SB = b.getSupportPoints(n * -1.0f);
  made = true;
  if (SA.size() == 1) return SA;
  if (SB.size() == 1) return SB;
  if (SA.size() == 2 && SB.size() == 2) return edgeContactPoints(SA[0], SA[1], SB[0], SB[1]);
  if (SA.size() == 4 && SB.size() == 2) {
    std::vector<Vec3> points = edgeOnFace(SB, SA, n);
    for (Vec3& p : points) p = p + n * (d * 0.5f);
    return points;
  }
  if (SA.size() == 2 && SB.size() == 4) {
    // The mirror of the case above: the points move half the depth back
    // along -n, toward a.
    std::vector<Vec3> points = edgeOnFace(SA, SB, n);
    for (Vec3& p : points) p = p - n * (d * 0.5f);
    return points;
  }
  made = false;
  return {};
}

}  // namespace Thornwick
