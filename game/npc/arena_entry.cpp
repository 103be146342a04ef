// Brings the player into the arena once, when its group starts.
#include "game/npc/arena_entry.h"

#include "engine/assets/field_codecs.h"
#include "game/player/move_player_and_camera.h"

namespace quill {

void QuillomarArenaEntry::Describe(Fields<QuillomarArenaEntry>& f) {
    f("mover", &QuillomarArenaEntry::mover)("wakeOnArrival", &QuillomarArenaEntry::wakeOnArrival);
}

void QuillomarArenaEntry::Start() {
    if (!mover) mover = GetComponent<QuillomarMovePlayerAndCamera>();
    StartRoutine("Enter", Enter());
}

// The mode's group may wake while the intro still hides the rig: it waits for the player.
Routine QuillomarArenaEntry::Enter() {
    const Ref<QuillomarMovePlayerAndCamera> m = mover;
    co_await WaitUntil{[m] { return !m || (m->FindRig() && m->FPSPlayerObj && m->FPSPlayerObj->activeInHierarchy()); }};
    if (m) m->MoveToTarget();
    for (const Ref<GameObject>& o : wakeOnArrival)
        if (GameObject* g = o.get()) g->SetActive(true);
}

}  // namespace quill
