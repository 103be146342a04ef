// Flashes the full-screen pain image in a colour and fades it out.
#include "game/player_state/pain_fade.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/ui_graphics.h"

namespace quill {

// Tints an image with a given colour and lowers its alpha frame by frame in a routine.
void QuillomarPainFade::Describe(Fields<QuillomarPainFade>& f) {
    f("painImageComponent", &QuillomarPainFade::painImageComponent);
}


void QuillomarPainFade::Start() {
    // An image already assigned is kept.
    if (!painImageComponent) painImageComponent = GetComponent<UIImage>();
}

Routine QuillomarPainFade::FadeIn(Color color, float fadeLength) {
    Color tint{color.r, color.g, color.b, 0};
    if (UIImage* image = painImageComponent.get()) image->color = tint;
    const float peak = Clamp01(color.a);
    float t = 0;
    // With fadeLength 0 the body never runs, and the image stays at the clear tint set above.
    while (t < 3.0f * fadeLength) {
        t += Time::deltaTime() * 1.15f;
        // With peak 0.8 and fadeLength 2, t = 1 gives alpha 0.4, and from t = 2 the clamp holds it
        // at 0.
        tint.a = fadeLength > 0 ? Clamp01(peak * (1.0f - t / fadeLength)) : 0.0f;
        if (UIImage* image = painImageComponent.get()) image->color = tint;
        co_await NextFrame{};
    }
}

}  // namespace quill
