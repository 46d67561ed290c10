#pragma once
// SAP: the sweep-and-prune broad phase. Each step it takes the boxes of all
// registered bodies afresh, sorts them by their minimum along one world
// axis and sweeps them in that order.
//
// What it promises: every pair of collision-enabled bodies whose boxes
// overlap (touching counts) is reported exactly once per listing, whatever
// the sort axis; the first body of a pair is the one whose box sorts first;
// a body never pairs with itself, not even when it is listed twice. Bodies
// without a box (no volume for their narrow type) take no part.
//
// The axis for the next step is the one along which the centres of the
// enabled boxes spread most; the choice only affects speed.
#include <cstdint>
#include <vector>

namespace Thornwick {

class AABB;
class Body;

struct BodyPair {
  Body* first = nullptr;
  Body* second = nullptr;
  friend bool operator==(const BodyPair&, const BodyPair&) = default;
};

class SAP {
 public:
  virtual ~SAP() = default;

  // Rebuilds the box list (the removed bodies' boxes out, the added ones
  // in), sorts and sweeps it, appending the overlapping pairs.
  void update(const std::vector<Body*>& added, const std::vector<Body*>& removed, std::vector<BodyPair>& pairs);

  std::vector<AABB*> boxes;

  // The sort axis: 0 x, 1 y, 2 z. Shared by the whole process, written only
  // at the end of update, never reset.
  static inline uint16_t sortAxis = 0;
};

// Whether a's minimum on the sort axis is below b's. Minima that are not
// numbers sort after all others, so that the order stays a strict one.
bool compareMin(const AABB* a, const AABB* b);

}  // namespace Thornwick
