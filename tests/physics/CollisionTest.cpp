#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"
#include "physics/CollisionDetector.h"
#include "physics/SAP.h"
#include "physics/SAT.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

Quaternion about(Vec3 axis, float radians) {
  const float s = std::sin(radians / 2) / length(axis);
  return Quaternion(std::cos(radians / 2), axis.x * s, axis.y * s, axis.z * s);
}

// A free-standing collision-enabled body with its volumes, of no object.
std::unique_ptr<Body> looseBody(Vec3 position, Vec3 scale = {2, 2, 2}, Quaternion q = Quaternion(1, 0, 0, 0)) {
  auto body = std::make_unique<Body>();
  body->collisionEnabled = true;
  body->current.position = position;
  body->current.scale = scale;
  body->current.orientation = q;
  body->rebuildVolumes();
  return body;
}

// ---- broad phase

class SweepAndPrune : public ::testing::Test {
 protected:
  void SetUp() override { SAP::sortAxis = 0; }
  void TearDown() override { SAP::sortAxis = 0; }
  std::vector<BodyPair> sweep(const std::vector<Body*>& bodies) { return sweep(bodies, sap); }
  static std::vector<BodyPair> sweep(const std::vector<Body*>& bodies, SAP& into) {
    std::vector<BodyPair> pairs;
    into.update(bodies, {}, pairs);
    return pairs;
  }
  SAP sap;
};

TEST_F(SweepAndPrune, BoxesTouchingOnEveryAxisArePaired) {
  auto a = looseBody({0, 0, 0}), b = looseBody({2, 2, 2});
  EXPECT_EQ(sweep({b.get(), a.get()}), (std::vector<BodyPair>{{a.get(), b.get()}})) << "first in sorted order";
  auto c = looseBody({2.001f, 0, 0});
  EXPECT_TRUE(sweep({a.get(), c.get()}).empty());
}

TEST_F(SweepAndPrune, ADisabledBoxBetweenTwoOverlappingOnesDoesNotStopTheirPairing) {
  auto a = looseBody({0, 0, 0}), between = looseBody({0.5f, 0, 0}, {1, 1, 1}), b = looseBody({1.5f, 0, 0});
  between->collisionEnabled = false;
  EXPECT_EQ(sweep({a.get(), between.get(), b.get()}), (std::vector<BodyPair>{{a.get(), b.get()}}));
}

TEST_F(SweepAndPrune, TheNextStepSortsAlongTheWidestSpread) {
  std::vector<std::unique_ptr<Body>> spread;
  std::vector<Body*> listed;
  for (int i = 0; i < 5; ++i) {
    spread.push_back(looseBody({0.1f * i, 0.2f * i, 10.0f * i}));
    listed.push_back(spread.back().get());
  }
  EXPECT_TRUE(sweep(listed).empty());
  EXPECT_EQ(SAP::sortAxis, 2);
  // Along z now, the same boxes give the same (no) pairs, and stacked ones
  // are found whatever the axis.
  auto on = looseBody({0.1f, 0.2f, 10.5f});
  listed.push_back(on.get());
  EXPECT_EQ(sweep(listed), (std::vector<BodyPair>{{spread[1].get(), on.get()}}));
}

TEST_F(SweepAndPrune, WithoutEnabledBodiesThereAreNoPairsAndTheAxisIsX) {
  auto a = looseBody({0, 0, 0}), b = looseBody({0, 0, 1});
  a->collisionEnabled = b->collisionEnabled = false;
  SAP::sortAxis = 1;
  EXPECT_TRUE(sweep({a.get(), b.get()}).empty());
  EXPECT_EQ(SAP::sortAxis, 0);
}

TEST_F(SweepAndPrune, ABodyListedTwiceNeverPairsWithItself) {
  auto a = looseBody({0, 0, 0});
  EXPECT_TRUE(sweep({a.get(), a.get()}).empty());
}

