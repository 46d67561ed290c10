// The router's costs: one queued delivery, one immediate send to 1, 10 and
// 100 subscribers, one set and get on an argument store, and a frame's run
// of pending console lines (a configuration file's) by their count. Figures
// only; the per-line figure of the console lines stays the same from a
// thousand lines to a hundred thousand when the run is linear.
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

// Console lines as a configuration gives them: many listeners that take
// none (the console variables and systems), one that takes every line.
class LineTaker : public IListener {
public:
  explicit LineTaker(bool takes) : takes(takes) {}
  bool handleMessage(const std::string&, const RawStore&, uint8_t, float) override { return false; }
  bool handleCommand(const std::string& command, const std::vector<std::string>&) override {
    return takes && command == "bind";
  }
  bool takes;
};

void PendingConsoleLines(benchmark::State& state) {
  EventHandler router;
  std::vector<std::unique_ptr<LineTaker>> listeners;
  for (int i = 0; i < 30; ++i) {
    listeners.push_back(std::make_unique<LineTaker>(i == 29));
    router.registerListener(*listeners.back());
    router.subscribe(listeners.back()->handle, "name" + std::to_string(i));
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < state.range(0); ++i) router.queueCommand("bind INPUT_KB_W +p1_forward");
    state.ResumeTiming();
    router.update();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("items: lines");
}
BENCHMARK(PendingConsoleLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
