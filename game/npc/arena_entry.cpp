// Brings the player into the arena once, when its group starts.
#include "game/npc/arena_entry.h"

#include "engine/assets/field_codecs.h"
#include "game/player/move_player_and_camera.h"

namespace quill {

void QuillomarArenaEntry::Describe(Fields<QuillomarArenaEntry>& f) { f("mover", &QuillomarArenaEntry::mover); }

void QuillomarArenaEntry::Start() {
    if (!mover) mover = GetComponent<QuillomarMovePlayerAndCamera>();
    StartRoutine("Enter", Enter());
}

Routine QuillomarArenaEntry::Enter() {
    co_await NextFrame{};
    if (QuillomarMovePlayerAndCamera* m = mover.get()) m->MoveToTarget();
}

}  // namespace quill
