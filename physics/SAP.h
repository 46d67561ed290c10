#pragma once
// SAP: the sweep-and-prune broad phase. Each step it takes the boxes of all
// registered bodies afresh, sorts them by their minimum along one world
// axis and sweeps them in that order.
//
// What it promises: every pair of collision-enabled bodies whose boxes
// overlap (touching counts, by aabbOverlap's own test) is reported exactly
// once per listing, whatever the sort axis; the first body of a pair is the
// one whose box sorts first; a body never pairs with itself, not even when
// it is listed twice. Bodies without a box (not yet read or copied) take no
// part.
//
// The axis for the next step is the one along which the centres of the
// enabled boxes spread most; the choice only affects speed.
//
// What it costs: the sweep reads a contiguous copy of the boxes (keys,
// centres, half extents, the enabled flag), so no pointer is followed in
// its inner loop. The sort starts from the order the previous step left:
// bodies move little between steps, so an insertion sort has little to do
// and the sort costs about one pass. When the listed boxes or the axis
// changed, or the boxes moved so far that the insertion sort would take
// more than a few passes, a full sort takes over.
#include <cstdint>
#include <vector>

#include "core/math/Vector.h"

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
  // in), sorts and sweeps it, appending the overlapping pairs. The box list
  // ends in sorted order.
  void update(const std::vector<Body*>& added, const std::vector<Body*>& removed, std::vector<BodyPair>& pairs);

  std::vector<AABB*> boxes;

  // The sort axis: 0 x, 1 y, 2 z. Shared by the whole process, written only
  // at the end of update, never reset.
  static inline uint16_t sortAxis = 0;

 private:
  // One box as the sweep reads it, copied from its AABB this step.
  struct Swept {
    Vec3 centre;
    Vec3 halfExtents;
    float max = 0;  // centre + half extent on the sort axis
    Body* body = nullptr;
    AABB* box = nullptr;
    uint32_t slot = 0;  // its place in the list as added
    bool enabled = false;
  };
  void sortSwept(bool sameBoxes);

  std::vector<Swept> swept;
  std::vector<float> keys;  // swept[i]'s minimum on the sort axis, kept beside it
  // The previous step's boxes in the order they were added, its sorted
  // order (as places in that list) and its axis.
  std::vector<AABB*> lastListed;
  std::vector<uint32_t> lastOrder;
  uint16_t lastAxis = 0;
  std::vector<AABB*> listed;  // this step's boxes in the order they were added
  std::vector<uint32_t> order;  // scratch of the full sort
};

// Whether a's minimum on the sort axis is below b's. Minima that are not
// numbers sort after all others, so that the order stays a strict one.
bool compareMin(const AABB* a, const AABB* b);

}  // namespace Thornwick
