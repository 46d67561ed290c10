#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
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

// Over random axes, angles, extents and places: every corner of the body's
// OBB lies inside its AABB, and on each axis some corner reaches the AABB's
// side (it is the smallest such box). Turns about a general axis are where
// a row sum in place of the column sum misses corners by whole units.
TEST(BoundingVolumes, TheAxisAlignedBoxFitsTheOrientedBoxInEveryTurn) {
  std::mt19937 random(20240611);
  const auto uniform = [&](float low, float high) {
    return low + (high - low) * static_cast<float>(random() >> 8) / static_cast<float>(1 << 24);
  };
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    const Vec3 axis{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    if (length(axis) < 1e-3f) continue;
    const float angle = uniform(0, 6.2831853f);
    const float s = std::sin(angle / 2) / length(axis);
    // Now and then a quaternion that is not of unit length, as a level file
    // or a script may give one: the box turns by its unit rotation.
    const float size = round % 7 == 0 ? uniform(0.2f, 3) : 1.0f;
    Body body;
    body.current.orientation =
        Quaternion(std::cos(angle / 2) * size, axis.x * s * size, axis.y * s * size, axis.z * s * size);
    body.current.scale = {uniform(0.01f, 200), uniform(0.01f, 200), uniform(0.01f, 200)};
    body.current.position = {uniform(-1000, 1000), uniform(-1000, 1000), uniform(-1000, 1000)};
    body.rebuildVolumes();
    const OBB& obb = *body.obb;
    const AABB& box = *body.broadVolume;
    ASSERT_EQ(box.centre, obb.centre);
    float reach[3] = {0, 0, 0};
    for (unsigned c = 0; c < 8; ++c) {
      const Vec3 offset = obb.getCorner(c) - obb.centre;
      const float o[3] = {offset.x, offset.y, offset.z};
      for (int i = 0; i < 3; ++i) reach[i] = std::fmax(reach[i], std::fabs(o[i]));
    }
    const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    const float at[3] = {box.centre.x, box.centre.y, box.centre.z};
    for (int i = 0; i < 3; ++i) {
      const float rounding = 1e-5f * (1 + half[i] + std::fabs(at[i]));
      EXPECT_LE(reach[i], half[i] + rounding) << "a corner lies outside on axis " << i;
      EXPECT_GE(reach[i], half[i] - rounding) << "the box is wider than the corners on axis " << i;
    }
  }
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
