#pragma once
// The motion law of the bodies and the integrators that advance it.
//
// What it keeps true:
// - integrate changes the body's `current` state only, and leaves it with
//   its derived fields (velocity, angular velocity, spin) consistent with
//   the integrated ones and its orientation normalised.
// - The force law is the engine's: a constant downward force of 10 (a
//   force, not an acceleration: a body falls at 10 times its invMass), plus
//   a slow sinusoidal force and torque driven by the wall-clock time since
//   the engine started, and an angular damping of 0.2 times the angular
//   velocity. Gameplay is tuned to exactly this, drift included.
#include <string>

#include "core/math/Vector.h"

namespace Thornwick {

class Body;
struct BodyState;

class Integrator {
 public:
  explicit Integrator(std::string name) : name(std::move(name)) {}
  virtual ~Integrator() = default;

  virtual std::string getName() const { return name; }
  // Advances the body's current state by dt seconds.
  virtual void integrate(Body* body, float dt) = 0;
  // The force and the torque on state s at time t (seconds since start).
  virtual void computeForces(const BodyState& s, float t, Vec3& force, Vec3& torque) const;
  // velocity, angVelocity, the orientation normalised, then spin.
  virtual void updateDerived(BodyState& s) const;

  // Seconds since the engine started: the core's timer. Tests put a clock
  // of their own in place (platform/os/Clock.h) rather than replace this.
  static float engineSeconds();

  std::string name;
};

// The classic fourth-order Runge-Kutta step, four force evaluations a step.
class Integrate_RK4 : public Integrator {
 public:
  Integrate_RK4() : Integrator("RK4") {}
  void integrate(Body* body, float dt) override;
};

}  // namespace Thornwick
