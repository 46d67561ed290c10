#pragma once
// Contact records kept for a constraint solver. The engine has no solver:
// contacts move nobody, and nothing calls the four solver steps below, which
// every constraint implements as doing nothing. The records are kept so
// that a solver can be added without changing how contacts are built.
#include <vector>

#include "core/math/Vector.h"

namespace Thornwick {

class Body;

class Constraint {
 public:
  Constraint(Body* bodyA, Body* bodyB, int rows) : bodyA(bodyA), bodyB(bodyB), rows(rows) {}
  virtual ~Constraint() = default;
  // The steps a solver would take over one time step of dt seconds.
  virtual void prepare(float dt) = 0;
  virtual void buildRows(float dt) = 0;
  virtual void solve(float dt) = 0;
  virtual void finish(float dt) = 0;

  Body* bodyA;
  Body* bodyB;
  bool enabled = true;
  int rows;  // three per contact point
};

// One contact manifold: the contact's axis (from a toward b), its depth and
// its one, two or four points.
class CollisionPoint : public Constraint {
 public:
  CollisionPoint(Body* bodyA, Body* bodyB, const Vec3& normal, float depth, std::vector<Vec3> points)
      : Constraint(bodyA, bodyB, 3 * static_cast<int>(points.size())),
        normal(normal),
        depth(depth),
        points(std::move(points)),
        pointCount(static_cast<int>(this->points.size())) {}

  void prepare(float) override {}
  void buildRows(float) override {}
  void solve(float) override {}
  void finish(float) override {}

  Vec3 normal;
  float depth;
  std::vector<Vec3> points;
  int pointCount;
};

}  // namespace Thornwick
