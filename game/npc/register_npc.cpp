// Makes the characters' components known to scenes.
#include "game/npc/register_npc.h"

#include "engine/assets/registry.h"
#include "game/npc/ai.h"
#include "game/npc/arena_entry.h"
#include "game/npc/character_damage.h"
#include "game/npc/location_damage.h"
#include "game/npc/monster_trigger.h"
#include "game/npc/move_trigger.h"
#include "game/npc/npc_attack.h"
#include "game/npc/npc_registry.h"
#include "game/npc/npc_spawner.h"
#include "game/npc/wave_manager.h"
#include "game/npc/waypoint_group.h"

namespace quill {

void RegisterNpc() {
    // A component is registered here by its C++ type, so its full declaration has to be among the
    // includes above. QuillomarRemoveBody and QuillomarMonsterItemTrap have no header of their own
    // name there; their declarations arrive with one of the other headers. A new component type of
    // this folder needs its own line in this list.
    RegisterComponent<QuillomarNPCRegistry>();
    RegisterComponent<QuillomarAI>();
    RegisterComponent<QuillomarWaypointGroup>();
    RegisterComponent<QuillomarCharacterDamage>();
    RegisterComponent<QuillomarLocationDamage>();
    RegisterComponent<QuillomarRemoveBody>();
    RegisterComponent<QuillomarNPCAttack>();
    RegisterComponent<QuillomarNPCSpawner>();
    RegisterComponent<QuillomarWaveManager>();
    RegisterComponent<QuillomarArenaEntry>();
    RegisterComponent<QuillomarMonsterTrigger>();
    RegisterComponent<QuillomarMonsterItemTrap>();
    RegisterComponent<QuillomarMoveTrigger>();
}

}  // namespace quill
