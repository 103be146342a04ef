// Flashes the full-screen pain image in a colour and fades it out.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace quill {

class UIImage;

class QuillomarPainFade : public Component {
public:
    Ref<UIImage> painImageComponent;  // the full-screen image it tints; taken from its object at start

    static void Describe(Fields<QuillomarPainFade>& f);

    void Start() override;

    // Shows color (alpha is the peak, 0..1) and fades it to clear; runs for 3 x fadeLength
    // seconds of game time. Every hit starts its own; overlapping ones each write the image.
    Routine FadeIn(Color color, float fadeLength);
};

}  // namespace quill
