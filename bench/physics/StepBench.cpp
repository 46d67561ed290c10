// What one physics step costs, phase by phase, for 100 to 5,000 bodies in
// three scenes:
// - scattered: boxes far apart in a wide cube, few touching;
// - game-like: one floor with the boxes resting on it, turned about the
//   vertical, spread so that each has a few neighbours;
// - dense: boxes packed in a small cube, each overlapping several others.
// Every box turns slowly under the engine's torque (none moves), so each
// step's scene is a little different from the last, as in the game.
//
// The phases are those of Physics::update, run in its order: contacts
// (last step's reported, this step's built), broad phase, narrow phase,
// integration. The figures are microseconds per step: for each phase the
// least it took in any of the measured steps, which on a machine busy with
// other work stays close to what it costs on a quiet one (the scene changes
// little from step to step). Outside the timed part, the broad phase's
// pairs are checked against every pair of boxes tested one by one. Figures
// only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/Core.h"
#include "core/Random.h"
#include "physics/Body.h"
#include "physics/BoundingVolume.h"
#include "physics/Physics.h"

namespace {

using namespace Thornwick;
using Clock = std::chrono::steady_clock;

float uniform(float low, float high) {
  return low + (high - low) * (static_cast<float>(nextRandom()) / static_cast<float>(kRandMax));
}

Quaternion turnAbout(Vec3 axis, float radians) {
  const float len = length(axis);
  if (len == 0.0f) return Quaternion(1, 0, 0, 0);
  const float s = std::sin(radians / 2) / len;
  return Quaternion(std::cos(radians / 2), axis.x * s, axis.y * s, axis.z * s);
}

Quaternion anyTurn() {
  return turnAbout({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}, uniform(0, 6.2831853f));
}

enum class Scene { Scattered, GameLike, Dense };
const char* sceneName(Scene scene) {
  return scene == Scene::Scattered ? "scattered" : scene == Scene::GameLike ? "game-like" : "dense";
}

const CollisionType kTypes[] = {CollisionType::Player1, CollisionType::DamageSource, CollisionType::Boss,
                                CollisionType::Environment};

struct World {
  World(Scene scene, int n) {
    Core::instance();
    Physics prototype;
    physics = std::make_unique<Physics>(prototype);
    physics->init();
    seedRandom(7);
    const float side = scene == Scene::Scattered ? 12.0f * std::cbrt(static_cast<float>(n))
                       : scene == Scene::Dense   ? 1.6f * std::cbrt(static_cast<float>(n))
                                                 : 3.0f * std::sqrt(static_cast<float>(n));
    if (scene == Scene::GameLike) add({side * 0.5f, -0.5f, side * 0.5f}, {side, 1, side}, {1, 0, 0, 0}, 3);
    while (static_cast<int>(bodies.size()) < n) {
      const Vec3 scale{uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)};
      if (scene == Scene::GameLike) {
        add({uniform(0, side), scale.y * 0.5f, uniform(0, side)}, scale, turnAbout({0, 1, 0}, uniform(0, 6.28f)),
            nextRandom() % 3);
      } else {
        add({uniform(0, side), uniform(0, side), uniform(0, side)}, scale, anyTurn(), nextRandom() % 4);
      }
    }
  }
  ~World() {
    bodies.clear();
    physics->shutdown();
    Core::instance().eventHandler.clearQueue();
  }

  void add(Vec3 position, Vec3 scale, Quaternion orientation, int type) {
    auto body = std::make_unique<Body>();
    body->collisionEnabled = true;
    body->coltype = kTypes[type];
    body->current.scale = scale;
    body->current.position = position;
    body->current.orientation = orientation;
    body->current.invMass = 0;         // stays where it is put
    body->current.invInerTensor = 1;   // but turns under the torque
    body->rebuildVolumes();
    body->attach();
    bodies.push_back(std::move(body));
  }

  std::unique_ptr<Physics> physics;
  std::vector<std::unique_ptr<Body>> bodies;
};

using Pair = std::pair<const Body*, const Body*>;

Pair unordered(const Body* a, const Body* b) { return a < b ? Pair{a, b} : Pair{b, a}; }

