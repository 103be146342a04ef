// Spawners: one character at a time, at the spawner's pace and within its limits.
#include "game/npc/npc_spawner.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/npc/ai.h"
#include "game/npc/wave_manager.h"
#include "game/npc/waypoint_group.h"

namespace quill {

// Copies of a template are made one at a time, as long as the delay, the number alive and the
// total allow it. Update makes that decision, Spawn creates the copy and gives it its orders, and
// UnregisterSpawnedNPC frees its place when it is reported gone. Npcs holds those still
// registered, while spawnedNpcAmt counts the copies made and does not fall with deaths. The wave
// manager is told of kills here, and the last kill of a wave begins the next.
void QuillomarNPCSpawner::Describe(Fields<QuillomarNPCSpawner>& f) {
    using S = QuillomarNPCSpawner;
    f("WaveManager", &S::WaveManager)("NPCTemplate", &S::NPCTemplate)("spawnDelay", &S::spawnDelay).min(0)
     ("spawnTime", &S::spawnTime)("NPCInstance", &S::NPCInstance)("Npcs", &S::Npcs)("waypointGroup", &S::waypointGroup)
     ("firstWaypoint", &S::firstWaypoint)("unlimitedSpawning", &S::unlimitedSpawning)("huntPlayer", &S::huntPlayer)
     ("maxActiveNpcs", &S::maxActiveNpcs).min(0)("NpcsToSpawn", &S::NpcsToSpawn).min(0)
     ("spawnedNpcAmt", &S::spawnedNpcAmt)("pauseSpawning", &S::pauseSpawning);
}

// The first character comes at once.
void QuillomarNPCSpawner::Start() { spawnTime = -1024; }

void QuillomarNPCSpawner::Update() {
    // With maxActiveNpcs 2 and NpcsToSpawn 5, spawning pauses at two alive, goes on after a death,
    // and ends once five have been made.
    if (pauseSpawning || int(Npcs.size()) >= maxActiveNpcs) return;
    if (!unlimitedSpawning && spawnedNpcAmt >= NpcsToSpawn) return;
    // With a delay of 30, a spawn at time 12 allows the next one after 42.
    if (Time::time() > spawnTime + spawnDelay) Spawn(NPCTemplate);
}

void QuillomarNPCSpawner::Spawn(const Ref<GameObject>& npcTemplate) {
    const GameObject* original = npcTemplate.get();
    if (!original) return;
    GameObject* npc = world().Instantiate(*original, transform().position(), transform().rotation());
    NPCInstance = npc;
    // Stamped before the brain is checked, so a failed copy uses up the delay too, which also
    // paces unlimited spawning.
    spawnTime = Time::time();
    QuillomarAI* brain = npc->GetComponent<QuillomarAI>();
    if (!brain) {
        // Counted as made, so a wave of a broken template ends its spawning instead of retrying each frame.
        Log::Once(LogLevel::Error, "spawner '" + gameObject().name + "', field 'NPCTemplate': template '" +
                                       original->name + "' has no QuillomarAI");
        world().Destroy(npc);
        ++spawnedNpcAmt;
        return;
    }
    Npcs.emplace_back(brain);

    brain->NPCSpawnerComponent = this;
    // Only switched on here: a template that already hunts keeps doing so.
    if (huntPlayer) brain->huntPlayer = true;
    // These settings come before StartSpawn, so the new routine starts with them in place.
    brain->spawned = true;
    brain->waypointGroup = waypointGroup;
    brain->walkOnPatrol = false;
    brain->standWatch = false;
    brain->firstWaypoint = firstWaypoint;
    // Enabling the copy already started a spawn routine; this one replaces it.
    brain->StartSpawn();

    if (huntPlayer) {
        // The player's position at this moment is copied, not followed.
        if (const Transform* player = brain->playerTransform.get()) brain->startPosition = player->position();
    } else if (const QuillomarWaypointGroup* group = waypointGroup.get();
               group && firstWaypoint >= 1 && size_t(firstWaypoint) <= group->wayPoints.size() &&
               group->wayPoints[size_t(firstWaypoint - 1)]) {
        // Waypoints are numbered from 1: firstWaypoint 1 is index 0. In a group of four, 0 or 5
        // leaves startPosition unchanged.
        brain->startPosition = group->wayPoints[size_t(firstWaypoint - 1)]->position();
    }
    brain->orderedMove = true;
    brain->cancelRotate = true;
    ++spawnedNpcAmt;
}

void QuillomarNPCSpawner::UnregisterSpawnedNPC(QuillomarAI* NpcAI) {
    auto it = std::find_if(Npcs.begin(), Npcs.end(), [&](const Ref<QuillomarAI>& n) { return n.get() == NpcAI; });
    // A second report of the same character ends here, so a kill is not counted twice.
    if (it == Npcs.end()) return;
    Npcs.erase(it);
    QuillomarWaveManager* manager = WaveManager.get();
    if (!manager || !manager->isActiveAndEnabled()) return;
    ++manager->killedNpcs;
    // Equality starts the wave on one kill only: with six to kill, the sixth calls BeginWave.
    if (manager->killedNpcs == manager->NpcsToSpawn) manager->BeginWave();
}

}  // namespace quill
