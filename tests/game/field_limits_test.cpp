// The game's tuning values carry their documented limits: a scene value outside is a content
// error naming the file, the object and the field (a loud volume, a warning), and the limits
// themselves load.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/npc/ai.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Loads one object named Rig through the scene loader and reads the text it returns: empty for
// success, otherwise the content error. LoadOne wraps component JSON in that object, which is
// inactive, so the tests are about reading fields and not about running components. Values outside
// hard limits must come back as errors, while a loud volume must load and leave a warning in the
// captured log.
std::string LoadOne(TestWorld& t, const std::string& component) {
    return t.Load(R"([{ "name": "Rig", "active": false, "components": [)" + component + "] }]");
}

TEST(GameFieldLimits, AValueOutsideIsAContentErrorNamingTheField) {
    // The error is a fragment to be found in the full message; the first case also spells out the
    // component part.
    struct Case { const char* component; const char* error; };
    const Case cases[] = {
        {R"({ "type": "QuillomarFPSRigidBodyWalker", "slopeLimit": 95 })",
         "component 'QuillomarFPSRigidBodyWalker', field 'slopeLimit': 95 is outside the field's limits (0..90)"},
        {R"({ "type": "QuillomarFPSRigidBodyWalker", "crouchSpeedPercentage": 1.2 })",
         "field 'crouchSpeedPercentage': 1.2 is outside the field's limits (0..1)"},
        {R"({ "type": "QuillomarFPSPlayer", "starveDmgAmt": 5 })", "field 'starveDmgAmt': 5 is outside the field's limits (<= 0)"},
        {R"({ "type": "QuillomarFPSPlayer", "hungerInterval": 0 })", "field 'hungerInterval': 0 is outside the field's limits (> 0)"},
        {R"({ "type": "QuillomarInputControl", "deadzone": 1 })",
         "field 'deadzone': 1 is outside the field's limits (>= 0 and < 1)"},
        {R"({ "type": "QuillomarSmoothMouseLook", "smoothSpeed": -0.1 })",
         "field 'smoothSpeed': -0.1 is outside the field's limits (0..1)"},
        {R"({ "type": "QuillomarWeaponBehavior", "fireRate": 0 })", "field 'fireRate': 0 is outside the field's limits (> 0)"},
        {R"({ "type": "QuillomarAI", "runSpeed": -6 })", "field 'runSpeed': -6 is outside the field's limits (>= 0)"},
        {R"({ "type": "QuillomarDragRigidbody", "reachDistance": 0 })",
         "field 'reachDistance': 0 is outside the field's limits (> 0)"},
    };
    // A new world for each case keeps a refused load from affecting the next one.
    for (const Case& c : cases) {
        TestWorld t;
        const std::string error = LoadOne(t, c.component);
        // The scene and object part is the same for every case, so it is checked here and not in
        // the table.
        EXPECT_NE(error.find("'test scene', object 'Rig', "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
    // The edges are inside.
    TestWorld t;
    // The text closes one component and opens the next, so four components land on the one Rig.
    // Each value sits on or just inside its limit: 90 for 0..90, 1 for 0..1, 0 for <= 0 and for >=
    // 0, and 0.99 where 1 itself is refused.
    EXPECT_EQ(LoadOne(t, R"({ "type": "QuillomarFPSRigidBodyWalker", "slopeLimit": 90, "crouchSpeedPercentage": 1 },
        { "type": "QuillomarFPSPlayer", "starveDmgAmt": 0 }, { "type": "QuillomarInputControl", "deadzone": 0.99 },
        { "type": "QuillomarAI", "runSpeed": 0 })"),
              "");
}

TEST(GameFieldLimits, ALoudVolumeLoadsWithAWarning) {
    // Without this, the last captured line could come from an earlier test.
    Log::ClearCaptured();
    TestWorld t;
    ASSERT_EQ(LoadOne(t, R"({ "type": "QuillomarAI", "vocalVol": 1.5 })"), "");
    // Rig is loaded inactive, hence the true argument to the search.
    const QuillomarAI* ai = t.world.FindObjectOfType<QuillomarAI>(true);
    ASSERT_NE(ai, nullptr);
    // The value is kept as written, not clamped to 1.
    EXPECT_FLOAT_EQ(ai->vocalVol, 1.5f);
    // Stops the test here if nothing was logged, since back() on an empty list is undefined.
    ASSERT_FALSE(Log::Captured().empty());
    EXPECT_EQ(Log::Captured().back().level, LogLevel::Warning);
    EXPECT_NE(Log::Captured().back().text.find("component 'QuillomarAI', field 'vocalVol': 1.5 is outside the field's limits (0..1)"),
              std::string::npos)
        << Log::Captured().back().text;
}

}  // namespace
}  // namespace quill
