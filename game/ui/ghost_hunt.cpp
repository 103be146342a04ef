// The ghost hunt of a level.
#include "game/ui/ghost_hunt.h"

#include <algorithm>

#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_graphics.h"
#include "game/npc/ai.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"

namespace quill {

// Recounts the ghosts every frame, rewrites the text only when the count changes, and on the first
// zero starts a routine that records progress and result, waits, then loads the game-over scene.
// That scene reads the saved result, so it is stored before the load.
void QuillomarGhostHunt::Describe(Fields<QuillomarGhostHunt>& f) {
    using T = QuillomarGhostHunt;
    f("ghosts", &T::ghosts)("remainingText", &T::remainingText)("completeDelay", &T::completeDelay).min(0);
}

// An object without a QuillomarAI counts by its active state alone; a slot whose handle gives null
// is skipped.
int QuillomarGhostHunt::Remaining() const {
    int n = 0;
    for (const Ref<GameObject>& g : ghosts) {
        const GameObject* o = g.get();
        const QuillomarAI* mind = o ? o->GetComponent<QuillomarAI>() : nullptr;
        if (o && o->activeInHierarchy() && (!mind || mind->enabled())) ++n;
    }
    return n;
}

void QuillomarGhostHunt::Update() {
    const int n = Remaining();
    // shown_ starts at -1, which no count equals, so the first update writes the text even for 0.
    if (n != shown_) {
        shown_ = n;
        if (UIText* t = remainingText.get()) t->text = "Ghosts left : " + std::to_string(n);
    }
    if (n == 0 && !done_) {
        // Never cleared, so completion starts once even if a ghost becomes active again during the
        // wait.
        done_ = true;
        StartRoutine("Complete", Complete());
    }
}

// With level 3 played and 2 stored, 4 is saved; replaying level 1 with 4 stored keeps 4.
Routine QuillomarGhostHunt::Complete() {
    // The level after this one opens (the list never shrinks).
    keys::UnlockedLevel.Set(std::max(keys::UnlockedLevel.Get(), keys::Level.Get() + 1));
    keys::GameOver.Set(std::string(keys::kGameOverLevelComplete));
    co_await WaitForSeconds{completeDelay};
    SceneManager::LoadScene(std::string(scenes::kGameOver));
}

}  // namespace quill
