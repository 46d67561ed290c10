#include "physics/SAP.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "physics/Body.h"
#include "physics/BoundingVolume.h"

namespace Thornwick {
namespace {

float along(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float minimum(const AABB* box) { return along(box->centre, SAP::sortAxis) - along(box->halfExtents, SAP::sortAxis); }

// A plain "<" is no strict weak order once a minimum is NaN (a body flung
// to infinity), and a sort may then run off the list.
bool keyLess(float a, float b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// aabbOverlap on the copies, the same sums and comparisons in the same
// order, so that the sweep finds exactly the pairs it would find.
template <class Box>
bool overlap(const Box& a, const Box& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(along(b.centre, i) - along(a.centre, i)) <= along(a.halfExtents, i) + along(b.halfExtents, i)))
      return false;
  return true;
}

}  // namespace

bool compareMin(const AABB* a, const AABB* b) { return keyLess(minimum(a), minimum(b)); }

void SAP::update(const std::vector<Body*>& added, const std::vector<Body*>& removed, std::vector<BodyPair>& pairs) {
  listed.clear();
  for (Body* body : removed) {
    auto it = std::find(listed.begin(), listed.end(), body->broadVolume);
    if (it != listed.end()) listed.erase(it);
  }
  for (Body* body : added)
    if (body->broadVolume) listed.push_back(body->broadVolume);

  // The previous step's order is a good start only for the same boxes
  // sorted on the same axis.
  const int axis = sortAxis;
  const bool sameBoxes = axis == lastAxis && listed == lastListed && lastOrder.size() == listed.size();
  if (!sameBoxes) lastListed = listed;
  const size_t n = listed.size();
  swept.resize(n);
  keys.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const uint32_t slot = sameBoxes ? lastOrder[k] : static_cast<uint32_t>(k);
    AABB* box = listed[slot];
    Swept& s = swept[k];
    s.centre = box->centre;
    s.halfExtents = box->halfExtents;
    s.max = along(box->centre, axis) + along(box->halfExtents, axis);
    s.body = box->body;
    s.box = box;
    s.slot = slot;
    s.enabled = box->body->collisionEnabled;
    keys[k] = along(box->centre, axis) - along(box->halfExtents, axis);
  }
  sortSwept(sameBoxes);
  boxes.resize(n);
  lastOrder.resize(n);
  for (size_t k = 0; k < n; ++k) {
    boxes[k] = swept[k].box;
    lastOrder[k] = swept[k].slot;
  }
  lastAxis = static_cast<uint16_t>(axis);

  double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  size_t enabled = 0;
  for (size_t i = 0; i < n; ++i) {
    const Swept& a = swept[i];
    if (!a.enabled) continue;
    ++enabled;
    for (int k = 0; k < 3; ++k) {
      const double c = along(a.centre, k);
      sum[k] += c;
      squares[k] += c * c;
    }
    const float end = a.max;
    for (size_t j = i + 1; j < n; ++j) {
      if (end < keys[j]) break;  // touching boxes are still tested
      const Swept& b = swept[j];
      if (b.enabled && a.body != b.body && overlap(a, b)) pairs.push_back({a.body, b.body});
    }
  }

  // The spread of the enabled centres (their count divides the squared
  // sums: the previous step's count of all boxes would weigh bodies that
  // took no part). With none, the axis stays x.
  uint16_t next = 0;
  if (enabled > 0) {
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = squares[k] - sum[k] * sum[k] / static_cast<double>(enabled);
    if (v[1] > v[0]) next = 1;
    if (v[2] > v[next]) next = 2;
  }
  sortAxis = next;
}

void SAP::sortSwept(bool fromLastOrder) {
  const size_t n = swept.size();
  if (fromLastOrder) {
    // Each box moves as far as it has to; a few passes' worth of moves is
    // the most this is allowed before the full sort below is cheaper.
    const size_t budget = 4 * n + 64;
    size_t moves = 0;
    size_t i = 1;
    for (; i < n && moves <= budget; ++i) {
      if (!keyLess(keys[i], keys[i - 1])) continue;
      const float key = keys[i];
      const Swept box = swept[i];
      size_t j = i;
      for (; j > 0 && keyLess(key, keys[j - 1]); --j) {
        keys[j] = keys[j - 1];
        swept[j] = swept[j - 1];
      }
      moves += i - j;
      keys[j] = key;
      swept[j] = box;
    }
    if (i >= n) return;
  }
  order.resize(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keyLess(keys[a], keys[b]); });
  std::vector<Swept> sorted(n);
  std::vector<float> sortedKeys(n);
  for (size_t k = 0; k < n; ++k) {
    sorted[k] = swept[order[k]];
    sortedKeys[k] = keys[order[k]];
  }
  swept.swap(sorted);
  keys.swap(sortedKeys);
}

}  // namespace Thornwick
