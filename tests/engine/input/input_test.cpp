// Controls read through names resolved once: the same values, edges and smoothing as reads
// by name, and the same error for a name input.json does not set up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace quill {
namespace {

TEST(Input, ResolvedControlsReadLikeTheirNames) {
    World world;
    Input& in = Input::Of(world);
    const InputButton early = in.ButtonOf("Fire");  // resolved before the configuration loads
    std::string error;
    ASSERT_TRUE(in.LoadConfigJson(nlohmann::json::parse(R"({ "axes": { "Move": { "sensitivity": 5, "gravity": 5 },
                                                                         "Look": { "smoothed": false, "dead": 0.1 } },
                                                              "buttons": { "Fire": {}, "Jump": {} } })"),
                                  "test", error))
        << error;
    const InputAxis move = in.AxisOf("Move"), look = in.AxisOf("Look");
    const InputButton jump = in.ButtonOf("Jump");
    EXPECT_EQ(in.ButtonOf("Fire").id, early.id) << "one id per name";

    struct Frame {
        std::vector<const char*> held;
        float move, look;
        bool fire, fireDown, fireUp;
        float moveSmoothed, lookRaw;
    };
    // 0.1 s frames: Move eases in at 5 per second, Look is raw with a 0.1 dead zone.
    const Frame frames[] = {
        {{"Fire"}, 1, 0.05f, true, true, false, 0.5f, 0},
        {{"Fire"}, 1, 0.5f, true, false, false, 1, 0.5f},
        {{}, 0, -1, false, false, true, 0.5f, -1},
        {{}, 0, 0, false, false, false, 0, 0},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        const Frame& f = frames[i];
        in.script().Clear();
        for (const char* b : f.held) in.script().Hold(b);
        in.script().SetAxis("Move", f.move);
        in.script().SetAxis("Look", f.look);
        world.Step(0.1f);
        EXPECT_EQ(in.button(early), f.fire) << i;
        EXPECT_EQ(in.buttonDown(early), f.fireDown) << i;
        EXPECT_EQ(in.buttonUp(early), f.fireUp) << i;
        EXPECT_EQ(in.button(early), in.button("Fire")) << i;
        EXPECT_EQ(in.buttonDown(early), in.buttonDown("Fire")) << i;
        EXPECT_FALSE(in.button(jump)) << i;
        EXPECT_NEAR(in.axis(move), f.moveSmoothed, 1e-5f) << i;
        EXPECT_EQ(in.axis(move), in.axis("Move")) << i;
        EXPECT_NEAR(in.axisRaw(look), f.lookRaw, 1e-5f) << i;
        EXPECT_NEAR(in.axis(look), f.lookRaw, 1e-5f) << "unsmoothed: " << i;
    }

    Log::ClearCaptured();
    const InputButton typo = in.ButtonOf("Fier");
    EXPECT_FALSE(in.button(typo));
    EXPECT_TRUE(Log::Contains("Input button 'Fier' is not set up in input.json"));
}

}  // namespace
}  // namespace quill