TEST_F(SweepAndPrune, BodiesWithoutBoxesOrWithBrokenPositionsArePassedOver) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::unique_ptr<Body>> many;
  std::vector<Body*> listed;
  for (int i = 0; i < 40; ++i) {
    many.push_back(looseBody({i % 3 == 0 ? nan : 3.0f * i, 0, 0}));
    listed.push_back(many.back().get());
  }
  Body unread;  // never read nor copied: no volumes yet
  unread.collisionEnabled = true;
  listed.push_back(&unread);
  EXPECT_TRUE(sweep(listed).empty());
  EXPECT_EQ(sap.boxes.size(), 40u);
}

// The sweep as plainly as it can be written, over the boxes in the order
// the broad phase left them (sorted on `axis`, the axis it sorted on).
std::vector<BodyPair> plainSweep(const std::vector<AABB*>& sorted, int axis) {
  const auto along = [](const Vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
  std::vector<BodyPair> pairs;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const AABB& a = *sorted[i];
    if (!a.body->collisionEnabled) continue;
    const float end = along(a.centre, axis) + along(a.halfExtents, axis);
    for (size_t j = i + 1; j < sorted.size(); ++j) {
      const AABB& b = *sorted[j];
      if (end < along(b.centre, axis) - along(b.halfExtents, axis)) break;
      if (b.body->collisionEnabled && a.body != b.body && aabbOverlap(a, b)) pairs.push_back({a.body, b.body});
    }
  }
  return pairs;
}

// Scenes of hundreds of boxes, as many as the grid serves: a floor with
// boxes on it, a packed cube, a lattice of boxes that touch exactly (on
// the cells' borders too), and a mixed heap with walls, disabled bodies,
// boxes at NaN or of infinite size, flat ones and a body listed twice.
// Step after step, as they shift and turn, the broad phase finds the pairs
// of the plain sweep over its own sorted order, in that order, and the
// order is sorted.
TEST_F(SweepAndPrune, EveryScenePairsAsThePlainSweepDoes) {
  std::mt19937 random(4104);
  const auto uniform = [&](float low, float high) {
    return low + (high - low) * static_cast<float>(random() >> 8) / static_cast<float>(1 << 24);
  };
  const auto turn = [&] { return about({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 0.01f}, uniform(0, 6.3f)); };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const char* names[] = {"floor", "cube", "lattice", "heap"};
  for (int scene = 0; scene < 4; ++scene) {
    SCOPED_TRACE(names[scene]);
    std::vector<std::unique_ptr<Body>> bodies;
    const auto add = [&](Vec3 p, Vec3 scale, Quaternion q) { bodies.push_back(looseBody(p, scale, q)); };
    if (scene == 0) {
      add({30, -0.5f, 30}, {60, 1, 60}, Quaternion(1, 0, 0, 0));
      for (int i = 0; i < 600; ++i)
        add({uniform(0, 60), 0.5f, uniform(0, 60)}, {uniform(0.5f, 2), 1, uniform(0.5f, 2)},
            about({0, 1, 0}, uniform(0, 6.3f)));
    } else if (scene == 1) {
      for (int i = 0; i < 700; ++i)
        add({uniform(0, 12), uniform(0, 12), uniform(0, 12)}, {uniform(0.3f, 2), uniform(0.3f, 2), uniform(0.3f, 2)},
            turn());
    } else if (scene == 2) {
      for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
          for (int z = 0; z < 6; ++z) add({float(x), float(y), float(z)}, {1, 1, 1}, Quaternion(1, 0, 0, 0));
    } else {
      for (int i = 0; i < 300; ++i)
        add({uniform(0, 40), uniform(0, 10), uniform(0, 40)}, {uniform(0.2f, 3), uniform(0.2f, 3), uniform(0.2f, 3)},
            turn());
      for (int i = 0; i < 6; ++i) add({uniform(0, 40), 2, uniform(0, 40)}, {80, 4, 1}, about({0, 1, 0}, 0.3f * i));
      for (int i = 0; i < 20; ++i) bodies[i]->collisionEnabled = false;
      add({nan, 1, 1}, {1, 1, 1}, Quaternion(1, 0, 0, 0));
      add({1, 1, nan}, {1, 1, 1}, Quaternion(1, 0, 0, 0));
      add({5, 5, 5}, {inf, 1, 1}, Quaternion(1, 0, 0, 0));
      add({7, 1, 7}, {0, 0, 0}, Quaternion(1, 0, 0, 0));
      add({7, 1, 7}, {3, 0, 3}, Quaternion(1, 0, 0, 0));
    }
    std::vector<Body*> listed;
    for (const auto& body : bodies) listed.push_back(body.get());
    if (scene == 3) listed.push_back(listed[30]);  // listed twice
    ASSERT_GE(listed.size(), SAP::kGridFrom);

    SAP sap;
    SAP::sortAxis = 0;
    size_t total = 0;
    for (int step = 0; step < 6; ++step) {
      SCOPED_TRACE(step);
      const int axis = SAP::sortAxis;
      const std::vector<BodyPair> pairs = sweep(listed, sap);
      ASSERT_EQ(sap.boxes.size(), listed.size());
      EXPECT_TRUE(std::is_sorted(sap.boxes.begin(), sap.boxes.end(), [&](const AABB* a, const AABB* b) {
        const uint16_t now = SAP::sortAxis;
        SAP::sortAxis = static_cast<uint16_t>(axis);
        const bool less = compareMin(a, b);
        SAP::sortAxis = now;
        return less;
      }));
      EXPECT_EQ(pairs, plainSweep(sap.boxes, axis));
      total += pairs.size();
      // A little movement, as between two steps; the lattice keeps touching.
      for (const auto& body : bodies) {
        if (scene != 2) {
          body->current.position.x += uniform(-0.2f, 0.2f);
          body->current.position.z += uniform(-0.2f, 0.2f);
          if (scene != 0) body->current.orientation = body->current.orientation.multiply(about({1, 2, 3}, 0.05f));
        } else if (step == 3) {
          body->current.position.y *= 1.5f;  // spread up: the sort turns to y
        }
        body->updateVolumes();
      }
    }
    EXPECT_GT(total, 6 * listed.size() / 2) << "the scene must have pairs to find";
  }
}

