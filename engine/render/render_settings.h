// Scene-wide look: ambient light, fog, sky colour and shadow distance, read from the scene
// file's "render" settings block and changeable at run time (under water, say).
//   "settings": { "render": { "ambientLight": [0.05, 0.05, 0.07], "fog": true,
//                             "fogColor": [0.02, 0.02, 0.03], "fogMode": "exponential",
//                             "fogDensity": 0.08, "skyboxColor": [0, 0, 0] } }
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/world.h"

namespace quill {

enum class FogMode { Linear, Exponential, ExponentialSquared };
template <> struct EnumNames<FogMode> {
    static constexpr const char* names[] = {"linear", "exponential", "exponentialSquared"};
};

struct RenderSettings {
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};  // light that reaches every surface
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;        // per metre, exponential modes, >= 0
    float fogStartDistance = 0;      // metres, linear mode
    float fogEndDistance = 300;      // metres, linear mode, > fogStartDistance
    Color skyboxColor{0.32f, 0.4f, 0.5f, 1};  // background of cameras that clear to the sky
    float shadowDistance = 40;       // metres from the camera that sun shadows cover, > 0

    static void Describe(Fields<RenderSettings>& f) {
        f("ambientLight", &RenderSettings::ambientLight)("fog", &RenderSettings::fog)(
            "fogColor", &RenderSettings::fogColor)("fogMode", &RenderSettings::fogMode)(
            "fogDensity", &RenderSettings::fogDensity)("fogStartDistance", &RenderSettings::fogStartDistance)(
            "fogEndDistance", &RenderSettings::fogEndDistance)("skyboxColor", &RenderSettings::skyboxColor)(
            "shadowDistance", &RenderSettings::shadowDistance);
    }

    // The current world's settings; a scene load starts again from the defaults.
    static RenderSettings& current();
    static RenderSettings& Of(World& world);
};

}  // namespace quill
