// The cost of what a hit leaves behind on the grey box's shooting range: one impact (its
// particles and sound) with its mark from the pool, and a whole headless frame during a
// long burst. The pool's rings keep the object count fixed; the run says so.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/content.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/weapons/weapon_effects.h"

namespace quill {
namespace {

struct Range {
    World world;
    QuillomarWeaponEffects* effects = nullptr;
    std::vector<RaycastHit> hits;

    Range() {
        Log::SetQuiet(true);
        world.contentDir = BenchContentDir();
        world.MakeCurrent();
        std::string error;
        if (!world.GetSystem<SceneManager>().LoadNow("TestGrounds", error)) return;
        for (int i = 0; i < 3; ++i) world.Step(1.0f / 60);
        effects = world.FindObjectOfType<QuillomarWeaponEffects>();
        // Shots from the counter at the stone, metal, wood and glass targets, spread over each.
        const char* targets[] = {"Shooting Range/Lane Stone/Slab", "Shooting Range/Lane Metal/Plate",
                                 "Shooting Range/Lane Wood/Board", "Shooting Range/Lane Glass/Pane"};
        for (const char* path : targets) {
            const GameObject* target = world.Find(path);
            if (!target) continue;
            for (int k = 0; k < 16; ++k) {
                const Vector3 aim = target->transform().position() + Vector3(0.05f * float(k % 4) - 0.1f,
                                                                             0.05f * float(k / 4) - 0.1f, 0);
                const Vector3 from = aim - Vector3(0, 0, 10);
                RaycastHit hit;
                if (Physics::Raycast(from, vec3::forward, &hit, 12)) hits.push_back(hit);
            }
        }
    }
};

void BM_ImpactAndMark(benchmark::State& state) {
    Range r;
    if (!r.effects || r.hits.empty()) {
        state.SkipWithError("no range to shoot at");
        return;
    }
    const size_t objects = r.world.objects().size();
    size_t i = 0;
    for (auto _ : state) {
        const RaycastHit& hit = r.hits[i++ % r.hits.size()];
        r.effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
        r.effects->BulletMarks(hit, false);
    }
    state.counters["objectsAdded"] = double(r.world.objects().size()) - double(objects);
}
BENCHMARK(BM_ImpactAndMark);

// A frame of the range while a rifle empties into it: ten hits a second at 60 frames.
void BM_FrameDuringBurst(benchmark::State& state) {
    Range r;
    if (!r.effects || r.hits.empty()) {
        state.SkipWithError("no range to shoot at");
        return;
    }
    const size_t objects = r.world.objects().size();
    size_t frame = 0, i = 0;
    for (auto _ : state) {
        if (frame++ % 6 == 0) {
            const RaycastHit& hit = r.hits[i++ % r.hits.size()];
            r.effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
            r.effects->BulletMarks(hit, false);
            r.effects->BulletTracers(vec3::forward, hit.point - Vector3(0, 0, 10), 0.5f, 0.2f, true);
        }
        r.world.Step(1.0f / 60);
    }
    state.counters["objectsAdded"] = double(r.world.objects().size()) - double(objects);
}
BENCHMARK(BM_FrameDuringBurst);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
