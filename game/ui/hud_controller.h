// The gameplay scene's HUD controller: places the player, applies the sound setting, offers
// pause, restart and back-to-menu, and ends the run a few seconds after the player falls.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/input/input.h"

namespace quill {

class AudioSource;
class QuillomarFPSPlayer;
class QuillomarPlayerWeapons;

class QuillomarHudCameraScript : public Component {
public:
    Ref<GameObject> pauseMenu;
    Ref<GameObject> Player;
    Asset<AudioClip> ClickSound;
    Ref<GameObject> Playerforhelath;  // carries the player's QuillomarFPSPlayer
    Ref<Transform> PlayerpositionSurvivalMode;  // start position and facing; optional
    Ref<QuillomarPlayerWeapons> playerWeapons;
    Ref<GameObject> settingsPanel;  // optional: opened from the pause menu
    Ref<GameObject> pauseButton;    // while it is shown, the "Pause" control pauses and resumes
    float failDelay = 3;  // seconds of game time from the fall to the game-over scene

    static void Describe(Fields<QuillomarHudCameraScript>& f);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void pauseFunction();
    void resumeFunction();
    void restart();
    void Menu();
    void OpenSettings();

    // The game and its sounds stand still while the pause menu is up.
    bool paused() const { return paused_; }

private:
    Routine Fail();
    void Freeze(bool frozen);

    bool paused_ = false;
    float scaleBeforePause_ = 1;
    bool cursorBeforePause_ = false;
    std::vector<Ref<AudioSource>> heldSources_;
    InputButton pauseKey_;
};

// The game-over scene: escaped or failed, and the way back to the main menu.
class QuillomarGameOver : public Component {
public:
    Ref<GameObject> Escape;        // the success panel
    Ref<GameObject> EscapeFailed;  // the failure panel
    Ref<GameObject> loading;
    Asset<AudioClip> ClickSound;

    static void Describe(Fields<QuillomarGameOver>& f);

    void Awake() override;
    void Start() override;
    void MainMenuFun();
};

}  // namespace quill
