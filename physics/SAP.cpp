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
template <class A, class B>
bool overlap(const A& a, const B& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(along(b.centre, i) - along(a.centre, i)) <= along(a.halfExtents, i) + along(b.halfExtents, i)))
      return false;
  return true;
}

// A cell's size in typical boxes: smaller cells hold fewer boxes to test,
// but each box then lies in more of them.
constexpr float kCellPerBox = 2.0f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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
  // What the grid needs to know of the boxes is taken while they are
  // copied: how far the finite ones reach, and the sizes of some of them.
  finiteBoxes = 0;
  const size_t every = n / 255 + 1;
  for (std::vector<float>& sizes : sampledSizes) sizes.clear();
  // The boxes and their bodies lie wherever they were allocated, and in
  // the order of the last sort they are read at random: each is asked for
  // well before it is read, so that the reads overlap instead of waiting
  // one by one.
  const auto at = [&](size_t k) { return listed[sameBoxes ? lastOrder[k] : k]; };
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < n && k < kAhead; ++k) __builtin_prefetch(at(k));
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(at(k + kAhead));
    if (k + kAhead / 2 < n) __builtin_prefetch(at(k + kAhead / 2)->body);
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
    s.large = !s.enabled || !finite(s.centre) || !finite(s.halfExtents);
    if (s.large) continue;
    for (int a = 0; a < 3; ++a) {
      const float c = along(s.centre, a), h = along(s.halfExtents, a);
      reachLow[a] = finiteBoxes ? std::fmin(reachLow[a], c - h) : c - h;
      reachHigh[a] = finiteBoxes ? std::fmax(reachHigh[a], c + h) : c + h;
    }
    if (finiteBoxes % every == 0)
      for (int a = 0; a < 3; ++a) sampledSizes[a].push_back(2.0f * along(s.halfExtents, a));
    ++finiteBoxes;
  }
  sortSwept(sameBoxes);
  boxes.resize(n);
  lastOrder.resize(n);
  for (size_t k = 0; k < n; ++k) {
    boxes[k] = swept[k].box;
    lastOrder[k] = swept[k].slot;
  }
  lastAxis = static_cast<uint16_t>(axis);

  if (fileInGrid(axis)) {
    sweepGrid(pairs);
  } else {
    for (size_t i = 0; i < n; ++i)
      if (swept[i].enabled) sweepPlainly(i, pairs);
  }

  double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  size_t enabled = 0;
  for (const Swept& a : swept) {
    if (!a.enabled) continue;
    ++enabled;
    for (int k = 0; k < 3; ++k) {
      const double c = along(a.centre, k);
      sum[k] += c;
      squares[k] += c * c;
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
  sortedScratch.resize(n);
  keysScratch.resize(n);
  for (size_t k = 0; k < n; ++k) {
    sortedScratch[k] = swept[order[k]];
    keysScratch[k] = keys[order[k]];
  }
  swept.swap(sortedScratch);
  keys.swap(keysScratch);
}

void SAP::sweepPlainly(size_t i, std::vector<BodyPair>& pairs) const {
  const Swept& a = swept[i];
  for (size_t j = i + 1; j < swept.size(); ++j) {
    if (a.max < keys[j]) break;  // touching boxes are still tested
    const Swept& b = swept[j];
    if (b.enabled && a.body != b.body && overlap(a, b)) pairs.push_back({a.body, b.body});
  }
}

bool SAP::fileInGrid(int axis) {
  const size_t n = swept.size();
  if (n < kGridFrom || finiteBoxes < kGridFrom / 2) return false;
  gridAxis[0] = axis == 0 ? 1 : 0;
  gridAxis[1] = axis == 2 ? 1 : 2;

  // Cells of a size taken from the typical box (the median of those
  // sampled), but no more cells than twice the boxes, so that the grid
  // never costs more than the boxes do.
  float size[2];
  for (int g = 0; g < 2; ++g) {
    std::vector<float>& sizes = sampledSizes[gridAxis[g]];
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const float range = reachHigh[gridAxis[g]] - reachLow[gridAxis[g]];
    if (!std::isfinite(range)) return false;
    size[g] = kCellPerBox * sizes[sizes.size() / 2];
    if (!(size[g] > range / 4096.0f)) size[g] = range / 4096.0f;
    origin[g] = reachLow[gridAxis[g]];
  }
  const auto cellsAlong = [&](int g) {
    const float range = reachHigh[gridAxis[g]] - reachLow[gridAxis[g]];
    return size[g] > 0.0f ? std::max<int32_t>(1, static_cast<int32_t>(std::ceil(range / size[g]))) : 1;
  };
  for (;;) {
    cellCount[0] = cellsAlong(0);
    cellCount[1] = cellsAlong(1);
    if (static_cast<size_t>(cellCount[0]) * static_cast<size_t>(cellCount[1]) <= 2 * n) break;
    size[0] *= 1.5f;
    size[1] *= 1.5f;
  }
  for (int g = 0; g < 2; ++g) inverseCell[g] = size[g] > 0.0f ? 1.0f / size[g] : 0.0f;

  // Each box's cells, its ends widened by far more than rounding, so that
  // two boxes that aabbOverlap calls touching always share a cell.
  const auto cellOf = [&](float x, int g) {
    const float f = std::floor((x - origin[g]) * inverseCell[g]);
    if (!(f > 0.0f)) return int32_t{0};
    if (f >= static_cast<float>(cellCount[g] - 1)) return cellCount[g] - 1;
    return static_cast<int32_t>(f);
  };
  const size_t cells = static_cast<size_t>(cellCount[0]) * static_cast<size_t>(cellCount[1]);
  cellStart.assign(cells + 1, 0);
  largeBoxes.clear();
  for (uint32_t i = 0; i < n; ++i) {
    Swept& s = swept[i];
    if (!s.enabled) continue;
    if (!s.large) {
      for (int g = 0; g < 2; ++g) {
        const float c = along(s.centre, gridAxis[g]), h = along(s.halfExtents, gridAxis[g]);
        const float pad = 1e-5f * (std::fabs(c) + h);
        s.cell0[g] = cellOf(c - h - pad, g);
        s.cell1[g] = cellOf(c + h + pad, g);
      }
      s.large = (s.cell1[0] - s.cell0[0] + 1) * (s.cell1[1] - s.cell0[1] + 1) > 16;
    }
    if (s.large) {
      largeBoxes.push_back(i);
      continue;
    }
    for (int32_t u = s.cell0[0]; u <= s.cell1[0]; ++u)
      for (int32_t v = s.cell0[1]; v <= s.cell1[1]; ++v) ++cellStart[static_cast<size_t>(u) * cellCount[1] + v + 1];
  }
  for (size_t c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
  // The cells hold copies, so that a sweep through a cell reads one run of
  // memory rather than boxes strewn through the list.
  cellBoxes.resize(cellStart[cells]);
  cellNext.assign(cells, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const Swept& s = swept[i];
    if (!s.enabled || s.large) continue;
    const Filed filed{keys[i], {s.cell0[0], s.cell0[1]}, i, s.centre, s.halfExtents, s.body};
    for (int32_t u = s.cell0[0]; u <= s.cell1[0]; ++u)
      for (int32_t v = s.cell0[1]; v <= s.cell1[1]; ++v) {
        const size_t cell = static_cast<size_t>(u) * cellCount[1] + v;
        cellBoxes[cellStart[cell] + cellNext[cell]++] = filed;
      }
  }
  std::fill(cellNext.begin(), cellNext.end(), 0u);
  return true;
}

void SAP::sweepGrid(std::vector<BodyPair>& pairs) {
  size_t nextLarge = 0;
  for (uint32_t i = 0; i < swept.size(); ++i) {
    const Swept& a = swept[i];
    if (!a.enabled) continue;
    if (a.large) {
      sweepPlainly(i, pairs);
      continue;
    }
    found.clear();
    for (int32_t u = a.cell0[0]; u <= a.cell1[0]; ++u)
      for (int32_t v = a.cell0[1]; v <= a.cell1[1]; ++v) {
        const size_t cell = static_cast<size_t>(u) * cellCount[1] + v;
        // The cell's boxes before this one were swept before it: this one
        // is next, and the boxes after it follow.
        const uint32_t end = cellStart[cell + 1];
        for (uint32_t p = cellStart[cell] + ++cellNext[cell]; p < end; ++p) {
          const Filed& b = cellBoxes[p];
          if (a.max < b.key) break;
          // Counted once, in the first cell the two share.
          if (std::max(a.cell0[0], b.cell0[0]) != u || std::max(a.cell0[1], b.cell0[1]) != v) continue;
          if (a.body != b.body && overlap(a, b)) found.push_back(b.index);
        }
      }
    while (nextLarge < largeBoxes.size() && largeBoxes[nextLarge] <= i) ++nextLarge;
    for (size_t p = nextLarge; p < largeBoxes.size(); ++p) {
      const uint32_t j = largeBoxes[p];
      if (a.max < keys[j]) break;
      const Swept& b = swept[j];
      if (a.body != b.body && overlap(a, b)) found.push_back(j);
    }
    // In the plain sweep's order: by the second box's place.
    std::sort(found.begin(), found.end());
    for (uint32_t j : found) pairs.push_back({a.body, swept[j].body});
  }
}

}  // namespace Thornwick
