#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "physics/Body.h"
#include "physics/BoundingVolume.h"

using namespace Thornwick;

namespace {

// A quarter turn's half about y: the rotation by `radians` about y.
Quaternion aboutY(float radians) { return Quaternion(std::cos(radians / 2), 0, std::sin(radians / 2), 0); }

// A box of half extents (1, 2, 3) at (10, 0, 0), axis-aligned.
OBB box() { return OBB({10, 0, 0}, {2, 0, 0}, {0, 5, 0}, {0, 0, 0.5f}, 1, 2, 3); }

TEST(BoundingVolumes, TheConstructorKeepsUnitAxes) {
  const OBB b = box();
  EXPECT_EQ(b.body, nullptr);
  EXPECT_EQ(b.localAxes[0], (Vec3{1, 0, 0}));
  EXPECT_EQ(b.axes[1], (Vec3{0, 1, 0}));
  EXPECT_EQ(b.axes[2], (Vec3{0, 0, 1}));
  EXPECT_EQ(b.halfExtents, (Vec3{1, 2, 3}));
}

TEST(BoundingVolumes, CornersAndFacesFollowTheirNumbering) {
  const OBB b = box();
  const Vec3 corners[8] = {{11, 2, -3}, {11, 2, 3},  {9, 2, 3},  {9, 2, -3},
                           {11, -2, -3}, {11, -2, 3}, {9, -2, 3}, {9, -2, -3}};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(b.getCorner(i), corners[i]) << i;
  EXPECT_EQ(b.getCorner(8), Vec3{});
  EXPECT_EQ(b.getCorner(1000), Vec3{});
  const unsigned faces[6][4] = {{0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}, {5, 1, 2, 6}, {4, 0, 3, 7}};
  for (unsigned f = 0; f < 6; ++f) {
    const std::vector<Vec3> points = b.getFacePoints(f);
    ASSERT_EQ(points.size(), 4u);
    for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(points[k], corners[faces[f][k]]) << f << " " << k;
  }
  EXPECT_TRUE(b.getFacePoints(6).empty());
}

TEST(BoundingVolumes, SupportPointsAreAFaceAnEdgeOrACorner) {
  const OBB b = box();
  const auto face = [&](unsigned f) { return b.getFacePoints(f); };
  const struct {
    Vec3 direction;
    std::vector<Vec3> points;
  } cases[] = {
      {{0, -1, 0}, face(3)},
      {{0, 0, 5}, face(4)},
      {{-1, 0, 0}, face(1)},
      {{0, 0, 0}, face(0)},  // |p| and |d| are both 0: along axis 0
      {{1, 1, 1}, {b.getCorner(1)}},
      {{-1, -1, -1}, {b.getCorner(7)}},
      {{1, 0, 1}, {b.getCorner(1), b.getCorner(5)}},  // in the plane of x and z: an edge
      {{0, 1, -1}, {b.getCorner(0), b.getCorner(3)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b.getSupportPoints(c.direction), c.points)
        << c.direction.x << " " << c.direction.y << " " << c.direction.z;
  }
}

TEST(BoundingVolumes, ATurnedBodyKeepsItsBoxAndWidensItsEnclosure) {
  Body body;
  body.current.scale = {2, 2, 2};
  body.current.position = {1, 2, 3};
  body.current.orientation = aboutY(0.78539816f);
  body.rebuildVolumes();
  ASSERT_NE(body.obb, nullptr);
  EXPECT_EQ(body.obb->halfExtents, (Vec3{1, 1, 1}));
  EXPECT_NEAR(body.obb->axes[0].x, 0.70710678f, 1e-6);
  EXPECT_NEAR(body.obb->axes[0].z, -0.70710678f, 1e-6);
  EXPECT_NEAR(body.broadVolume->halfExtents.x, 1.41421356f, 1e-5);
  EXPECT_NEAR(body.broadVolume->halfExtents.y, 1.0f, 1e-6);
  EXPECT_NEAR(body.broadVolume->halfExtents.z, 1.41421356f, 1e-5);
  EXPECT_EQ(body.broadVolume->localHalfExtents, (Vec3{1, 1, 1}));
  EXPECT_EQ(body.broadVolume->centre, (Vec3{1, 2, 3}));

  // Turned back, the enclosure is the box again.
  body.current.orientation = Quaternion(1, 0, 0, 0);
  body.updateVolumes();
  EXPECT_EQ(body.broadVolume->halfExtents, (Vec3{1, 1, 1}));
  EXPECT_EQ(body.obb->axes[2], (Vec3{0, 0, 1}));
}

TEST(BoundingVolumes, TheEnclosingBoxIsMadeFromTheBoxAsItStands) {
  OBB b = box();
  b.update({0, 0, 0}, aboutY(1.5707964f));  // x and z swap
  std::unique_ptr<AABB> around(b.getEnclosingAABB());
  EXPECT_EQ(around->body, nullptr);
  EXPECT_NEAR(around->halfExtents.x, 3.0f, 1e-5);
  EXPECT_NEAR(around->halfExtents.z, 1.0f, 1e-5);
  EXPECT_EQ(around->halfExtents, around->localHalfExtents);
}

TEST(BoundingVolumes, AZeroOrientationLeavesZeroAxes) {
  OBB b = box();
  b.update({1, 1, 1}, Quaternion());
  for (const Vec3& axis : b.axes) EXPECT_EQ(axis, Vec3{});
  EXPECT_EQ(b.centre, (Vec3{1, 1, 1}));
}

TEST(BoundingVolumes, BoxesOverlapUpToTouching) {
  const auto at = [](Vec3 centre, Vec3 half) {
    AABB a;
    a.centre = centre;
    a.halfExtents = half;
    return a;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    AABB a, b;
    bool overlap;
  } cases[] = {
      {at({0, 0, 0}, {1, 1, 1}), at({1.5f, 0, 0}, {1, 1, 1}), true},
      {at({0, 0, 0}, {1, 1, 1}), at({2, 2, 2}, {1, 1, 1}), true},   // corners touch
      {at({0, 0, 0}, {1, 1, 1}), at({2.01f, 0, 0}, {1, 1, 1}), false},
      {at({0, 0, 0}, {1, 1, 1}), at({0, 0, -3}, {1, 1, 1}), false},
      {at({0, 0, 0}, {1, 1, 1}), at({0, nan, 0}, {1, 1, 1}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aabbOverlap(c.a, c.b), c.overlap) << c.b.centre.x << " " << c.b.centre.z;
    EXPECT_EQ(aabbOverlap(c.b, c.a), c.overlap);
  }
}

}  // namespace
