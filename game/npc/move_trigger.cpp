// Escort steps.
#include "game/npc/move_trigger.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "game/npc/ai.h"

namespace quill {

// A player standing in a step's volume sends the character to the step's goal, and the character's
// arrival ends the step. OnTriggerStay starts it and arms the next volume; Update watches the
// distance, starts the turn to the player and deactivates the step. The character's followed flag
// is shared along the chain: while it is set, the next step is active but cannot start.
void QuillomarMoveTrigger::Describe(Fields<QuillomarMoveTrigger>& f) {
    using M = QuillomarMoveTrigger;
    f("npcToMove", &M::npcToMove)("movePosition", &M::movePosition)("runToGoal", &M::runToGoal)("moved", &M::moved)
     ("rotated", &M::rotated)("nextMoveTrigger", &M::nextMoveTrigger)("isStartingTrigger", &M::isStartingTrigger)
     ("followSnds", &M::followSnds)("followVol", &M::followVol).range(0, 1);
}

void QuillomarMoveTrigger::Start() {
    if (!isStartingTrigger && !armed_) gameObject().SetActive(false);
    if (QuillomarAI* npc = npcToMove.get()) {
        npc->followOnUse = false;  // the player cannot command the one who leads
        npc->leadPlayer = true;    // nor send it elsewhere with the followers
    }
    if (!movePosition) Log::Once(LogLevel::Warning, "QuillomarMoveTrigger '" + gameObject().name + "': no movePosition; the step never starts.");
}

void QuillomarMoveTrigger::Arm() {
    // Set ahead of SetActive, because a Start that runs later would otherwise hide the step again.
    armed_ = true;
    // Clearing both flags lets a finished step run again if the chain leads back to it.
    moved = rotated = false;
    gameObject().SetActive(true);
}

// The conditions are tested again while the player stays inside, so a player who is early need not
// leave and come back once the character arrives.
void QuillomarMoveTrigger::OnTriggerStay(Collider& other) {
    QuillomarAI* npc = npcToMove.get();
    const Transform* goal = movePosition.get();
    // The next step waits while the character is still on its way to the last goal.
    if (!npc || !npc->enabled() || !goal || !other.gameObject().CompareTag("Player") || moved || npc->followed) return;
    npc->orderedMove = runToGoal;
    npc->startPosition = goal->position();
    npc->cancelRotate = true;  // a turn in progress stops
    if (!followSnds.empty()) SayFollowLine(*npc);
    if (QuillomarMoveTrigger* next = nextMoveTrigger.get()) next->Arm();
    npc->followed = true;
    moved = true;
}

void QuillomarMoveTrigger::SayFollowLine(QuillomarAI& npc) {
    AudioSource* voice = npc.vocalFx.get();
    if (!voice) return;
    voice->volume = followVol;
    voice->pitch = Random::Range(0.94f, 1.0f);
    voice->spatialBlend = 1;
    // The upper end is excluded: three lines give an index from 0 to 2.
    voice->clip = followSnds[size_t(Random::Range(0, int(followSnds.size())))];
    voice->Play();
}

void QuillomarMoveTrigger::Update() {
    QuillomarAI* npc = npcToMove.get();
    const Transform* goal = movePosition.get();
    if (!moved || rotated || !npc || !goal) return;
    // With pickNextDestDist at 2, a character 2.5 from the goal is still on its way and one at 1.9
    // has arrived.
    if (Distance(npc->transform().position(), goal->position()) >= npc->pickNextDestDist) return;
    // Cleared before the new turn starts, since the step's beginning set it to stop turns.
    npc->cancelRotate = false;
    if (const Transform* player = npc->playerTransform.get()) {
        npc->StopRoutine("RotateTowards");  // a turn still running (in a fight) would fight this one
        npc->StartRoutine("RotateTowards", npc->RotateTowards(player->position(), 10, 2, false));
    }
    // Releases the next step, which was armed when this one began.
    npc->followed = false;
    rotated = true;
    gameObject().SetActive(false);
}

}  // namespace quill
