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

// One call of the handler on["name"] with an object, as a behaviour's.
void CppToScriptCall(benchmark::State& state, const char* name) {
  Machine m;
  bind::Function f(bind::RootTable(m.v).GetSlot("on"), name);
  for (auto _ : state) f.Execute(&m.counter);
  benchmark::DoNotOptimize(m.counter.total);
}
BENCHMARK_CAPTURE(CppToScriptCall, empty_handler, "nothing");
BENCHMARK_CAPTURE(CppToScriptCall, handler_calling_one_method, "update");

constexpr int kLoop = 1000;

// A script loop of 1000 rounds; items are rounds.
void ScriptLoop(benchmark::State& state, const char* name) {
  Machine m;
  bind::Function f(bind::RootTable(m.v), name);
  for (auto _ : state) f.Execute(kLoop);
  state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK_CAPTURE(ScriptLoop, native_method_call, "calls");
BENCHMARK_CAPTURE(ScriptLoop, empty, "loop");

}  // namespace

BENCHMARK_MAIN();
