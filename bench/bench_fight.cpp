// The whole headless frame of a fight: N soldiers and raiders in two lines on a baked yard
// shoot, chase and turn on each other (brains, senses, shots, navigation, physics with the
// body parts, animation), the player rig watching from behind a wall. Nobody dies while it
// is measured (the characters are made tough), so every frame carries all N.
//   bench_fight [--benchmark_filter=...]   reports ms per frame for N = 10, 50, 100, 200
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "bench/support/content.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "game/npc/ai.h"
#include "game/npc/npc_registry.h"

namespace quill {
namespace {

constexpr float kDt = 1.0f / 60.0f;

nlohmann::json Fighter(const char* templ, const std::string& name, float x, float z, float yaw) {
    return {{"template", templ},
            {"name", name},
            {"transform", {{"position", {x, 0, z}}, {"rotation", {0, yaw, 0}}}},
            {"overrides",
             {{"", {{"QuillomarAI", {{"standWatch", true}}}, {"QuillomarCharacterDamage", {{"hitPoints", 1e9}}}}}}}};
}

std::string FightScene(int n) {
    using nlohmann::json;
    json objects = json::array();
    objects.push_back({{"name", "Yard"},
                       {"static", true},
                       {"transform", {{"position", {0, -0.5, 0}}}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {140, 1, 140}}}}}});
    objects.push_back({{"name", "Screen"},
                       {"static", true},
                       {"transform", {{"position", {0, 1.5, -52}}}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {20, 3, 1}}}}}});
    objects.push_back({{"name", "NPC Manager"}, {"components", {{{"type", "QuillomarNPCRegistry"}}}}});
    // Two lines 24 m apart, 2.5 m between neighbours, in rows of 20.
    for (int i = 0; i < n; ++i) {
        const int side = i % 2, k = i / 2;
        const float x = -25 + 2.5f * float(k % 20), z = (side ? 12.0f : -12.0f) + (side ? 3.0f : -3.0f) * float(k / 20);
        objects.push_back(Fighter(side ? "NpcRaider" : "NpcHostileSoldier", "Fighter " + std::to_string(i), x, z,
                                  side ? 180.0f : 0.0f));
    }
    objects.push_back({{"template", "PlayerRig"}, {"transform", {{"position", {0, 0, -58}}}}});
    return json{{"settings", {{"nav", {{"agentRadius", 0.4}, {"agentHeight", 1.9}, {"cellSize", 0.3}}}}},
                {"objects", objects}}
        .dump();
}

void BM_FightFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    Log::SetQuiet(true);
    World world(7);
    world.contentDir = BenchContentDir();
    world.GetSystem<NavSystem>().useCache = false;
    world.MakeCurrent();
    std::string error;
    if (!SceneLoader::LoadSceneText(world, FightScene(n), "fight", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Past the spawn and the first second of deafness, into the shooting.
    for (int i = 0; i < 240; ++i) world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
    const GameObject* manager = world.Find("NPC Manager");
    const auto* registry = manager ? manager->GetComponent<QuillomarNPCRegistry>() : nullptr;
    int fighting = 0;
    if (registry)
        for (const Ref<QuillomarAI>& npc : registry->Npcs) fighting += npc && npc->target;
    state.counters["characters"] = double(registry ? registry->Npcs.size() : 0);
    state.counters["withTarget"] = double(fighting);
}
BENCHMARK(BM_FightFrame)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
