// The router's costs: one queued delivery, one immediate send to 1, 10 and
// 100 subscribers, and one set and get on an argument store. Figures only.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/EventHandler.h"
#include "core/IListener.h"
#include "core/RawStore.h"

namespace {

using namespace Thornwick;

class CountingListener : public IListener {
public:
  bool handleMessage(const std::string&, const RawStore&, uint8_t, float) override {
    ++count;
    return false;
  }
  int64_t count = 0;
};

void QueuedDelivery(benchmark::State& state) {
  EventHandler router;
  CountingListener listener;
  router.registerListener(listener);
  router.subscribe(listener.handle, "tick");
  for (auto _ : state) {
    router.send("tick", 0);
    router.update();
  }
  benchmark::DoNotOptimize(listener.count);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QueuedDelivery);

void ImmediateSend(benchmark::State& state) {
  EventHandler router;
  std::vector<std::unique_ptr<CountingListener>> listeners;
  for (int i = 0; i < state.range(0); ++i) {
    listeners.push_back(std::make_unique<CountingListener>());
    router.registerListener(*listeners.back());
    router.subscribe(listeners.back()->handle, "tick");
  }
  for (auto _ : state) router.sendImmediate("tick", 0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ImmediateSend)->Arg(1)->Arg(10)->Arg(100);

void RawStoreSetAndGet(benchmark::State& state) {
  for (auto _ : state) {
    RawStore store;
    store.setF("dt", 1.0f);
    benchmark::DoNotOptimize(store.getF("dt"));
  }
}
BENCHMARK(RawStoreSetAndGet);

}  // namespace

BENCHMARK_MAIN();
