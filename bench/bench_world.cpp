// Scene unload: a scene of many top-level objects is destroyed in one pass over the world,
// not with a scan of every object per root (40 000 roots took 5 s, 200 000 minutes).
// A TestGrounds frame, headless at 60 Hz with the player standing at the spawn: its animator
// parameters, animated fields and input reads go through ids and typed setters, not names.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/content.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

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

void BM_TestGroundsFrame(benchmark::State& state) {
    constexpr float kDt = 1.0f / 60.0f;
    Log::SetQuiet(true);
    World world(7);
    world.contentDir = BenchContentDir();
    world.MakeCurrent();
    std::string error;
    if (!world.GetSystem<Input>().LoadConfig(world.contentDir + "/input.json", error) ||
        !world.GetSystem<SceneManager>().LoadNow("TestGrounds", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i) world.Step(kDt);  // past the start-up and the first landing
    for (auto _ : state) world.Step(kDt);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestGroundsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
