// The "physics" block of a scene's settings: what it sets and how bad values are reported.
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_probe.h"

namespace quill {
namespace {

using Settings = PhysicsTest;

// The pairs are listed one way round and queried the other, [11, 12] as (12, 11) and [8, 2] as (2,
// 8), so the test passes only if a pair counts in both orders. Layer 11 against itself shows that
// a pair does not switch off its members' own layers.
TEST_F(Settings, PhysicsBlockSetsGravityLayersTriggerRuleAndStep) {
    Load(R"({ "settings": { "physics": { "gravity": [0, -20, 0], "ignoreLayers": [[11, 12], [8, 2]],
                                         "queriesHitTriggers": false, "fixedTimestep": 0.01 } },
              "objects": [] })");
    EXPECT_EQ(Physics::gravity(), Vector3(0, -20, 0));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(12, 11));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(2, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(11, 11));
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_FLOAT_EQ(t.world.time.fixedDeltaTime, 0.01f);
    // A later scene's list replaces the matrix.
    Load(R"({ "settings": { "physics": { "ignoreLayers": [[3, 4]] } }, "objects": [] })");
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(11, 12));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, 3));
}

TEST_F(Settings, BadValuesNameTheSettingAndWhatIsWrong) {
    struct Case { const char* block; const char* field; const char* why; };
    // Two values get past simpler checks: 1e-30 is greater than zero yet below the 0.001 floor,
    // and 3000000000 does not fit a 32-bit int, so narrowing it before the range check could hide
    // it.
    const Case cases[] = {
        {R"({ "gravity": [0, -9.81] })", "settings.physics.gravity", "[x, y, z]"},
        {R"({ "ignoreLayers": [[11, 40]] })", "settings.physics.ignoreLayers", "0..31"},
        {R"({ "ignoreLayers": [11, 12] })", "settings.physics.ignoreLayers", "pair of layer numbers"},
        {R"({ "queriesHitTriggers": 1 })", "settings.physics.queriesHitTriggers", "true or false"},
        {R"({ "fixedTimestep": 0 })", "settings.physics.fixedTimestep", "within 0.001..0.5"},
        {R"({ "fixedTimestep": 1e-30 })", "settings.physics.fixedTimestep", "within 0.001..0.5"},
        {R"({ "ignoreLayers": [[3000000000, 1]] })", "settings.physics.ignoreLayers", "layers are 0..31"},
        {R"({ "gravityScale": 2 })", "settings.physics.gravityScale", "unknown physics setting"},
        {R"([1])", "settings.physics", "expected an object"},
    };
    for (const Case& c : cases) {
        // The block is spliced in as raw JSON, so a case can also put a non-object such as [1] in
        // its place.
        const std::string error = t.Load(std::string(R"({ "settings": { "physics": )") + c.block + R"( }, "objects": [] })");
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // This runs once, after the last case, so it covers all nine loads together.
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0)) << "nothing is applied from a broken block";
}

}  // namespace
}  // namespace quill
