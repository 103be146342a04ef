// What the game asks of the devices: the vibration a frame passes on.
#include <gtest/gtest.h>

#include "engine/input/devices.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

TEST(InputDevices, TheStrongestVibrationOfAFrameIsPassedOnOnce) {
    TestWorld t;
    InputDevices& d = InputDevices::Of(t.world);
    RumbleRequest r;
    EXPECT_FALSE(d.TakeRumble(r));
    d.Rumble(0.3f, 0.1f);
    d.Rumble(0.9f, 0.2f);
    d.Rumble(0.5f, 0.1f);
    d.Rumble(0, 1);     // nothing to feel
    d.Rumble(2, -1);
    ASSERT_TRUE(d.TakeRumble(r));
    EXPECT_FLOAT_EQ(r.strength, 0.9f);
    EXPECT_FLOAT_EQ(r.seconds, 0.2f);
    EXPECT_FALSE(d.TakeRumble(r)) << "taken once";
    EXPECT_EQ(d.rumbleCount(), 3);
    d.Rumble(7, 0.1f);
    ASSERT_TRUE(d.TakeRumble(r));
    EXPECT_FLOAT_EQ(r.strength, 1) << "clamped to the motor's range";
}

}  // namespace
}  // namespace quill
