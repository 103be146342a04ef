// The scene's list of live characters, the faction rules, the choice of the nearest
// hostile target, and the player's "go there" order to every follower.
#pragma once

#include <functional>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarAI;
class QuillomarFPSRigidBodyWalker;

// May a searcher of faction searcher pick a character of faction other? 1 (the player's
// allies) fights 2 and 3, 2 (enemies) fights 1 and 3, 3 fights everyone but 3, any other
// faction fights no character.
bool FactionIsHostile(int searcher, int other);

class QuillomarNPCRegistry : public Component {
public:
    Ref<QuillomarFPSRigidBodyWalker> FPSWalker;
    std::vector<Ref<QuillomarAI>> Npcs;  // registration order; every entry is alive
    Ref<GameObject> playerObj;
    Ref<Transform> playerTransform;
    // Scratch of the current search.
    float nearestNpcDist = 0;
    float NpcDist = 0;
    float playerDist = 0;
    float playerDistMod = 0;

    static void Describe(Fields<QuillomarNPCRegistry>& f);

    void Start() override;

    // Removes a character that died; those listening hear of it.
    void UnregisterNPC(QuillomarAI* NpcAI);
    // Not saved with the scene: code (wave counts, tests) that wants to know of each death.
    void AddDeathListener(std::function<void(QuillomarAI&)> listener) { deathListeners_.push_back(std::move(listener)); }
    int deaths() const { return deaths_; }
    // Writes the nearest hostile target within distance (the player or a character) into the
    // searcher's target fields; leaves them as they were when there is none.
    void FindClosestTarget(GameObject* NPC, QuillomarAI& NpcAIcomponent, const Vector3& myPos, float distance,
                           int myFaction);
    // Sends every follower to position; the first one with a line answers.
    void MoveFolowingNpcs(const Vector3& position);

private:
    std::vector<std::function<void(QuillomarAI&)>> deathListeners_;
    int deaths_ = 0;
};

}  // namespace quill
