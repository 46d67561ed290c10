/*
 * Advances a body by one classic Runge-Kutta step of its integrated quantities: position,
 * momentum, orientation and angular momentum. The first derivative comes from the state as it
 * stands, and the next three from copies advanced by dt/2, dt/2 and dt along the derivative
 * before, each at its own time. The four are then weighted 1, 2, 2, 1 over six. updateDerived must
 * follow every change to the integrated quantities, because velocity, angular velocity and spin
 * are read from the state rather than recomputed.
 */
#include "physics/Integrator.h"

#include <cmath>

#include "core/Core.h"
#include "core/math/Quaternion.h"
#include "physics/Body.h"

namespace Thornwick {
namespace {

// 180 pi, rounded to float: the period of the sinusoidal drive.
constexpr float kDrivePeriod = 180.0f * 3.14159265358979f;

// The time derivatives of the four integrated quantities.
struct Derivative {
  Vec3 velocity;  // of position
  Vec3 force;     // of momentum
  Quaternion spin;  // of orientation, four numbers
  Vec3 torque;    // of angular momentum
};

// Takes the stored velocity and spin, so the state must have been left consistent by the previous
// updateDerived.
Derivative firstEvaluation(const Integrator& law, const BodyState& s, float t) {
  Derivative out;
  out.velocity = s.velocity;
  out.spin = s.spin;
  law.computeForces(s, t, out.force, out.torque);
  return out;
}

// The derivative at s advanced by h along d; s itself is not touched.
Derivative laterEvaluation(const Integrator& law, const BodyState& s, float t, float h, const Derivative& d) {
  // Every later evaluation starts from the unchanged s, not from the copy made by the one before.
  BodyState c = s;
  c.position = c.position + d.velocity * h;
  c.momentum = c.momentum + d.force * h;
  // Stepped component by component, the orientation is a unit quaternion again only after
  // updateDerived normalises it.
  c.orientation.w += d.spin.w * h;
  c.orientation.x += d.spin.x * h;
  c.orientation.y += d.spin.y * h;
  c.orientation.z += d.spin.z * h;
  c.angMomentum = c.angMomentum + d.torque * h;
  law.updateDerived(c);
  Derivative out;
  out.velocity = c.velocity;
  out.spin = c.spin;
  law.computeForces(c, t + h, out.force, out.torque);
  return out;
}

// (a + 2 (b + c) + d) / 6 of one component, as the step combines them.
float blend(float a, float b, float c, float d) {
  constexpr float kSixth = 1.0f / 6.0f;
  return ((b + c) * 2.0f + a + d) * kSixth;
}

Vec3 blend(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  return {blend(a.x, b.x, c.x, d.x), blend(a.y, b.y, c.y, d.y), blend(a.z, b.z, c.z, d.z)};
}

}  // namespace

void Integrator::computeForces(const BodyState& s, float t, Vec3& force, Vec3& torque) const {
  // Each argument is divided by 180 pi, so the drive is slow: sx repeats every 2 pi times 180 pi /
  // 0.9, about 3948 seconds, and at t = 0 it is about 0.00088.
  const float sx = std::sin((0.9f * t + 0.5f) / kDrivePeriod);
  const float sy = std::sin((0.5f * t + 0.4f) / kDrivePeriod);
  const float sz = std::sin((0.7f * t + 0.9f) / kDrivePeriod);
  force = Vec3{0.0f, -10.0f, 0.0f} + Vec3{10.0f * sx, 11.0f * sy, 12.0f * sz};
  const Vec3& w = s.angVelocity;
  // The drive torque is a tenth of the drive force's terms, less 0.2 of the angular velocity as
  // damping.
  torque = Vec3{sx - 0.2f * w.x, 1.1f * sy - 0.2f * w.y, 1.2f * sz - 0.2f * w.z};
}

void Integrator::updateDerived(BodyState& s) const {
  s.velocity = s.momentum * s.invMass;
  s.angVelocity = s.angMomentum * s.invInerTensor;
  // Normalised first, so the spin is half of (0, angular velocity) times a unit orientation.
  s.orientation.normalize();
  const Quaternion half(0.0f, 0.5f * s.angVelocity.x, 0.5f * s.angVelocity.y, 0.5f * s.angVelocity.z);
  s.spin = half.multiply(s.orientation);
}

float Integrator::engineSeconds() { return static_cast<float>(Core::instance().timer.getElapsedTime()); }

void Integrate_RK4::integrate(Body* body, float dt) {
  if (!body) return;
  BodyState& s = body->current;
  // Read once; the later evaluations offset this same time by h.
  const float t = engineSeconds();
  const Derivative a = firstEvaluation(*this, s, t);
  const Derivative b = laterEvaluation(*this, s, t, dt * 0.5f, a);
  const Derivative c = laterEvaluation(*this, s, t, dt * 0.5f, b);
  const Derivative d = laterEvaluation(*this, s, t, dt, c);

  s.position = s.position + blend(a.velocity, b.velocity, c.velocity, d.velocity) * dt;
  s.momentum = s.momentum + blend(a.force, b.force, c.force, d.force) * dt;
  s.orientation.w += blend(a.spin.w, b.spin.w, c.spin.w, d.spin.w) * dt;
  s.orientation.x += blend(a.spin.x, b.spin.x, c.spin.x, d.spin.x) * dt;
  s.orientation.y += blend(a.spin.y, b.spin.y, c.spin.y, d.spin.y) * dt;
  s.orientation.z += blend(a.spin.z, b.spin.z, c.spin.z, d.spin.z) * dt;
  s.angMomentum = s.angMomentum + blend(a.torque, b.torque, c.torque, d.torque) * dt;
  updateDerived(s);
}

}  // namespace Thornwick
