// The full-screen fade that can reload the current scene.
#include "game/ui/level_load_fade.h"

#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/ui_graphics.h"

namespace quill {

void QuillomarLevelLoadFade::Describe(Fields<QuillomarLevelLoadFade>& f) {
    f("LevelLoadFadeobj", &QuillomarLevelLoadFade::LevelLoadFadeobj)("fadeImage", &QuillomarLevelLoadFade::fadeImage);
    f.operation("FadeInFromBlack", &QuillomarLevelLoadFade::FadeInFromBlack);
}

void QuillomarLevelLoadFade::SetAlpha(float a) {
    if (UIImage* image = fadeImage.get()) image->color.a = a;
}

void QuillomarLevelLoadFade::FadeAndLoadLevel(Color color, float fadeLength, bool fadeIn) {
    GameObject* overlay = LevelLoadFadeobj.get();
    if (!overlay) return;
    overlay->setLayer(14);
    if (UIImage* image = fadeImage.get()) image->color = color;
    overlay->SetActive(true);
    // The routine runs on this component: it must not sit on the overlay it switches off.
    if (fadeIn) StartRoutine("DoFadeIn", DoFadeIn(fadeLength));
    else StartRoutine("DoFadeOut", DoFadeOut(fadeLength));
}

Routine QuillomarLevelLoadFade::DoFadeIn(float fadeLength) {
    float t = 0;
    while (t < fadeLength) {
        // The first moments after a load are uneven: the fade waits them out.
        if (Time::timeSinceLevelLoad() > 0.8f) {
            t += Time::deltaTime();
            SetAlpha(fadeLength > 0 ? Clamp01(1 - t / fadeLength) : 0.0f);
        }
        co_await NextFrame{};
    }
    if (GameObject* overlay = LevelLoadFadeobj.get()) overlay->SetActive(false);
}

Routine QuillomarLevelLoadFade::DoFadeOut(float fadeLength) {
    SetAlpha(0);
    float t = 0;
    while (t < fadeLength) {
        t += Time::deltaTime();
        SetAlpha(fadeLength > 0 ? Clamp01(t / fadeLength) : 0.0f);
        co_await NextFrame{};
    }
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
    co_await WaitForSeconds{1};
    if (GameObject* overlay = LevelLoadFadeobj.get()) overlay->SetActive(false);
}

}  // namespace quill
