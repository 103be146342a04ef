// Creates characters from a template at its own place: at a set pace, up to a number alive
// at a time and, unless unlimited, up to a total. A wave manager drives it from its wave
// table; alone it is a steady trickle.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace quill {

class QuillomarAI;
class QuillomarWaveManager;
class QuillomarWaypointGroup;

class QuillomarNPCSpawner : public Component {
public:
    Ref<QuillomarWaveManager> WaveManager;      // scene: told of every kill
    Ref<GameObject> NPCTemplate;                // "template:NAME"; set by the wave under a manager
    float spawnDelay = 30;                      // s, >= 0: least time between two creations
    float spawnTime = -1024;                    // time of the last creation
    Ref<GameObject> NPCInstance;                // the character created last
    std::vector<Ref<QuillomarAI>> Npcs;         // the living characters this spawner created
    Ref<QuillomarWaypointGroup> waypointGroup;  // scene: handed to the characters it creates
    int firstWaypoint = 1;                      // number, from 1, of the first waypoint they head for
    bool unlimitedSpawning = true;
    bool huntPlayer = false;                    // its characters hunt the player
    int maxActiveNpcs = 3;                      // >= 0: living characters at a time
    int NpcsToSpawn = 5;                        // >= 0: total, unless unlimited
    int spawnedNpcAmt = 0;
    bool pauseSpawning = false;

    static void Describe(Fields<QuillomarNPCSpawner>& f);

    void Start() override;
    void Update() override;

    // Creates one character of npcTemplate here; none without a template.
    void Spawn(const Ref<GameObject>& npcTemplate);
    // The character's death: it leaves the list and its kill goes to the wave manager.
    void UnregisterSpawnedNPC(QuillomarAI* NpcAI);
};

}  // namespace quill
