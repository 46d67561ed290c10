// The two crossings between the engine and its scripts: one call from C++
// into a script function (a behaviour handler with an object argument), and
// one call of a bound native method from a script. The script side runs its
// calls in a loop of 1000; an empty loop of the same length is measured too,
// so that the loop's own cost can be told apart.
#include <benchmark/benchmark.h>

#include "squirrel/bind/Bind.h"
#include "squirrel/stdlib/include/sqstdaux.h"

namespace {

using namespace Thornwick;

struct Counter : bind::Tracked {
  int total = 0;
  void add(int n) { total += n; }
};

struct Machine {
  Machine() {
    v = bind::openVM(1024);
    sqstd_seterrorhandlers(v);
    bind::Class<Counter, bind::NoConstructor>(v, "Counter").Func("add", &Counter::add);
    bind::RootTable(v).SetInstance("counter", &counter);
    bind::Script s(v);
    s.CompileString(
        "on <- { function update(o) { o.add(1) } function nothing(o) {} }\n"
        "function calls(n) { for (local i = 0; i < n; i++) counter.add(1) }\n"
        "function loop(n) { for (local i = 0; i < n; i++) {} }\n");
    s.Run();
  }
  ~Machine() { bind::closeVM(v); }
  HSQUIRRELVM v;
  Counter counter;
};

void CppToScriptCall(benchmark::State& state) {
  Machine m;
  bind::Function f(bind::RootTable(m.v).GetSlot("on"), "nothing");
  for (auto _ : state) f.Execute(&m.counter);
}
BENCHMARK(CppToScriptCall);

void CppToScriptCallThatCallsBack(benchmark::State& state) {
  Machine m;
  bind::Function f(bind::RootTable(m.v).GetSlot("on"), "update");
  for (auto _ : state) f.Execute(&m.counter);
  benchmark::DoNotOptimize(m.counter.total);
}
BENCHMARK(CppToScriptCallThatCallsBack);

constexpr int kLoop = 1000;

void ScriptToNativeMethod1000(benchmark::State& state) {
  Machine m;
  bind::Function f(bind::RootTable(m.v), "calls");
  for (auto _ : state) f.Execute(kLoop);
  state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(ScriptToNativeMethod1000);

void ScriptEmptyLoop1000(benchmark::State& state) {
  Machine m;
  bind::Function f(bind::RootTable(m.v), "loop");
  for (auto _ : state) f.Execute(kLoop);
  state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(ScriptEmptyLoop1000);

}  // namespace

BENCHMARK_MAIN();