// ---- narrow phase

TEST(SeparatingAxis, UnitBoxesApartOnX) {
  const struct {
    float distance;
    bool overlap;
    float depth;
  } cases[] = {{1.9f, true, 0.1f}, {2.0f, true, 0.0f}, {2.01f, false, 0}, {-1.9f, true, 0.1f}};
  SAT sat;
  for (const auto& c : cases) {
    auto a = looseBody({0, 0, 0}), b = looseBody({c.distance, 0, 0});
    std::unique_ptr<ContactInfo> contact = sat.testOBBs(*a->obb, *b->obb);
    ASSERT_EQ(contact != nullptr, c.overlap) << c.distance;
    if (!contact) continue;
    EXPECT_EQ(contact->axis, (Vec3{c.distance > 0 ? 1.0f : -1.0f, 0, 0})) << "from a toward b";
    EXPECT_NEAR(contact->depth, c.depth, 1e-6);
    EXPECT_EQ(contact->a, a->obb);
    EXPECT_EQ(contact->bodyB, b.get());
  }
}

TEST(SeparatingAxis, OverlapOnAnAxisAndItsOrientation) {
  auto a = looseBody({0, 0, 0}), b = looseBody({3, 0, 0});
  const Vec3 D{3, 0, 0};
  EXPECT_FLOAT_EQ(SAT::overlapOnAxis(*a->obb, *b->obb, {1, 0, 0}, D), -1.0f);
  EXPECT_FLOAT_EQ(SAT::overlapOnAxis(*a->obb, *b->obb, {0, 1, 0}, D), 2.0f);
  EXPECT_FLOAT_EQ(SAT::overlapOnAxis(*a->obb, *b->obb, {0, 2, 0}, D), 4.0f) << "scales with the axis";
  EXPECT_EQ(SAT::orientAxis(D, {-1, 0, 0}), (Vec3{1, 0, 0}));
  EXPECT_EQ(SAT::orientAxis(D, {0, 1, 0}), (Vec3{0, 1, 0})) << "D . L = 0 keeps L";
}

