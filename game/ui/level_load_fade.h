// A full-screen fade over the game: in from a colour after the scene has loaded, or out to a
// colour and then the current scene loads again.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace quill {

class UIImage;

class QuillomarLevelLoadFade : public Component {
public:
    Ref<GameObject> LevelLoadFadeobj;  // the overlay object
    Ref<UIImage> fadeImage;            // its full-screen image

    static void Describe(Fields<QuillomarLevelLoadFade>& f);

    // Fades in from color (fadeIn) or out to it and then reloads the scene; fadeLength seconds.
    void FadeAndLoadLevel(Color color, float fadeLength, bool fadeIn);
    // The scene's way to start a fade in from black.
    void FadeInFromBlack(float fadeLength) { FadeAndLoadLevel(Color(0, 0, 0, 1), fadeLength, true); }

private:
    Routine DoFadeIn(float fadeLength);
    Routine DoFadeOut(float fadeLength);
    void SetAlpha(float a);
};

}  // namespace quill
