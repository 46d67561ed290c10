// One physics step over n collision-enabled bodies scattered in a field
// (few touching), and over n bodies in one pile (every box overlaps every
// other on the sort axis): integration, volumes, the broad and the narrow
// phase. Figures only.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/Core.h"
#include "core/Random.h"
#include "physics/Body.h"
#include "physics/Physics.h"

namespace {

using namespace Thornwick;

struct World {
  explicit World(int n, float spread) {
    Core::instance();
    Physics prototype;
    physics = std::make_unique<Physics>(prototype);
    physics->init();
    seedRandom(1);
    for (int i = 0; i < n; ++i) {
      auto body = std::make_unique<Body>();
      body->collisionEnabled = true;
      body->coltype = i % 2 ? CollisionType::Player1 : CollisionType::Environment;
      body->current.scale = {1, 1, 1};
      body->current.invMass = 0;  // stays where it is put, so every step sees the same scene
      body->current.invInerTensor = 1;
      body->current.orientation = Quaternion(1, 0, 0, 0);
      const auto coordinate = [&] { return spread * (static_cast<float>(nextRandom()) / static_cast<float>(kRandMax)); };
      body->current.position = {coordinate(), coordinate(), coordinate()};
      body->rebuildVolumes();
      body->attach();
      bodies.push_back(std::move(body));
    }
  }
  ~World() {
    bodies.clear();
    physics->shutdown();
    Core::instance().eventHandler.clearQueue();
  }
  std::unique_ptr<Physics> physics;
  std::vector<std::unique_ptr<Body>> bodies;
};

void StepScattered(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world(n, 4.0f * static_cast<float>(n));
  for (auto _ : state) {
    world.physics->update();
    Core::instance().eventHandler.clearQueue();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StepScattered)->RangeMultiplier(4)->Range(16, 4096);

void StepPiled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world(n, 2.0f);
  for (auto _ : state) {
    world.physics->update();
    Core::instance().eventHandler.clearQueue();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StepPiled)->RangeMultiplier(4)->Range(16, 256);

}  // namespace

BENCHMARK_MAIN();