TEST(SeparatingAxis, TurnedBoxesOnAllFifteenAxes) {
  // Turned 45 degrees about (1, 1, 1): no pair of axes within 8.1 degrees.
  const Quaternion q = about({1, 1, 1}, 0.78539816f);
  SAT sat;
  auto a = looseBody({0, 0, 0});
  auto near = looseBody({2.0f, 0, 0}, {2, 2, 2}, q), far = looseBody({3.0f, 0, 0}, {2, 2, 2}, q);
  EXPECT_NE(sat.testOBBs(*a->obb, *near->obb), nullptr);
  EXPECT_EQ(sat.testOBBs(*a->obb, *far->obb), nullptr);
}

TEST(SeparatingAxis, AnEdgeRestingOnAFaceGivesTwoPointsInsideIt) {
  // b turned 45 degrees about y meets a's +x face with its vertical edge.
  auto a = looseBody({0, 0, 0}), b = looseBody({2.3f, 0, 0}, {2, 2, 2}, about({0, 1, 0}, 0.78539816f));
  SAT sat;
  std::unique_ptr<ContactInfo> contact = sat.testOBBs(*a->obb, *b->obb);
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->axis, (Vec3{1, 0, 0}));
  EXPECT_NEAR(contact->depth, 1.0f + std::sqrt(2.0f) - 2.3f, 1e-5) << "b's edge reaches 0.114 into a";
  bool made = false;
  std::vector<Vec3> points = contactPoints(*a->obb, *b->obb, contact->axis, contact->depth, made);
  EXPECT_TRUE(made);
  ASSERT_EQ(points.size(), 2u);
  std::sort(points.begin(), points.end(), [](const Vec3& l, const Vec3& r) { return l.y < r.y; });
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(points[i].x, 1.0f + contact->depth * 0.5f, 1e-5);
    EXPECT_NEAR(points[i].y, i == 0 ? -1.0f : 1.0f, 1e-5);
    EXPECT_NEAR(points[i].z, 0.0f, 1e-5);
  }
}

TEST(SeparatingAxis, ACornerIntoAFaceGivesThatCorner) {
  // b turned so that one corner points back at a.
  const Quaternion q = about({0, 0, 1}, 0.78539816f).multiply(about({0, 1, 0}, 0.61547971f));
  auto a = looseBody({0, 0, 0}), b = looseBody({2.6f, 0, 0}, {2, 2, 2}, q);
  SAT sat;
  std::unique_ptr<ContactInfo> contact = sat.testOBBs(*a->obb, *b->obb);
  ASSERT_NE(contact, nullptr);
  bool made = false;
  const std::vector<Vec3> points = contactPoints(*a->obb, *b->obb, contact->axis, contact->depth, made);
  ASSERT_TRUE(made);
  ASSERT_EQ(points.size(), 1u);
  bool isCorner = false;
  for (unsigned i = 0; i < 8; ++i) isCorner |= length(points[0] - b->obb->getCorner(i)) < 1e-5f;
  EXPECT_TRUE(isCorner);
  EXPECT_LT(points[0].x, 1.0f) << "inside a";
}

