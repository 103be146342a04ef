// Scene changes, shown objects, clicks and advertisement calls of the menus and the HUD.
#include "game/ui/scene_flow.h"

#include "engine/ads/ad_system.h"
#include "engine/assets/scene_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/ads/ad_controller.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/settings.h"

namespace quill {

Routine LoadSceneAfter(std::string scene, float seconds, bool realTime) {
    if (realTime) co_await WaitForSecondsRealtime{seconds};
    else co_await WaitForSeconds{seconds};
    SceneManager::LoadScene(scene);
}

void RestartGamePlay(Component& owner) {
    ShowInterstitial();
    keys::IntroShown.Set(1);
    progress::Save();
    owner.StartRoutine("Leave", LoadSceneAfter(std::string(scenes::kGamePlay), 2, /*realTime=*/true));
}

void Show(const Ref<GameObject>& object, bool shown) {
    if (GameObject* o = object.get()) o->SetActive(shown);
}

void PlayClick(Component& owner, const Asset<AudioClip>& clip) {
    if (!clip) return;
    if (AudioSource* source = owner.GetComponent<AudioSource>()) source->PlayOneShot(clip);
}

namespace {
// The live controller, or null when there is none or advertising is off (nothing to show).
AdController* Ads() {
    AdController* ads = AdController::Instance();
    return ads && AdSystem::Of(ads->world()).service() ? ads : nullptr;
}
}  // namespace

void ShowBanner() {
    if (AdController* ads = Ads()) ads->ShowBannerAd();
}
void ShowInterstitial() {
    if (AdController* ads = Ads()) ads->ShowInterstitialAd();
}
void ShowRewardedInterstitial() {
    if (AdController* ads = Ads()) ads->ShowRewardedInterstitialAd();
}

void ApplySoundSetting() {
    AudioListener::setVolume(keys::Sound.Get() == 1 ? 0.0f : SavedMasterVolume());
}

}  // namespace quill
