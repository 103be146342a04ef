// The test arena: every character finds the mesh, the patrols walk, the allies wait for orders,
// weapons lie on their racks.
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
    std::map<std::string, Vector3> start;
    auto* registry = t.Get<QuillomarNPCRegistry>("NPC Manager");
    ASSERT_TRUE(registry);
    for (const Ref<QuillomarAI>& npc : registry->Npcs) start[npc->gameObject().name] = npc->transform().position();
    t.StepSeconds(6);

    EXPECT_FALSE(Log::Contains(kNoNavmeshMessage));
    std::map<int, int> byFaction;
    for (const Ref<QuillomarAI>& ref : registry->Npcs) {
        const QuillomarAI& npc = *ref;
        const std::string& name = npc.gameObject().name;
        SCOPED_TRACE(name);
        ++byFaction[npc.factionNum];
        EXPECT_TRUE(npc.agent->isOnNavMesh());
        const float moved = Distance(npc.transform().position(), start[name]);
        if (npc.waypointGroup) {
            EXPECT_TRUE(npc.IsRoutineRunning("Patrol"));
            EXPECT_GT(moved, 2.0f) << "walks its route";
        } else {
            EXPECT_TRUE(npc.IsRoutineRunning("StandWatch"));
            EXPECT_LT(moved, 0.5f);
        }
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

}  // namespace
}  // namespace quill