TEST(SeparatingAxis, CrossingEdgesMeetAtTheMidpointOfTheirClosestPoints) {
  // a's edge along z at x = y = 1; b's edge runs across it, just inside.
  const float r = 0.70710678f;
  const Vec3 n{r, r, 0};
  OBB a({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1);
  OBB b(n * 2.8f, {0.5f, 0.5f, r}, {-r, r, 0}, {-0.5f, -0.5f, r}, 1, 1, 1);
  SAT sat;
  std::unique_ptr<ContactInfo> contact = sat.testOBBs(a, b);
  ASSERT_NE(contact, nullptr);
  EXPECT_NEAR(contact->axis.x, r, 1e-5) << "the edge axis separates least";
  EXPECT_NEAR(contact->depth, 2 * std::sqrt(2.0f) - 2.8f, 1e-4);
  bool made = false;
  const std::vector<Vec3> points = contactPoints(a, b, contact->axis, contact->depth, made);
  ASSERT_EQ(points.size(), 1u);
  const float mid = 0.5f * (1.0f + 2.8f * r - 1.0f);
  EXPECT_NEAR(points[0].x, mid, 1e-4);
  EXPECT_NEAR(points[0].y, mid, 1e-4);
  EXPECT_NEAR(points[0].z, 0.0f, 1e-4);
}

TEST(SeparatingAxis, EdgesSideBySideGiveTheEndsOfTheirSharedStretch) {
  // Two upright edges 0.02 apart across the diagonal, b's from z = -0.5 to 1.5.
  const float r = 0.70710678f;
  OBB a({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1);
  OBB b({1.98f, 1.98f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1);
  bool made = false;
  std::vector<Vec3> points = contactPoints(a, b, {r, r, 0}, 0.02f, made);
  ASSERT_EQ(points.size(), 2u);
  std::sort(points.begin(), points.end(), [](const Vec3& l, const Vec3& h) { return l.z < h.z; });
  const float zs[2] = {-0.5f, 1.0f};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(points[i].x, 0.99f, 1e-5) << "midway between the edges";
    EXPECT_NEAR(points[i].y, 0.99f, 1e-5);
    EXPECT_NEAR(points[i].z, zs[i], 1e-5);
  }
}

TEST(SeparatingAxis, EdgeAgainstEdgeContacts) {
  // Edge A runs along x from 0 to 10; a parallel edge B lies one unit up,
  // so the points of a side-by-side pair lie at y = 0.5.
  const Vec3 a0{0, 0, 0}, a1{10, 0, 0};
  const struct {
    const char* what;
    Vec3 b0, b1;
    std::vector<Vec3> points;
  } cases[] = {
      {"B starts on A and runs past its end", {2, 1, 0}, {12, 1, 0}, {{2, 0.5f, 0}, {10, 0.5f, 0}}},
      {"B starts before A and ends on it", {-3, 1, 0}, {6, 1, 0}, {{0, 0.5f, 0}, {6, 0.5f, 0}}},
      {"B covers A", {-1, 1, 0}, {11, 1, 0}, {{0, 0.5f, 0}, {10, 0.5f, 0}}},
      {"B within A", {3, 1, 0}, {7, 1, 0}, {{3, 0.5f, 0}, {7, 0.5f, 0}}},
      {"B runs back from past A's end", {12, 1, 0}, {4, 1, 0}, {{4, 0.5f, 0}, {10, 0.5f, 0}}},
      {"B crosses A", {5, -5, 1}, {5, 5, 1}, {{5, 0, 0.5f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Vec3> points = edgeContactPoints(a0, a1, c.b0, c.b1);
    ASSERT_EQ(points.size(), c.points.size());
    for (size_t i = 0; i < points.size(); ++i) EXPECT_LT(length(points[i] - c.points[i]), 1e-5f) << i;
  }
}

TEST(SeparatingAxis, LongEdgesParallelButForRoundingMeetSideBySide) {
  // Edges of about 1,100 units whose directions differ by a rounding: the
  // absolute parallel test misses them (|dA . dB| - |dA| |dB| is 0.125),
  // and the closest points of their lines, divided by a denominator that is
  // rounding noise, put the contact 140 units beyond both edges.
  const Vec3 dA{1111.74f, 6.12f, 7.3f};
  const Vec3 a0{0, 0, 0}, a1 = a0 + dA;
  const Vec3 b0 = a0 + Vec3{0.3f, 1.0f, -0.2f} + dA * 0.25f;
  const Vec3 b1 = b0 + dA * (1.0f + 2e-7f);
  const float v = std::fabs(dot(a1 - a0, b1 - b0)) - length(a1 - a0) * length(b1 - b0);
  ASSERT_FALSE(-0.00001f < v && v < 0.00001f) << "the case must miss the absolute test";
  const std::vector<Vec3> points = edgeContactPoints(a0, a1, b0, b1);
  ASSERT_EQ(points.size(), 2u) << "the ends of the shared stretch";
  // B starts a quarter along A and runs past its end: the stretch runs from
  // B's start to A's end, midway between the edges.
  const Vec3 u = dA * (1.0f / length(dA));
  const Vec3 w = (b0 - a0) - u * dot(u, b0 - a0);
  EXPECT_LT(length(points[0] - (b0 - w * 0.5f)), 1e-2f);
  EXPECT_LT(length(points[1] - (a1 + w * 0.5f)), 1e-2f);
}

TEST(SeparatingAxis, FaceAgainstFaceBuildsNoManifold) {
  auto a = looseBody({0, 0, 0}), b = looseBody({1.9f, 0, 0});
  bool made = true;
  EXPECT_TRUE(contactPoints(*a->obb, *b->obb, {1, 0, 0}, 0.1f, made).empty());
  EXPECT_FALSE(made);
}

TEST(SeparatingAxis, CollisionMessagesByPairOfTypes) {
  const struct {
    uint32_t a, b;
    const char* message;
  } cases[] = {{16, 2, "collide_env_p1"},  {2, 16, "collide_env_p1"},  {2, 8, "collide_p1_dmg"},
               {4, 8, "collide_boss_dmg"}, {2, 4, "collide_boss_p1"},  {8, 16, "collide_env_dmg"},
               {8, 8, ""},                 {18, 2, ""},                {0, 16, ""},
               {4, 16, ""},                {6, 8, ""},                 {2, 2, ""}};
  for (const auto& c : cases) EXPECT_EQ(collisionMessage(c.a, c.b), c.message) << c.a << " " << c.b;
}

// ---- the detector within the system's step

class CollisionStep : public PhysicsFixture {
 protected:
  Body* fixedBody(Vec3 position, CollisionType type) {
    Body* body = makeBody(position, true, {2, 2, 2});
    body->collisionEnabled = true;
    body->coltype = type;
    body->current.invMass = 0;  // neither moves nor turns
    body->current.invInerTensor = 0;
    return body;
  }
  // The queued messages as (name, target), in the order they were queued.
  std::vector<std::pair<std::string, ListenerHandle>> queued() const {
    std::vector<Message> copy = Core::instance().eventHandler.queue;
    std::sort(copy.begin(), copy.end(), [](const Message& l, const Message& r) { return l.sequence < r.sequence; });
    std::vector<std::pair<std::string, ListenerHandle>> out;
    for (const Message& m : copy) out.emplace_back(m.name, m.target);
    return out;
  }
  void SetUp() override {
    PhysicsFixture::SetUp();
    Core::instance().eventHandler.clearQueue();
  }
  void TearDown() override {
    Core::instance().eventHandler.clearQueue();
    PhysicsFixture::TearDown();
  }
};

TEST_F(CollisionStep, APlayerOnTheGroundIsReportedFromTheSecondStepOn) {
  Body* ground = fixedBody({0, 0, 0}, CollisionType::Environment);
  Body* player = fixedBody({0, 1.9f, 0}, CollisionType::Player1);
  physics->update();
  EXPECT_TRUE(queued().empty()) << "found in this step, reported in the next";
  EXPECT_EQ(player->contactBits, 0u);
  EXPECT_TRUE(player->colliding);
  EXPECT_TRUE(ground->colliding);
  EXPECT_EQ(physics->constraints.size(), 0u) << "face on face";

  for (int step = 0; step < 2; ++step) {
    Core::instance().eventHandler.clearQueue();
    physics->update();
    using Sent = std::vector<std::pair<std::string, ListenerHandle>>;
    EXPECT_EQ(queued(), (Sent{{"collide_env_p1", ground->owner->handle}, {"collide_env_p1", player->owner->handle}}));
    EXPECT_EQ(player->contactBits, 16u);
    EXPECT_EQ(ground->contactBits, 2u);
    EXPECT_TRUE(player->colliding);
  }
}

TEST_F(CollisionStep, TwoDamageSourcesTouchingOnlySetColliding) {
  Body* a = fixedBody({0, 0, 0}, CollisionType::DamageSource);
  Body* b = fixedBody({1, 1, 0}, CollisionType::DamageSource);
  physics->update();
  physics->update();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(a->contactBits, 0u);
  EXPECT_TRUE(a->colliding);
  EXPECT_TRUE(b->colliding);
}

TEST_F(CollisionStep, ABodyThatLeftGetsNoMessageForItsLastContact) {
  fixedBody({0, 0, 0}, CollisionType::Boss);
  Body* mine = fixedBody({0, 1.5f, 0}, CollisionType::DamageSource);
  physics->update();
  ASSERT_EQ(physics->detector->contacts.size(), 1u);
  mine->detach();
  EXPECT_TRUE(physics->detector->contacts.empty());
  physics->update();
  EXPECT_TRUE(queued().empty());
  // And one destroyed outright takes its records along too.
  mine->attach();
  physics->update();
  objects.erase(objects.begin() + 1);
  physics->update();
  EXPECT_TRUE(queued().empty());
}

TEST_F(CollisionStep, SeparatedBodiesStopCollidingAndPausedStepsReportNothing) {
  Body* boss = fixedBody({0, 0, 0}, CollisionType::Boss);
  Body* player = fixedBody({0, 1.5f, 0}, CollisionType::Player1);
  physics->update();
  physics->update();
  EXPECT_TRUE(boss->colliding);
  Core::instance().gamePaused = true;
  Core::instance().eventHandler.clearQueue();
  physics->update();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(player->contactBits, 4u) << "kept from the last step before the pause";
  Core::instance().gamePaused = false;
  // Moved between steps: the next step still tests the boxes where the last
  // step left them, the one after reports that contact and finds none.
  player->current.position = {0, 10, 0};
  physics->update();
  EXPECT_TRUE(boss->colliding);
  physics->update();
  EXPECT_FALSE(boss->colliding);
  Core::instance().eventHandler.clearQueue();
  physics->update();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(player->contactBits, 0u);
}

TEST_F(CollisionStep, BoundingSphereAndObbBodiesCollideAlike) {
  const NarrowPhaseType obb = NarrowPhaseType::Obb, sphere = NarrowPhaseType::BoundingSphere;
  const struct {
    NarrowPhaseType boss, player;
    float apart;  // on y, boxes of half size 1
    bool touching;
  } cases[] = {
      {obb, obb, 1.5f, true},       {sphere, obb, 1.5f, true},   {obb, sphere, 1.5f, true},
      {sphere, sphere, 1.5f, true}, {sphere, sphere, 2.0f, true}, {sphere, obb, 2.5f, false},
      {sphere, sphere, 2.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.boss) << " " << static_cast<int>(c.player) << " "
                                      << c.apart);
    objects.clear();
    Core::instance().eventHandler.clearQueue();
    Body* boss = fixedBody({0, 0, 0}, CollisionType::Boss);
    Body* player = fixedBody({0, c.apart, 0}, CollisionType::Player1);
    boss->narrowType = c.boss;
    player->narrowType = c.player;
    boss->rebuildVolumes();
    player->rebuildVolumes();
    physics->update();
    EXPECT_EQ(physics->detector->contacts.size(), c.touching ? 1u : 0u);
    EXPECT_EQ(boss->colliding, c.touching);
    EXPECT_EQ(player->colliding, c.touching);
    physics->update();
    using Sent = std::vector<std::pair<std::string, ListenerHandle>>;
    EXPECT_EQ(queued(), c.touching ? (Sent{{"collide_boss_p1", boss->owner->handle},
                                           {"collide_boss_p1", player->owner->handle}})
                                   : Sent{});
    EXPECT_EQ(player->contactBits, c.touching ? 4u : 0u);
  }
}

// Sixty boxes of every size, turning about general axes at different rates
// and falling at different speeds, some not colliding, a third of them
// BoundingSphere bodies. In every step the broad phase finds exactly the
// pairs whose boxes overlap, tested one by one, and the narrow phase keeps
// exactly the pairs the separating-axis test reports for any two bodies:
// no contact is lost to a box that misses its body's corners, nor to an
// order the sort kept from the step before. Along the way the scene is
// scattered anew, stretched along z (the sort axis changes) and a body
// leaves while another comes.
TEST_F(CollisionStep, EveryOverlapIsFoundStepAfterStepAsBoxesTurn) {
  std::mt19937 random(4103);
  const auto uniform = [&](float low, float high) {
    return low + (high - low) * static_cast<float>(random() >> 8) / static_cast<float>(1 << 24);
  };
  const auto place = [&](Body* body) {
    body->current.position = {uniform(0, 8), uniform(0, 8), uniform(0, 8)};
    Quaternion q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    q.normalize();
    body->current.orientation = q;
    body->current.angMomentum = {uniform(-6, 6), uniform(-6, 6), uniform(-6, 6)};
  };
  const auto add = [&](int i) {
    Body* body = makeBody({}, true, {uniform(0.3f, 3), uniform(0.3f, 3), uniform(0.3f, 3)});
    body->collisionEnabled = i % 10 != 0;
    body->narrowType = i % 3 == 0 ? NarrowPhaseType::BoundingSphere : NarrowPhaseType::Obb;
    body->coltype = CollisionType::DamageSource;
    body->current.invMass = uniform(0, 0.5f);
    body->current.invInerTensor = uniform(0.2f, 1.5f);
    place(body);
    body->rebuildVolumes();
  };
  for (int i = 0; i < 60; ++i) add(i);
  setFrameTime(0.05);

  using Pairs = std::set<std::pair<Body*, Body*>>;
  const auto unordered = [](Body* a, Body* b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
  SAT sat;
  size_t overlaps = 0, contacts = 0;
  for (int step = 0; step < 30; ++step) {
    SCOPED_TRACE(step);
    if (step == 10) {
      for (Body* body : physics->bodies) {
        place(body);
        body->updateVolumes();
      }
    }
    if (step == 15) {
      objects.erase(objects.begin() + 1);
      add(61);
    }
    if (step == 20) {
      for (Body* body : physics->bodies) {
        body->current.position.z *= 10;
        body->updateVolumes();
      }
    }
    Pairs boxesMeet, boxesTouch;
    const std::vector<Body*>& bodies = physics->bodies;
    for (size_t i = 0; i < bodies.size(); ++i)
      for (size_t j = i + 1; j < bodies.size(); ++j) {
        Body* a = bodies[i];
        Body* b = bodies[j];
        if (!a->collisionEnabled || !b->collisionEnabled) continue;
        if (aabbOverlap(*a->broadVolume, *b->broadVolume)) boxesMeet.insert(unordered(a, b));
        if (sat.testOBBs(*a->obb, *b->obb) || sat.testOBBs(*b->obb, *a->obb)) boxesTouch.insert(unordered(a, b));
      }
    physics->update();
    clock.advanceSeconds(0.05);
    Pairs swept, found;
    for (const BodyPair& pair : physics->detector->pairs) swept.insert(unordered(pair.first, pair.second));
    for (const auto& contact : physics->detector->contacts) found.insert(unordered(contact->bodyA, contact->bodyB));
    EXPECT_EQ(physics->detector->pairs.size(), swept.size()) << "each pair once";
    EXPECT_EQ(swept, boxesMeet);
    EXPECT_EQ(found, boxesTouch);
    overlaps += boxesMeet.size();
    contacts += boxesTouch.size();
    Core::instance().eventHandler.clearQueue();
  }
  EXPECT_GT(contacts, 100u) << "the scene must keep its boxes touching";
  EXPECT_GT(overlaps, contacts);
}

}  // namespace
