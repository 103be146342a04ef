#include "game/world/light_flicker.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/light.h"

namespace quill {

void QuillomarLightFlicker::Start() {
    lightComponent = gameObject().GetComponent<Light>();
    random_.seed(uint64_t(uint32_t(seed)));
    if (Light* light = lightComponent.get()) fullIntensity_ = light->intensity;
    nextChange_ = Time::time() + random_.range(minSteady, std::max(minSteady, maxSteady));
    stepsLeft_ = 0;
}

void QuillomarLightFlicker::Update() {
    Light* light = lightComponent.get();
    if (!light || Time::time() < nextChange_) return;
    if (stepsLeft_ == 0) {
        // A burst begins: an even number of changes, so it always ends bright.
        stepsLeft_ = 2 * flashes;
    }
    --stepsLeft_;
    const bool dim = stepsLeft_ % 2 == 1;
    // Each dim flash is a little different, some nearly out.
    light->intensity = dim ? fullIntensity_ * dimFactor * random_.range(0.3f, 1.0f) : fullIntensity_;
    nextChange_ = Time::time() + (stepsLeft_ == 0 ? random_.range(minSteady, std::max(minSteady, maxSteady))
                                                  : flashTime * random_.range(0.5f, 1.5f));
}

}  // namespace quill
