// The test arena: every character finds the mesh, the allies wait for orders in their bunker,
// weapons lie on their racks, and left alone the factions fight until one side is gone.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "game/npc/ai.h"
#include "game/npc/npc_registry.h"
#include "game/npc/waypoint_group.h"
#include "game/weapons/pickups.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

TEST(ArenaScene, CharactersOfEveryFactionPatrolAndStandWatchOnTheBakedMesh) {
    TestWorld t;
    t.world.GetSystem<NavSystem>().useCache = false;
    ASSERT_EQ(t.LoadScene("Arena"), "");
    t.Step();
    auto* registry = t.Get<QuillomarNPCRegistry>("NPC Manager");
    ASSERT_TRUE(registry);
    t.StepSeconds(0.5f);

    EXPECT_FALSE(Log::Contains(kNoNavmeshMessage));
    std::map<int, int> byFaction;
    for (const Ref<QuillomarAI>& ref : registry->Npcs) {
        const QuillomarAI& npc = *ref;
        SCOPED_TRACE(npc.gameObject().name);
        ++byFaction[npc.factionNum];
        EXPECT_TRUE(npc.agent->isOnNavMesh());
        EXPECT_TRUE(npc.IsRoutineRunning(npc.waypointGroup ? "Patrol" : "StandWatch"));
    }
    EXPECT_EQ(byFaction[1], 2) << "two allies who take orders";
    EXPECT_EQ(byFaction[2], 3);
    EXPECT_GE(byFaction[3], 4) << "the killer, a ghost and two raiders at least";
    for (const char* ally : {"Ally Soldier 1", "Ally Soldier 2"}) EXPECT_TRUE(t.Get<QuillomarAI>(ally)->followOnUse);
    // Weapons wait on their racks and ammunition lies about.
    const auto racks = t.world.FindObjectsOfType<QuillomarWeaponSpawn>();
    EXPECT_EQ(racks.size(), 4u);
    for (const QuillomarWeaponSpawn* rack : racks) EXPECT_TRUE(rack->gunInstance) << rack->gameObject().name;
    EXPECT_GE(t.world.FindObjectsOfType<QuillomarAmmoPickup>().size(), 5u);
}

// Nobody moves the player, who waits in the bunker; the rest fight it out.
TEST(ArenaScene, LeftAloneTheFactionsFightUntilOneSideIsGone) {
    TestWorld t(1.0f / 30.0f);
    t.world.GetSystem<NavSystem>().useCache = false;
    ASSERT_EQ(t.LoadScene("Arena"), "");
    t.Step();
    auto* registry = t.Get<QuillomarNPCRegistry>("NPC Manager");
    ASSERT_TRUE(registry);
    const size_t atStart = registry->Npcs.size();
    auto hostilesLeft = [&] {
        for (const Ref<QuillomarAI>& a : registry->Npcs)
            for (const Ref<QuillomarAI>& b : registry->Npcs)
                if (FactionIsHostile(a->factionNum, b->factionNum)) return true;
        return false;
    };
    int frames = 0;
    while (hostilesLeft() && frames < 30 * 240) {
        t.Step();
        ++frames;
    }
    EXPECT_FALSE(hostilesLeft()) << "still fighting after " << frames / 30 << " s";
    EXPECT_LT(registry->Npcs.size(), atStart);
    EXPECT_GE(registry->Npcs.size(), 1u);
    EXPECT_EQ(registry->deaths(), int(atStart - registry->Npcs.size()));
}

}  // namespace
}  // namespace quill
