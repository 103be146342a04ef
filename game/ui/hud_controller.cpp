// The HUD controller and the game-over scene.
#include "game/ui/hud_controller.h"

#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/npc/character_damage.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"
#include "game/ui/settings.h"
#include "game/weapons/player_weapons.h"

namespace quill {

// Two components run the end of a session: the first drives the gameplay HUD, the second the
// game-over scene. The HUD controller prepares the player and settings, then each frame watches
// hit points and the pause control; pausing and resuming both go through Freeze, which saves and
// restores time scale, sounds and cursor lock. A fall starts a delayed routine that stores the
// result and changes scene, and the game-over component picks its panel from that stored result.
void QuillomarHudCameraScript::Describe(Fields<QuillomarHudCameraScript>& f) {
    using T = QuillomarHudCameraScript;
    f("pauseMenu", &T::pauseMenu)("Player", &T::Player)("ClickSound", &T::ClickSound)
     ("Playerforhelath", &T::Playerforhelath)("PlayerpositionSurvivalMode", &T::PlayerpositionSurvivalMode)
     ("playerWeapons", &T::playerWeapons)("settingsPanel", &T::settingsPanel)("pauseButton", &T::pauseButton)
     ("failDelay", &T::failDelay).min(0);
    f.operation("pauseFunction", &T::pauseFunction);
    f.operation("resumeFunction", &T::resumeFunction);
    f.operation("restart", &T::restart);
    f.operation("Menu", &T::Menu);
    f.operation("OpenSettings", &T::OpenSettings);
}

// Time scale is global, so it is set back to 1 here rather than inherited from the previous scene.
// Without a start transform the player stays where the scene placed it.
void QuillomarHudCameraScript::Awake() {
    Time::setTimeScale(1);
    if (QuillomarPlayerWeapons* weapons = playerWeapons.get()) weapons->firstWeapon = 0;
    GameObject* player = Player.get();
    const Transform* start = PlayerpositionSurvivalMode.get();
    if (player && start) player->transform().setPositionAndRotation(start->position(), start->rotation());
}

void QuillomarHudCameraScript::Start() {
    ShowBanner();
    keys::IntroShown.Delete();
    Screen::SetKeepAwake(true);
    ApplySavedSettings(world());  // the mute switch and the player's settings
    QuillomarCharacterDamage::DeadNumber = 0;  // the dead of the last run do not count in this one
    // Looked up once here; Update polls this handle every frame.
    pauseKey_ = Input::Of(world()).ButtonOf("Pause");
}

void QuillomarHudCameraScript::Update() {
    const GameObject* body = Playerforhelath.get();
    const QuillomarFPSPlayer* hub = body ? body->GetComponent<QuillomarFPSPlayer>() : nullptr;
    // One failure timer: the first one started is the one that would change the scene.
    if (hub && hub->hitPoints <= 1 && !IsRoutineRunning("Fail")) StartRoutine("Fail", Fail());

    const GameObject* button = pauseButton.get();
    // The pause control works only while the on-screen button is active in the hierarchy, so
    // hiding that button also disables the key.
    if (button && button->activeInHierarchy() && Input::Of(world()).buttonDown(pauseKey_)) {
        if (paused_) resumeFunction();
        else pauseFunction();
    }
}

Routine QuillomarHudCameraScript::Fail() {
    // Counts game time, so pausing during the delay holds the failure back until play resumes.
    co_await WaitForSeconds{failDelay};
    // Stored before the load because QuillomarGameOver reads it in its Start.
    keys::GameOver.Set(std::string(keys::kGameOverCrash));
    SceneManager::LoadScene(std::string(scenes::kGameOver));
}

void QuillomarHudCameraScript::Freeze(bool frozen) {
    // Repeated calls must do nothing: a second freeze would save the already zero time scale as
    // scaleBeforePause_, and resuming would then leave the game stopped.
    if (frozen == paused_) return;
    paused_ = frozen;
    // This object's own source is left out of the pause, so the menu can still be heard.
    AudioSource* own = GetComponent<AudioSource>();
    if (frozen) {
        scaleBeforePause_ = Time::timeScale();
        Time::setTimeScale(0);
        heldSources_.clear();
        // Only sources with a voice playing are paused and remembered, so resuming touches exactly
        // those and leaves the rest alone.
        for (AudioSource* s : world().FindObjectsOfType<AudioSource>())
            if (s != own && s->voiceCount() > 0) {
                s->Pause();
                heldSources_.emplace_back(s);
            }
        // The lock state is saved before the cursor is freed for the menu, then put back on
        // resume.
        cursorBeforePause_ = Screen::cursorLocked();
        Screen::SetCursorLocked(false);
    } else {
        Time::setTimeScale(scaleBeforePause_);
        // A source may have gone while the game was paused; its handle then gives null and is
        // skipped.
        for (const Ref<AudioSource>& s : heldSources_)
            if (AudioSource* source = s.get()) source->UnPause();
        heldSources_.clear();
        Screen::SetCursorLocked(cursorBeforePause_);
    }
}

void QuillomarHudCameraScript::OnDisable() {
    // Leaving the scene frozen would freeze the next one.
    if (paused_) Freeze(false);
}

void QuillomarHudCameraScript::pauseFunction() {
    PlayClick(*this, ClickSound);
    Show(pauseMenu);
    Freeze(true);
}

// Settings are hidden too, because the pause control can resume the game while that panel is still
// open over the menu.
void QuillomarHudCameraScript::resumeFunction() {
    PlayClick(*this, ClickSound);
    Hide(settingsPanel);
    Hide(pauseMenu);
    Freeze(false);
}

void QuillomarHudCameraScript::OpenSettings() {
    PlayClick(*this, ClickSound);
    Show(settingsPanel);
}

void QuillomarHudCameraScript::restart() { RestartGamePlay(*this); }

void QuillomarHudCameraScript::Menu() {
    ShowInterstitial();
    PlayClick(*this, ClickSound);
    // Waits in real time because this is reached from the pause menu, where the time scale is 0
    // and a game-time wait would not end.
    StartRoutine("Leave", LoadSceneAfter(std::string(scenes::kMainMenu), 2, /*realTime=*/true));
}

// --- game over ----------------------------------------------------------------------------

void QuillomarGameOver::Describe(Fields<QuillomarGameOver>& f) {
    using T = QuillomarGameOver;
    f("Escape", &T::Escape)("EscapeFailed", &T::EscapeFailed)("loading", &T::loading)("ClickSound", &T::ClickSound);
    f.operation("MainMenuFun", &T::MainMenuFun);
}

// Gameplay may have left the cursor locked, and this scene's button needs it free.
void QuillomarGameOver::Awake() { Screen::SetCursorLocked(false); }

void QuillomarGameOver::Start() {
    Time::setTimeScale(1);
    ShowBanner();
    ShowInterstitial();
    // A stored value that matches neither constant leaves both panels as the scene set them.
    const std::string result = keys::GameOver.Get();
    if (result == keys::kGameOverCrash) Show(EscapeFailed);
    if (result == keys::kGameOverLevelComplete) Show(Escape);
}

void QuillomarGameOver::MainMenuFun() {
    ShowInterstitial();
    PlayClick(*this, ClickSound);
    Show(loading);
    StartRoutine("Leave", LoadSceneAfter(std::string(scenes::kMainMenu), 2));
}

}  // namespace quill
