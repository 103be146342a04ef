// Scene unload: a scene of many top-level objects is destroyed in one pass over the world,
// not with a scan of every object per root (40 000 roots took 5 s, 200 000 minutes).
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace quill {
namespace {

void BM_UnloadRoots(benchmark::State& state) {
    const int roots = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        world.MakeCurrent();
        for (int i = 0; i < roots; ++i) {
            GameObject* o = world.CreateObject("Root");
            if (i % 4 == 0) world.CreateObject("Child", &o->transform());
        }
        state.ResumeTiming();
        world.UnloadScene(false);
        benchmark::DoNotOptimize(world.objects().size());
    }
    state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(BM_UnloadRoots)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
