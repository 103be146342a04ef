// Wave survival in the hotel's courtyard, headless at 60 Hz: the group the in-game menu wakes,
// the player invulnerable at the back door and the three allies at the sandbags. For each of
// the ten waves it measures the frames of the first fightSeconds after the spawners are
// released (the allies and the player's shots kill what they can), then clears the wave by
// force so that the next one comes. One RESULT line per wave: frame times, the live wave
// characters, and the objects and resident memory when the wave was released (flat from
// wave to wave when nothing leaks).
//   bench_waves [--fight SECONDS] [--waves N]   (defaults 20 and 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/content.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/npc/ai.h"
#include "game/npc/character_damage.h"
#include "game/npc/npc_spawner.h"
#include "game/npc/wave_manager.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/player_weapons.h"

namespace quill {
namespace {

constexpr float kDt = 1.0f / 60.0f;

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int Live(const QuillomarWaveManager& waves) {
    int n = 0;
    for (const Ref<QuillomarNPCSpawner>& s : waves.NpcSpawners) n += s ? int(s->Npcs.size()) : 0;
    return n;
}

void KillAll(const QuillomarWaveManager& waves) {
    for (const Ref<QuillomarNPCSpawner>& s : waves.NpcSpawners) {
        if (!s) continue;
        const std::vector<Ref<QuillomarAI>> npcs = s->Npcs;  // deaths take them off the list
        for (const Ref<QuillomarAI>& npc : npcs)
            if (npc && npc->CharacterDamageComponent)
                npc->CharacterDamageComponent->ApplyDamage(1e6f, {0, 0, 1}, npc->transform().position(), nullptr, false,
                                                           false, nullptr, 0);
    }
}

int Run(float fightSeconds, int waveCount) {
    Log::SetQuiet(true);
    World world(7);
    world.contentDir = BenchContentDir();
    world.MakeCurrent();
    std::string error;
    Input& input = world.GetSystem<Input>();
    if (!input.LoadConfig(world.contentDir + "/input.json", error) ||
        !world.GetSystem<SceneManager>().LoadNow("QuillomarGamePlay", error)) {
        std::fprintf(stderr, "bench_waves: %s\n", error.c_str());
        return 2;
    }
    auto steps = [&](float seconds) {
        for (int i = 0; i < int(seconds / kDt); ++i) world.Step(kDt);
    };
    // Skip the intro and play; then the mode's group wakes, as the in-game menu wakes it.
    steps(0.5f);
    input.script().Press("Submit");
    steps(6);
    input.script().Press("Submit");
    steps(0.5f);
    GameObject* group = nullptr;
    for (GameObject* root : world.RootObjects())
        if (root->name == "Wave Survival NPCs") group = root;
    GameObject* player = world.Find("Player");
    if (!group || !player) {
        std::fprintf(stderr, "bench_waves: no wave-survival group or no player in the hotel\n");
        return 2;
    }
    player->GetComponent<QuillomarFPSPlayer>()->invulnerable = true;
    group->SetActive(true);
    world.Step(kDt);
    const auto* waves = world.Find("Wave Survival NPCs/Wave Manager")->GetComponent<QuillomarWaveManager>();
    if (!waves || waves->NpcSpawners.empty()) {
        std::fprintf(stderr, "bench_waves: the group has no wave manager with spawners\n");
        return 2;
    }
    const QuillomarNPCSpawner& first = *waves->NpcSpawners.front();
    // The player takes every weapon, as the menu's cheat gives them, and sweeps the yard with
    // fire while it is measured.
    if (auto* weapons = world.FindObjectOfType<QuillomarPlayerWeapons>()) weapons->GiveAllWeaponsAndAmmo();
    input.script().Press("Select Weapon 5");  // the rifle

    for (int w = 1; w <= waveCount; ++w) {
        while (first.pauseSpawning) world.Step(kDt);
        const int number = waves->waveNumber;
        const size_t objectsAtRelease = world.objects().size();
        const long rssAtRelease = ResidentKb();
        input.script().Hold("Fire");
        input.script().SetAxis("Mouse X", 0.6f);
        std::vector<double> ms;
        long liveSum = 0;
        int liveMax = 0;
        const int frames = int(fightSeconds / kDt);
        for (int f = 0; f < frames && waves->waveNumber == number; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            world.Step(kDt);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            const int live = Live(*waves);
            liveSum += live;
            liveMax = std::max(liveMax, live);
        }
        input.script().Release("Fire");
        input.script().SetAxis("Mouse X", 0);
        const int killedInFight = waves->killedNpcs;
        // Clear the rest of the wave: what is left, and what the spawners still bring.
        while (waves->waveNumber == number) {
            KillAll(*waves);
            world.Step(kDt);
        }
        if (ms.empty()) continue;
        double sum = 0;
        for (double v : ms) sum += v;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        std::printf("RESULT wave=%d frames=%zu frame_ms=%.3f p50_ms=%.3f p95_ms=%.3f max_ms=%.3f live_mean=%.1f "
                    "live_max=%d killed_in_fight=%d objects_at_release=%zu rss_kb_at_release=%ld\n",
                    number, n, sum / double(n), sorted[n / 2], sorted[std::min(n - 1, n * 95 / 100)], sorted.back(),
                    double(liveSum) / double(n), liveMax, killedInFight, objectsAtRelease, rssAtRelease);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
    float fight = 20;
    int count = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--fight")) fight = float(std::atof(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--waves")) count = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: bench_waves [--fight SECONDS] [--waves N]\n");
            return 1;
        }
    }
    return quill::Run(fight, count);
}
