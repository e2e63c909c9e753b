// One frame of a scene with 500 objects and 1,000 components: the cost of the frame loop
// itself. "Idle" components override no entry (they sit on no list); "Ticking" ones have empty
// frame and physics-step entries, so the loop visits every one of them.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/app.h"

namespace {

struct Idle : engine::ComponentOf<Idle> {};
struct Ticking : engine::ComponentOf<Ticking> {
  int n = 0;
  void onFrame() override { benchmark::DoNotOptimize(++n); }
  void onPhysicsStep() override { benchmark::DoNotOptimize(++n); }
};

template <class C>
void frame(benchmark::State& state) {
  engine::App app;
  for (int i = 0; i < 500; ++i) {
    engine::GameObject& o = app.createObject("o");
    o.addComponent<C>();
    o.addComponent<C>();
  }
  for (int i = 0; i < 120; ++i) app.runFrame(1.0 / 60);  // warm-up: lists and queues settle
  const long long before = bench::allocations();
  for (auto _ : state) app.runFrame(1.0 / 60);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
}

void BM_Frame500Objects1000IdleComponents(benchmark::State& state) { frame<Idle>(state); }
void BM_Frame500Objects1000TickingComponents(benchmark::State& state) { frame<Ticking>(state); }
BENCHMARK(BM_Frame500Objects1000IdleComponents)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame500Objects1000TickingComponents)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
