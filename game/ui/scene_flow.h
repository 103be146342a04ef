// What the menus and the HUD share: switching scenes after a short wait (so the loading
// indicator is drawn), showing and hiding objects held by reference, button clicks and the
// advertisement calls.
#pragma once

#include <string>
#include <string_view>

#include "engine/assets/asset.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace quill {

class AudioClip;
class AudioSource;
class Component;
class GameObject;

namespace scenes {
inline constexpr std::string_view kMainMenu = "QuillomarMain";
inline constexpr std::string_view kGamePlay = "QuillomarGamePlay";
inline constexpr std::string_view kGameOver = "QuillomarGameOver";
}  // namespace scenes

// Waits `seconds` of game time (real time: also while the game is frozen), then asks for
// the scene.
Routine LoadSceneAfter(std::string scene, float seconds, bool realTime = false);

// The gameplay scene again: an interstitial, "IntroShown" set and the store saved, and the
// scene after 2 s of real time (the routine "Leave" on owner). The intro still plays: its
// start deletes the key.
void RestartGamePlay(Component& owner);

// Shows or hides an optional object.
void Show(const Ref<GameObject>& object, bool shown = true);
inline void Hide(const Ref<GameObject>& object) { Show(object, false); }

// Plays a click on the first audio source of the component's own object (none: silent).
void PlayClick(Component& owner, const Asset<AudioClip>& clip);

// The advertisement controller's formats; nothing when advertising is off.
void ShowBanner();
void ShowInterstitial();
void ShowRewardedInterstitial();

// The listener volume for the "Sound" setting (1 muted) and the saved master volume.
void ApplySoundSetting();

}  // namespace quill
