// A flickering lamp stutters in bursts and always comes back to its authored brightness.
#include <gtest/gtest.h>

#include "engine/render/light.h"
#include "game/world/light_flicker.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

TEST(LightFlicker, BurstsDimWithinTheFactorAndEndAtFullBrightness) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Lamp", "components": [{ "type": "Light", "intensity": 2 },
        { "type": "QuillomarLightFlicker", "minSteady": 0.5, "maxSteady": 1, "flashes": 3, "dimFactor": 0.2, "seed": 9 }] },
        { "name": "Other", "components": [{ "type": "Light", "intensity": 2 },
        { "type": "QuillomarLightFlicker", "minSteady": 0.5, "maxSteady": 1, "flashes": 3, "dimFactor": 0.2, "seed": 10 }] }])"),
              "");
    const Light* lamp = t.Get<Light>("Lamp");
    const Light* other = t.Get<Light>("Other");
    int dimFrames = 0, differentFrames = 0;
    for (int i = 0; i < 600; ++i) {
        t.Step();
        const float v = lamp->intensity;
        EXPECT_TRUE(v == 2 || (v > 0 && v <= 2 * 0.2f + 1e-5f)) << "frame " << i << " intensity " << v;
        if (v < 2) ++dimFrames;
        if (v != other->intensity) ++differentFrames;
    }
    EXPECT_GT(dimFrames, 0) << "ten seconds without a single flicker";
    EXPECT_LT(dimFrames, 300) << "a failing lamp is mostly lit";
    EXPECT_GT(differentFrames, 0) << "two seeds flicker in step";

    // The authored brightness is held between bursts: step until a burst is over.
    for (int i = 0; i < 120 && lamp->intensity != 2; ++i) t.Step();
    EXPECT_EQ(lamp->intensity, 2);
}

}  // namespace
}  // namespace quill
