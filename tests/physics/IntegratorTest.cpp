#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"
#include "physics/Integrator.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// sin((a t + b) / (180 pi)) at t = 0 for the three axes.
constexpr double kSx0 = 0.0008841939869818306;
constexpr double kSy0 = 0.0007073552333064628;
constexpr double kSz0 = 0.0015915486698775327;
constexpr double kPeriod = 565.4866943359375;  // 180 pi as a float

// The integrator's clock is the fixture's, standing at 0 unless moved.
class IntegratorTest : public PhysicsFixture {
 protected:
  Body body;
  Integrate_RK4 rk4;
};

TEST_F(IntegratorTest, TheForceLawAtFixedTimes) {
  const struct {
    float t;
    Vec3 angVelocity;
    Vec3 force, torque;
  } cases[] = {
      {0.0f, {}, {0.0088419399f, -9.9922191f, 0.019098584f}, {0.00088419399f, 0.00077809076f, 0.0019098584f}},
      {0.0f, {1, 2, 3}, {0.0088419399f, -9.9922191f, 0.019098584f},
       {0.00088419399f - 0.2f, 0.00077809076f - 0.4f, 0.0019098584f - 0.6f}},
      {1000.0f, {}, {9.9976592f, -1.4876216f, 11.347314f}, {0.99976592f, 0.85123778f, 1.1347314f}},
  };
  for (const auto& c : cases) {
    BodyState s;
    s.angVelocity = c.angVelocity;
    Vec3 force, torque;
    rk4.computeForces(s, c.t, force, torque);
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(force.x, c.force.x, 2e-6);
    EXPECT_NEAR(force.y, c.force.y, 2e-6);
    EXPECT_NEAR(force.z, c.force.z, 2e-6);
    EXPECT_NEAR(torque.x, c.torque.x, 2e-7);
    EXPECT_NEAR(torque.y, c.torque.y, 2e-7);
    EXPECT_NEAR(torque.z, c.torque.z, 2e-7);
  }
  EXPECT_EQ(rk4.getName(), "RK4");
}

TEST_F(IntegratorTest, ABodyAtRestGainsAboutATenthOfDownwardSpeedInAHundredthOfASecond) {
  body.current.invMass = 1;
  body.current.orientation = Quaternion(1, 0, 0, 0);
  rk4.integrate(&body, 0.01f);
  // The drive is linear in time here: sin(...) = s0 + (a / (180 pi)) t.
  const double h = 0.01;
  EXPECT_NEAR(body.current.velocity.y, -10 * h + 11 * (kSy0 * h + 0.5 / kPeriod * h * h / 2), 1e-7);
  EXPECT_NEAR(body.current.velocity.x, 10 * (kSx0 * h + 0.9 / kPeriod * h * h / 2), 1e-8);
  EXPECT_EQ(body.current.velocity.y, body.current.momentum.y) << "invMass 1";
  EXPECT_NEAR(body.current.position.y, -10 * h * h / 2 + 11 * kSy0 * h * h / 2, 1e-8);
}

TEST_F(IntegratorTest, AFallMatchesTheForceLawToTheStepsOrder) {
  // The force is linear in time at these small angles, so the fall is a
  // cubic in time, which the fourth-order step follows exactly.
  body.current.invMass = 0.5f;
  body.current.orientation = Quaternion(1, 0, 0, 0);
  const double h = 0.5;
  rk4.integrate(&body, static_cast<float>(h));
  const double a = -10 + 11 * kSy0, b = 11 * 0.5 / kPeriod;  // F_y = a + b t
  EXPECT_NEAR(body.current.momentum.y, a * h + b * h * h / 2, 1e-6);
  EXPECT_NEAR(body.current.position.y, 0.5 * (a * h * h / 2 + b * h * h * h / 6), 1e-6);
}

TEST_F(IntegratorTest, DampingUsesTheAdvancedStatesOwnAngularVelocity) {
  // dL/dt = sx(t) - 0.2 L with sx(t) = a + b t: L(h) = A + B h + (L0 - A) e^(-0.2 h).
  body.current.invInerTensor = 1;
  body.current.angMomentum = {1, 0, 0};
  body.current.angVelocity = {1, 0, 0};
  body.current.orientation = Quaternion(1, 0, 0, 0);
  body.current.spin = Quaternion(0, 0.5f, 0, 0);
  const double h = 0.5, a = kSx0, b = 0.9 / kPeriod, B = 5 * b, A = 5 * (a - B);
  rk4.integrate(&body, static_cast<float>(h));
  EXPECT_NEAR(body.current.angMomentum.x, A + B * h + (1 - A) * std::exp(-0.2 * h), 1e-6);
  EXPECT_EQ(body.current.angVelocity.x, body.current.angMomentum.x);
  // Turned about x by the integral of the angular velocity.
  const double angle = A * h + B * h * h / 2 + (1 - A) * (1 - std::exp(-0.2 * h)) / 0.2;
  const Quaternion& q = body.current.orientation;
  EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-6) << "the orientation stays a unit";
  EXPECT_NEAR(q.x, std::sin(angle / 2), 1e-5);
  EXPECT_NEAR(q.w, std::cos(angle / 2), 1e-5);
}

