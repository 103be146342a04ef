// The registry on "NPC Manager": who is alive, who may fight whom, and move orders.
#include "game/npc/npc_registry.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "game/npc/ai.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"

namespace quill {

// One list of characters serves target searches, death reports and move orders. FindClosestTarget
// weighs the player against the listed characters, asks FactionIsHostile about the latter, and
// writes its choice into the searcher's fields instead of returning it. UnregisterNPC shortens the
// list and then tells the listeners, while MoveFolowingNpcs rewrites the orders of allied
// characters. Hostility need not be mutual: 3 may pick a character of faction 0, which itself
// picks none.
bool FactionIsHostile(int searcher, int other) {
    switch (searcher) {
        case 1: return other == 2 || other == 3;
        case 2: return other == 1 || other == 3;
        case 3: return other != 3;
        default: return false;
    }
}

void QuillomarNPCRegistry::Describe(Fields<QuillomarNPCRegistry>& f) {
    using R = QuillomarNPCRegistry;
    f("FPSWalker", &R::FPSWalker)("Npcs", &R::Npcs)("playerObj", &R::playerObj)("playerTransform", &R::playerTransform)
     ("nearestNpcDist", &R::nearestNpcDist)("NpcDist", &R::NpcDist)("playerDist", &R::playerDist)
     ("playerDistMod", &R::playerDistMod);
}

void QuillomarNPCRegistry::Start() {
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world());
    // Without a player the references stay empty; searches then choose among characters only.
    if (!control || !control->playerObj) return;
    playerObj = control->playerObj;
    FPSWalker = playerObj->GetComponent<QuillomarFPSRigidBodyWalker>();
    playerTransform = &playerObj->transform();
}

void QuillomarNPCRegistry::UnregisterNPC(QuillomarAI* NpcAI) {
    bool removed = false;
    // The index stays put after an erase, because the next entry has moved into its place. Going
    // through to the end also removes duplicates.
    for (size_t i = 0; i < Npcs.size();) {
        if (Npcs[i].get() == NpcAI) {
            Npcs.erase(Npcs.begin() + long(i));
            removed = true;
        } else {
            ++i;
        }
    }
    // A character no longer listed is not counted again. A null argument clears out entries whose
    // reference is empty, but reports no death.
    if (!removed || !NpcAI) return;
    // Counted before the listeners run, so deaths() already includes this one when they ask.
    ++deaths_;
    const auto listeners = deathListeners_;  // a listener may add another
    for (const auto& listener : listeners) listener(*NpcAI);
}

void QuillomarNPCRegistry::FindClosestTarget(GameObject* /*NPC*/, QuillomarAI& NpcAIcomponent, const Vector3& myPos,
                                             float distance, int myFaction) {
    // The search distance is the first value to beat, and it shrinks with each better candidate.
    nearestNpcDist = distance;
    Transform* player = playerTransform.get();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get();
    // Infinity makes the distance comparisons below fail when there is no player.
    playerDist = player ? Distance(myPos, player->position()) : kInfinity;

    // Having heard the player overrides the stance. With a distance of 40 and a sneakRangeMod of
    // 0.4, a crouching player is noticed within 16 and a prone one within 12. Characters are
    // measured against the full 40.
    if (NpcAIcomponent.heardPlayer) playerDistMod = distance;
    else if (walker && walker->crouched) playerDistMod = NpcAIcomponent.sneakRangeMod * distance;
    else if (walker && walker->prone) playerDistMod = NpcAIcomponent.sneakRangeMod * 0.75f * distance;
    else playerDistMod = distance;

    QuillomarAI* best = nullptr;
    for (const Ref<QuillomarAI>& entry : Npcs) {
        QuillomarAI* npc = entry.get();
        if (!npc) continue;
        NpcDist = Distance(myPos, npc->transform().position());
        // The strict comparison keeps the earlier registered of two equally distant characters.
        if (NpcDist < distance && NpcDist < nearestNpcDist && npc != &NpcAIcomponent &&
            FactionIsHostile(myFaction, npc->factionNum)) {
            best = npc;
            nearestNpcDist = NpcDist;
        }
    }

    // On a tie between the player and a character the character wins. A player hidden away
    // (its object off, as in a chest) or dead is not chosen.
    const bool playerChosen = NpcAIcomponent.huntPlayer ||
                              (myFaction != 1 && playerDist < playerDistMod && playerDist < nearestNpcDist);
    // A hunting character skips the faction and distance tests, but not PlayerTargetable. If the
    // player is refused here, the nearest hostile character is taken instead.
    if (playerChosen && player && NpcAIcomponent.PlayerTargetable()) {
        NpcAIcomponent.target = player;
        const CapsuleCollider* capsule = walker ? walker->capsule.get() : nullptr;
        NpcAIcomponent.targetEyeHeight = 0.25f * (capsule ? capsule->height : 0.0f);
        // Must be emptied: the attack code reads a filled reference as a target other than the
        // player.
        NpcAIcomponent.TargetAIComponent = nullptr;
    } else if (best) {
        NpcAIcomponent.TargetAIComponent = best;
        NpcAIcomponent.targetEyeHeight = best->eyeHeight;
        NpcAIcomponent.target = best->myTransform;
        // A character's aim point is set at once, at its eyes; the player's branch leaves this
        // field as it was.
        NpcAIcomponent.lastVisibleTargetPosition = best->transform().position() + best->transform().up() * best->eyeHeight;
    }
}

void QuillomarNPCRegistry::MoveFolowingNpcs(const Vector3& position) {
    bool answered = false;
    for (const Ref<QuillomarAI>& entry : Npcs) {
        QuillomarAI* npc = entry.get();
        // Those already under a move order are included, since an order clears followPlayer and
        // they could not be redirected otherwise.
        if (!npc || npc->leadPlayer || npc->factionNum != 1 || !(npc->followPlayer || npc->orderedMove)) continue;
        npc->orderedMove = true;
        npc->cancelRotate = true;
        npc->startPosition = position;
        npc->followPlayer = false;
        // A character without a clip or voice source still moves, and the answer passes to the
        // next one that has both.
        if (!answered && (npc->moveToFx1 || npc->moveToFx2) && npc->vocalFx) {
            AudioSource& voice = *npc->vocalFx;
            voice.clip = Random::value() > 0.5f ? npc->moveToFx1 : npc->moveToFx2;
            voice.pitch = Random::Range(0.94f, 1.0f);
            voice.spatialBlend = 0;  // heard wherever the player is
            voice.Play();
            answered = true;
        }
    }
}


}  // namespace quill
