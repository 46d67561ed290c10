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
// part. The pairs come in the sweep's order: by the first box in sorted
// order, then by the second.
//
// The axis for the next step is the one along which the centres of the
// enabled boxes spread most; the choice only affects speed.
//
// What it costs, close to the number of boxes plus the pairs:
// - The sort starts from the order the previous step left. Bodies move
//   little between steps, so an insertion sort has little to do. When the
//   listed boxes or the axis changed, or the boxes moved so far that the
//   insertion sort would take more than a few passes, a full sort takes
//   over.
// - The sweep reads contiguous copies of the boxes, never their pointers.
// - A plain sweep tests every later box whose minimum lies within a box's
//   reach on the sort axis. In a level spread over a floor (or through a
//   volume) most of those lie far off on the other axes, and their number
//   grows with the square root of the boxes (or more). So, from kGridFrom
//   boxes on, each box is filed in the cells of a grid over the two other
//   axes and sweeps only the boxes filed in its own cells, in the same
//   order, with the same test and the same stop; a pair is counted in the
//   first cell the two share. Boxes too large for a few cells (a floor, a
//   wall) and boxes that are not finite sweep plainly, and the small ones
//   look through the large ones' list too. The pairs found, and their
//   order, are those of the plain sweep.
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

  // Below this many boxes the grid costs more than it saves.
  static constexpr size_t kGridFrom = 96;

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
    bool large = false;            // swept plainly, not filed in the grid
    int32_t cell0[2] = {0, 0};     // its first and last cells on the grid's axes
    int32_t cell1[2] = {0, 0};
  };
  void sortSwept(bool fromLastOrder);
  void sweepPlainly(size_t i, std::vector<BodyPair>& pairs) const;
  // Files the enabled boxes in the grid; false when no grid is worth it.
  bool fileInGrid(int axis);
  void sweepGrid(std::vector<BodyPair>& pairs);

  std::vector<Swept> swept;
  std::vector<float> keys;  // swept[i]'s minimum on the sort axis, kept beside it
  // The previous step's boxes in the order they were added, its sorted
  // order (as places in that list) and its axis.
  std::vector<AABB*> lastListed;
  std::vector<uint32_t> lastOrder;
  uint16_t lastAxis = 0;
  std::vector<AABB*> listed;  // this step's boxes in the order they were added
  std::vector<uint32_t> order;  // scratch of the full sort
  std::vector<Swept> sortedScratch;
  std::vector<float> keysScratch;

  // What the grid is made from, taken when the boxes are copied: how far
  // the finite enabled boxes reach on each axis, and the sizes of some.
  size_t finiteBoxes = 0;
  float reachLow[3] = {0, 0, 0};
  float reachHigh[3] = {0, 0, 0};
  std::vector<float> sampledSizes[3];

  // A box as a cell holds it: a copy of what the sweep reads.
  struct Filed {
    float key = 0;
    int32_t cell0[2] = {0, 0};
    uint32_t index = 0;  // its place in sorted order
    Vec3 centre;
    Vec3 halfExtents;
    Body* body = nullptr;
  };
  // The grid: its two axes, origin, cell size and cell counts; the boxes
  // filed in each cell (in sorted order), cell by cell.
  int gridAxis[2] = {0, 0};
  float origin[2] = {0, 0};
  float inverseCell[2] = {1, 1};
  int32_t cellCount[2] = {1, 1};
  std::vector<uint32_t> cellStart;
  std::vector<Filed> cellBoxes;
  std::vector<uint32_t> cellNext;  // per cell: how many of its boxes the sweep has passed
  std::vector<uint32_t> largeBoxes;
  std::vector<uint32_t> found;
};

// Whether a's minimum on the sort axis is below b's. Minima that are not
// numbers sort after all others, so that the order stays a strict one.
bool compareMin(const AABB* a, const AABB* b);

}  // namespace Thornwick