// Every pair of collision-enabled boxes that overlap, tested one by one.
std::vector<Pair> everyOverlap(const std::vector<Body*>& bodies) {
  std::vector<Pair> found;
  for (size_t i = 0; i < bodies.size(); ++i)
    for (size_t j = i + 1; j < bodies.size(); ++j) {
      const Body* a = bodies[i];
      const Body* b = bodies[j];
      if (a != b && a->collisionEnabled && b->collisionEnabled && a->broadVolume && b->broadVolume &&
          aabbOverlap(*a->broadVolume, *b->broadVolume))
        found.push_back(unordered(a, b));
    }
  std::sort(found.begin(), found.end());
  return found;
}

bool pairsMatch(const CollisionDetector& detector, const std::vector<Body*>& bodies) {
  std::vector<Pair> swept;
  for (const BodyPair& pair : detector.pairs) swept.push_back(unordered(pair.first, pair.second));
  std::sort(swept.begin(), swept.end());
  return swept == everyOverlap(bodies);
}

struct Figures {
  double contacts = 1e300, broad = 1e300, narrow = 1e300, integration = 1e300;
  size_t pairs = 0, overlaps = 0;
  int steps = 0;
  bool checked = true;
};

double microseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

Figures measure(Scene scene, int n) {
  World world(scene, n);
  Physics& physics = *world.physics;
  CollisionDetector& detector = *physics.detector;
  constexpr float dt = 1.0f / 120.0f;
  Figures figures;
  constexpr int kWarmUp = 3;
  double spent = 0;
  for (int step = 0;; ++step) {
    const bool counted = step >= kWarmUp;
    const bool last = counted && ((spent > 2e6 && figures.steps + 1 >= 10) || figures.steps + 1 >= 400);
    const Clock::time_point t0 = Clock::now();
    for (Body* body : physics.bodies) body->contactBits = 0;
    detector.reportContacts();
    const Clock::time_point t1 = Clock::now();
    detector.runBroadPhase();
    const Clock::time_point t2 = Clock::now();
    // Outside the timed part: the pairs, checked on the first and the last
    // measured step (one by one costs n squared).
    if (step == kWarmUp || last) figures.checked &= pairsMatch(detector, physics.bodies);
    const Clock::time_point t3 = Clock::now();
    detector.runNarrowPhase();
    const Clock::time_point t4 = Clock::now();
    detector.buildContacts();
    const Clock::time_point t5 = Clock::now();
    physics.integrateBodies(dt);
    const Clock::time_point t6 = Clock::now();
    Core::instance().eventHandler.clearQueue();
    if (!counted) continue;
    figures.contacts = std::min(figures.contacts, microseconds(t0, t1) + microseconds(t4, t5));
    figures.broad = std::min(figures.broad, microseconds(t1, t2));
    figures.narrow = std::min(figures.narrow, microseconds(t3, t4));
    figures.integration = std::min(figures.integration, microseconds(t5, t6));
    figures.pairs += detector.pairs.size();
    figures.overlaps += detector.contacts.size();
    ++figures.steps;
    spent += microseconds(t0, t2) + microseconds(t3, t6);
    if (last) break;
  }
  const double steps = figures.steps;
  figures.pairs = static_cast<size_t>(static_cast<double>(figures.pairs) / steps + 0.5);
  figures.overlaps = static_cast<size_t>(static_cast<double>(figures.overlaps) / steps + 0.5);
  return figures;
}

}  // namespace

int main() {
  std::printf("One physics step, microseconds (each phase's fastest of the measured steps)\n\n");
  std::printf("| scene     | bodies | integration |   broad |  narrow | contacts |    step |  pairs | overlaps | "
              "pairs = one by one |\n");
  std::printf("|-----------|-------:|------------:|--------:|--------:|---------:|--------:|-------:|---------:|"
              "--------------------|\n");
  for (Scene scene : {Scene::Scattered, Scene::GameLike, Scene::Dense}) {
    for (int n : {100, 500, 1000, 2000, 5000}) {
      const Figures f = measure(scene, n);
      std::printf("| %-9s | %6d | %11.1f | %7.1f | %7.1f | %8.1f | %7.1f | %6zu | %8zu | %-18s |\n",
                  sceneName(scene), n, f.integration, f.broad, f.narrow, f.contacts,
                  f.integration + f.broad + f.narrow + f.contacts, f.pairs, f.overlaps, f.checked ? "yes" : "NO");
      std::fflush(stdout);
    }
  }
  return 0;
}
