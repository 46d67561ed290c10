#include "physics/SAP.h"

#include <algorithm>
#include <cmath>

#include "physics/Body.h"
#include "physics/BoundingVolume.h"

namespace Thornwick {
namespace {

float along(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float minimum(const AABB* box) { return along(box->centre, SAP::sortAxis) - along(box->halfExtents, SAP::sortAxis); }
float maximum(const AABB* box) { return along(box->centre, SAP::sortAxis) + along(box->halfExtents, SAP::sortAxis); }

}  // namespace

bool compareMin(const AABB* a, const AABB* b) {
  // A plain "<" is no strict weak order once a minimum is NaN (a body
  // flung to infinity), and the sort may then run off the list.
  const float ka = minimum(a), kb = minimum(b);
  if (std::isnan(ka)) return false;
  if (std::isnan(kb)) return true;
  return ka < kb;
}

void SAP::update(const std::vector<Body*>& added, const std::vector<Body*>& removed, std::vector<BodyPair>& pairs) {
  boxes.clear();
  for (Body* body : removed) {
    auto it = std::find(boxes.begin(), boxes.end(), body->broadVolume);
    if (it != boxes.end()) boxes.erase(it);
  }
  for (Body* body : added)
    if (body->broadVolume) boxes.push_back(body->broadVolume);

  std::sort(boxes.begin(), boxes.end(), compareMin);

  double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  size_t enabled = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const AABB* a = boxes[i];
    if (!a->body->collisionEnabled) continue;
    ++enabled;
    for (int k = 0; k < 3; ++k) {
      const double c = along(a->centre, k);
      sum[k] += c;
      squares[k] += c * c;
    }
    const float end = maximum(a);
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const AABB* b = boxes[j];
      if (end < minimum(b)) break;  // touching boxes are still tested
      if (b->body->collisionEnabled && a->body != b->body && aabbOverlap(*a, *b)) pairs.push_back({a->body, b->body});
    }
  }

  // The spread of the enabled centres (their count divides the squared
  // sums: the previous step's count of all boxes would weigh bodies that
  // took no part). With none, the axis stays x.
  uint16_t axis = 0;
  if (enabled > 0) {
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = squares[k] - sum[k] * sum[k] / static_cast<double>(enabled);
    if (v[1] > v[0]) axis = 1;
    if (v[2] > v[axis]) axis = 2;
  }
  sortAxis = axis;
}

}  // namespace Thornwick
