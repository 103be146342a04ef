// A failing lamp: its light holds steady for a while, then stutters through a few quick
// dim-and-bright flashes. Each lamp draws from its own generator, so lamps never flicker in
// step and the rest of the game's random numbers are left alone.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/random.h"

namespace quill {

class Light;

class QuillomarLightFlicker : public Component {
public:
    float minSteady = 1.5f;    // seconds of steady light between bursts, >= 0
    float maxSteady = 6;       // seconds, >= minSteady
    int flashes = 4;           // dim-and-bright changes per burst, >= 1
    float flashTime = 0.06f;   // seconds each change holds, > 0
    float dimFactor = 0.15f;   // share of the full intensity while dimmed, 0..1
    int seed = 1;              // lamps with different seeds flicker differently
    Ref<Light> lightComponent; // the light on this object, found at start

    static void Describe(Fields<QuillomarLightFlicker>& f) {
        using F = QuillomarLightFlicker;
        f("minSteady", &F::minSteady).min(0)("maxSteady", &F::maxSteady).min(0)("flashes", &F::flashes).min(1)(
            "flashTime", &F::flashTime).above(0)("dimFactor", &F::dimFactor).range(0, 1)("seed", &F::seed);
    }

    void Start() override;
    void Update() override;

    // The light's authored intensity, restored between bursts.
    float fullIntensity() const { return fullIntensity_; }

private:
    RandomGenerator random_;
    float fullIntensity_ = 1;
    float nextChange_ = 0;   // game time of the next step
    int stepsLeft_ = 0;      // changes left in the current burst
};

}  // namespace quill
