// Lights: the sun, lamps and the flashlight.
#pragma once

#include "engine/assets/fields.h"
#include "engine/assets/asset.h"
#include "engine/render/material.h"
#include "engine/render/render_scene.h"

namespace quill {

enum class LightType { Directional, Point, Spot };
template <> struct EnumNames<LightType> {
    static constexpr const char* names[] = {"directional", "point", "spot"};
};

class Light : public RenderComponent {
public:
    // Written "lightType" in scene files ("type" names the component there). Directional
    // and spot lights shine along the object's +Z.
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;             // multiplies the colour, >= 0
    float range = 10;                // metres reached by point and spot lights, > 0
    float spotAngle = 30;            // degrees, full cone of a spot light, 1..179
    bool shadows = false;            // casts shadows (directional and spot lights)
    float shadowStrength = 1;        // 0 no darkening .. 1 full shadow
    float shadowBias = 1;            // shadow-map texels of depth slack against acne, 0..10
    // A pattern a spot light is seen through (caustics under water), cast straight along the
    // beam and repeated every cookieSize metres across it; other lights ignore it. One
    // cookie per view is drawn: the strongest spot light's that has one.
    Asset<TextureData> cookie;
    float cookieSize = 2;            // metres one repeat of the cookie covers, > 0
    // The cookie's light can stop at a level: nothing above cutHeight (world metres) is lit
    // by it, so caustics cast from above the water end at its surface.
    bool cutAbove = false;
    float cutHeight = 0;

    static void Describe(Fields<Light>& f) {
        f("lightType", &Light::type)("color", &Light::color)("intensity", &Light::intensity)("range", &Light::range)(
            "spotAngle", &Light::spotAngle)("shadows", &Light::shadows)("shadowStrength", &Light::shadowStrength)(
            "shadowBias", &Light::shadowBias)("cookie", &Light::cookie)("cookieSize", &Light::cookieSize).above(0)(
            "cutAbove", &Light::cutAbove)("cutHeight", &Light::cutHeight);
    }
};

}  // namespace quill
