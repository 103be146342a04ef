// Listed fields carry their documented limits: a scene value outside them is a content
// error naming the file, the object path and the field; outside soft limits, a warning.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/audio/audio_source.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Loads small scenes from text and checks what happens to values outside a field's limits. Load
// returns an empty string on success and the error text otherwise. Past a hard limit the load
// fails and leaves no object in the world; past a soft limit the object loads with its value
// unchanged and the log gets a warning.
TEST(FieldLimits, AValueOutsideIsAContentErrorNamingTheField) {
    struct Case { const char* components; const char* error; };
    const Case cases[] = {
        {R"([{ "type": "Rigidbody", "mass": 0 }])",
         "object 'Hall/Crate', component 'Rigidbody', field 'mass': 0 is outside the field's limits (> 0)"},
        {R"([{ "type": "Rigidbody", "drag": -0.5 }])", "field 'drag': -0.5 is outside the field's limits (>= 0)"},
        {R"([{ "type": "BoxCollider", "material": { "bounciness": 1.5 } }])",
         "field 'material.bounciness': 1.5 is outside the field's limits (0..1)"},
        {R"([{ "type": "Camera", "fieldOfView": 180 }])", "field 'fieldOfView': 180 is outside the field's limits (1..179)"},
        {R"([{ "type": "ParticleEmitter", "maxParticles": 0 }])", "field 'maxParticles': 0 is outside the field's limits (1..100000)"},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so that looking for "Hall" afterwards says something about
        // this load alone.
        TestWorld t;
        const std::string error = t.Load(std::string(R"([{ "name": "Hall", "children": [{ "name": "Crate", "components": )") +
                                         c.components + "}] }]");
        EXPECT_NE(error.find("'test scene', "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
        EXPECT_EQ(t.world.Find("Hall"), nullptr) << "nothing of a broken file is played";
    }
    // The limits themselves load.
    TestWorld t;
    // 0, 179 and 1 lie exactly on inclusive limits. Mass has to be strictly above 0, so a small
    // positive value stands in for its edge.
    EXPECT_EQ(t.Load(R"([{ "name": "Edge", "components": [{ "type": "Rigidbody", "mass": 0.001, "drag": 0 },
        { "type": "Camera", "fieldOfView": 179 }, { "type": "BoxCollider", "material": { "bounciness": 1 } }] }])"), "");
}

TEST(FieldLimits, AValueOutsideSoftLimitsLoadsWithAWarning) {
    // The captured log outlasts a single test, so an older warning could otherwise be taken for
    // this one.
    Log::ClearCaptured();
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Radio", "components": [{ "type": "AudioSource", "volume": 1.5 }] }])"), "");
    // The value is kept at 1.5, not clamped to 1.
    EXPECT_FLOAT_EQ(t.Get<AudioSource>("Radio")->volume, 1.5f);
    // Asserted, because back() on an empty list is undefined.
    ASSERT_FALSE(Log::Captured().empty());
    EXPECT_EQ(Log::Captured().back().level, LogLevel::Warning);
    EXPECT_NE(Log::Captured().back().text.find(
                  "object 'Radio', component 'AudioSource', field 'volume': 1.5 is outside the field's limits (0..1)"),
              std::string::npos)
        << Log::Captured().back().text;
}

}  // namespace
}  // namespace quill