TEST_F(IntegratorTest, AZeroStepOnlyRenormalisesAndRecomputesTheDerivedFields) {
  BodyState& s = body.current;
  s.position = {1, 2, 3};
  s.momentum = {1, 2, 3};
  s.invMass = 0.5f;
  s.angMomentum = {2, 0, 0};
  s.invInerTensor = 0.5f;
  s.orientation = Quaternion(2, 0, 0, 0);
  s.velocity = {9, 9, 9};
  rk4.integrate(&body, 0.0f);
  EXPECT_EQ(s.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(s.momentum, (Vec3{1, 2, 3}));
  EXPECT_EQ(s.angMomentum, (Vec3{2, 0, 0}));
  EXPECT_EQ(s.orientation, Quaternion(1, 0, 0, 0));
  EXPECT_EQ(s.velocity, (Vec3{0.5f, 1, 1.5f}));
  EXPECT_EQ(s.angVelocity, (Vec3{1, 0, 0}));
  EXPECT_EQ(s.spin, Quaternion(0, 0.5f, 0, 0));
}

TEST_F(IntegratorTest, ZeroInversesNeverMoveOrTurnButMomentaStillGrow) {
  BodyState& s = body.current;
  s.position = {4, 5, 6};
  s.orientation = Quaternion(0, 0, 0, 1);
  rk4.integrate(&body, 0.1f);
  rk4.integrate(&body, 0.1f);
  EXPECT_EQ(s.position, (Vec3{4, 5, 6}));
  EXPECT_EQ(s.velocity, Vec3{});
  EXPECT_EQ(s.orientation, Quaternion(0, 0, 0, 1));
  EXPECT_EQ(s.angVelocity, Vec3{});
  EXPECT_EQ(s.spin, Quaternion(0, 0, 0, 0));
  // Both steps start at t = 0 (the clock stands still).
  const double h = 0.1;
  EXPECT_NEAR(s.momentum.y, 2 * (-10 * h + 11 * (kSy0 * h + 0.5 / kPeriod * h * h / 2)), 1e-6);
  EXPECT_NEAR(s.angMomentum.z, 2 * 1.2 * (kSz0 * h + 0.7 / kPeriod * h * h / 2), 1e-8);
}

TEST_F(IntegratorTest, TheFirstEvaluationTakesTheStoredVelocityAndSpin) {
  // The derived fields as the state holds them start the step; a stale
  // velocity of 0 counts once in six.
  BodyState& s = body.current;
  s.invMass = 1;
  s.momentum = {1, 0, 0};
  s.orientation = Quaternion(1, 0, 0, 0);
  rk4.integrate(&body, 1.0f);
  EXPECT_NEAR(s.position.x, 5.0 / 6.0, 1e-2);
  Body fresh;
  fresh.current = BodyState{};
  fresh.current.invMass = 1;
  fresh.current.momentum = {1, 0, 0};
  fresh.current.velocity = {1, 0, 0};
  fresh.current.orientation = Quaternion(1, 0, 0, 0);
  rk4.integrate(&fresh, 1.0f);
  EXPECT_NEAR(fresh.current.position.x, 1.0, 1e-2);
}

TEST_F(IntegratorTest, TheDriveFollowsTheEnginesClockNotTheSimulatedTime) {
  body.current.orientation = Quaternion(1, 0, 0, 0);
  clock.advanceSeconds(1000.0);
  rk4.integrate(&body, 0.001f);
  // At t = 1000 s the sideways force is nearly its full 10.
  EXPECT_NEAR(body.current.momentum.x, 0.001 * 9.9976592, 1e-6);
}

TEST_F(IntegratorTest, AZeroOrientationBecomesTheIdentity) {
  rk4.integrate(&body, 0.01f);
  EXPECT_EQ(body.current.orientation, Quaternion(1, 0, 0, 0));
}

}  // namespace
