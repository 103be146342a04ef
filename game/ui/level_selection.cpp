// The level list.
#include "game/ui/level_selection.h"

#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"

namespace quill {

// Shows which levels are open and starts the one chosen. The saved unlock count is copied into
// unlockLevelNum whenever the list is enabled or a level is unlocked; the buttons are painted from
// that copy and LoadLevel checks against it. Every level opens the same scene, so the chosen
// number is handed over through the saved Level key.
void QuillomarLevelSelection::Describe(Fields<QuillomarLevelSelection>& f) {
    using T = QuillomarLevelSelection;
    f("levelButton", &T::levelButton)("loading", &T::loading)("levelSelectionPanel", &T::levelSelectionPanel)
     ("MainSelectionPanel", &T::MainSelectionPanel)("levelNum", &T::levelNum)("unlockLevelNum", &T::unlockLevelNum)
     ("ClickSound", &T::ClickSound)("helpTextHuntingMode", &T::helpTextHuntingMode)
     ("levelScene", &T::levelScene);
    f.operation("LoadLevel", &T::LoadLevel);
    f.operation("BackButton", &T::BackButton);
    f.operation("unlocklevelbutton", &T::unlocklevelbutton);
}

void QuillomarLevelSelection::OnEnable() {
    // A stored zero is raised to one, so the first level is open from the start.
    if (keys::UnlockedLevel.Get() == 0) keys::UnlockedLevel.Set(1);
    levelNum = 1;
    unlockLevelNum = keys::UnlockedLevel.Get();
    UnlockButtons();
    keys::Level.Set(1);
}

void QuillomarLevelSelection::UnlockButtons() {
    // The saved count has no upper limit here, so it is cut to the list's length. A count of 12
    // with 10 buttons opens indices 0 to 9, and a count of 3 opens 0 to 2. Buttons past the count
    // are left as they are, never locked again.
    const int n = std::min<int>(unlockLevelNum, int(levelButton.size()));
    for (int i = 0; i < n; ++i) {
        UIButton* b = levelButton[size_t(i)].get();
        if (!b) continue;
        const Transform& t = b->gameObject().transform();
        if (Transform* lock = t.GetChild(0)) lock->gameObject().SetActive(false);
        if (Transform* face = t.GetChild(1)) face->gameObject().SetActive(true);
    }
}

void QuillomarLevelSelection::LoadLevel(int level) {
    levelNum = level;
    if (levelNum > unlockLevelNum) return;  // still locked
    PlayClick(*this, ClickSound);
    if (UIText* t = helpTextHuntingMode.get()) t->text = "FIND AND KILL ALL GHOST TO COMPLETE YOUR LEVEL";
    Show(loading);
    // Written before the load is requested, replacing the 1 that OnEnable stored.
    keys::Level.Set(levelNum);
    SceneManager::LoadScene(levelScene);
}

void QuillomarLevelSelection::unlocklevelbutton() {
    keys::UnlockedLevel.Set(keys::UnlockedLevel.Get() + 1);
    keys::UnlockLevelAdd.Set(1);
    unlockLevelNum = keys::UnlockedLevel.Get();
    UnlockButtons();
}

void QuillomarLevelSelection::BackButton() {
    PlayClick(*this, ClickSound);
    if (UIText* t = helpTextHuntingMode.get()) t->text.clear();
    Show(loading);
    StartRoutine("Back", BackAfterAFrame());
}

Routine QuillomarLevelSelection::BackAfterAFrame() {
    // Leaves the loading panel that BackButton has shown up for a frame before the panels are
    // swapped.
    co_await NextFrame{};
    Show(MainSelectionPanel);
    Hide(loading);
    Hide(levelSelectionPanel);  // last: the list may be this object
}

}  // namespace quill
