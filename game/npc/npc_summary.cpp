// Adds the live characters, counted by faction, and the wave of wave survival to the --summary line.
#include "game/npc/npc_summary.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/npc/ai.h"
#include "game/npc/npc_registry.h"
#include "game/npc/wave_manager.h"

namespace quill {

// Without an "NPC Manager" object that carries the registry, summary is left untouched, so the
// "npcs" key is absent instead of showing zeros.
void WriteNpcSummary(World& world, Json& summary) {
    GameObject* manager = world.Find("NPC Manager");
    const auto* registry = manager ? manager->GetComponent<QuillomarNPCRegistry>() : nullptr;
    if (!registry) return;
    int alive = 0;
    // Factions 1 to 3 start at 0 so they appear even with nobody alive in them. Another factionNum
    // gets its key at its first living character, through the default of value().
    Json byFaction = {{"1", 0}, {"2", 0}, {"3", 0}};
    for (const Ref<QuillomarAI>& entry : registry->Npcs) {
        const QuillomarAI* npc = entry.get();
        if (!npc) continue;
        ++alive;
        const std::string faction = std::to_string(npc->factionNum);
        byFaction[faction] = byFaction.value(faction, 0) + 1;
    }
    summary["npcs"] = {{"alive", alive}, {"dead", registry->deaths()}, {"byFaction", std::move(byFaction)}};
}

void WriteWaveSummary(World& world, Json& summary) {
    // The first enabled manager found is the one reported, since the loop returns there; with none
    // enabled the "waves" key is left out.
    for (const QuillomarWaveManager* manager : world.FindObjectsOfType<QuillomarWaveManager>())
        if (manager->enabled()) {
            summary["waves"] = {{"wave", manager->waveNumber}, {"remaining", manager->remaining()}};
            return;
        }
}

}  // namespace quill
