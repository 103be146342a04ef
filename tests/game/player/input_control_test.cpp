// The named controls turned into the player's action fields: dead-zones, the look curve,
// the move buttons, the D-pad presses, the triggers and the restart freeze.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/devices.h"
#include "game/player/input_control.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Puts the controls and the player hub on one object. Tests set named axes and buttons, step the
// world, then read the resulting fields.
class InputControlTest : public ::testing::Test {
protected:
    TestWorld t;
    QuillomarInputControl* in = nullptr;
    QuillomarFPSPlayer* hub = nullptr;

    void SetUp() override {
        ASSERT_EQ(t.Load(R"([ { "name": "Player", "components": [
                               { "type": "QuillomarFPSPlayer", "removeTemplateRoot": false },
                               { "type": "QuillomarInputControl" } ] } ])"),
                  "");
        in = t.Get<QuillomarInputControl>("Player");
        hub = t.Get<QuillomarFPSPlayer>("Player");
        ASSERT_TRUE(in && hub);
        t.Step(3);  // the smoothed frame time settles at 1/60 s
    }
};

// The expected values are the button pair and the stick added, then held within -1 to 1. Button
// and total are checked separately, so an error in either shows.
TEST_F(InputControlTest, MoveButtonsAndStickCombineWithinOneUnit) {
    struct Case {
        std::vector<std::string> held;
        float stickX, stickY;
        float buttonX, buttonY, moveX, moveY;
    };
    // Opposite buttons cancel to 0. Forward against a full back stick gives 1 - 1 = 0 in moveY
    // while moveYButton stays 1. In the last case no button is held, and the stick at -0.6 gives
    // -0.5 after its dead-zone.
    const Case cases[] = {
        {{"Left", "Right"}, 0, 0, 0, 0, 0, 0},
        {{"Right"}, 0.7f, 0, 1, 0, 1, 0},            // button 1 plus stick 0.5 stays at 1
        {{"Left"}, 0, 0, -1, 0, -1, 0},
        {{"Forward", "Back"}, 0, 0, 0, 0, 0, 0},
        {{"Back"}, 0, 0, 0, -1, 0, -1},
        {{"Forward"}, 0, -1, 0, 1, 0, 0},           // forward button against a full back stick
        {{}, -0.6f, 0, 0, 0, -0.5f, 0},
    };
    for (const Case& c : cases) {
        // All cases share one world, so buttons are released and both axes written every time;
        // nothing carries over from the case before.
        t.ReleaseAll();
        for (const std::string& b : c.held) t.Hold(b);
        t.SetAxis("Joystick Move X", c.stickX);
        t.SetAxis("Joystick Move Y", c.stickY);
        t.Step();
        SCOPED_TRACE(::testing::Message() << "held " << c.held.size() << " stick " << c.stickX << "," << c.stickY);
        EXPECT_FLOAT_EQ(in->moveXButton, c.buttonX);
        EXPECT_FLOAT_EQ(in->moveYButton, c.buttonY);
        EXPECT_NEAR(in->moveX, c.moveX, 1e-5);
        EXPECT_NEAR(in->moveY, c.moveY, 1e-5);
    }
}

TEST_F(InputControlTest, MoveStickDeadzoneRescalesTheLength) {
    struct Case { float length, expected; };
    for (const Case c : {Case{0.1f, 0}, Case{0.19f, 0}, Case{0.6f, 0.5f}, Case{1, 1}}) {
        // Along a diagonal, so the dead-zone must be radial and keep the direction.
        const Vector2 stick = Vector2(0.6f, 0.8f) * c.length;
        // At length 0.6 the stick is (0.36, 0.48). Cutting each axis separately would give (0.2,
        // 0.35), which points another way; the radial cut gives (0.3, 0.4).
        t.SetAxis("Joystick Move X", stick.x);
        t.SetAxis("Joystick Move Y", stick.y);
        t.Step();
        SCOPED_TRACE(c.length);
        EXPECT_NEAR(glm::length(in->moveInput), c.expected, 1e-5);
        // A zero vector has no direction, and dividing by its length would not give a usable
        // number.
        if (c.expected > 0) {
            EXPECT_NEAR(in->moveInput.x / glm::length(in->moveInput), 0.6f, 1e-5);
            // With no button held, the move field is the stick's value alone.
            EXPECT_NEAR(in->moveX, in->moveInput.x, 1e-6);
        }
    }
}

TEST_F(InputControlTest, LookStickUsesASquareCurveBeforeTheDeadzone) {
    struct Case { float stick, expected; };
    for (const Case c : {Case{0.4f, 0}, Case{0.5f, 0.0625f}, Case{-0.5f, -0.0625f}, Case{1, 1}}) {
        t.SetAxis("Joystick Look X", c.stick);
        // The mouse skips the curve and the dead-zone: with the stick at 0.5 the total is 0.25 +
        // 0.0625 = 0.3125.
        t.SetAxis("Mouse X", 0.25f);
        t.Step();
        SCOPED_TRACE(c.stick);
        EXPECT_NEAR(in->lookInput.x, c.expected, 1e-4);
        EXPECT_NEAR(in->lookX, 0.25f + c.expected, 1e-4) << "the mouse adds to the stick";
    }
}

// The D-pad is an axis, so a press has to be found by comparing with the frame before: Press is
// true only in the frame where the direction changes, Hold for as long as it lasts.
TEST_F(InputControlTest, DpadPressLastsOneFrame) {
    t.SetAxis("Gamepad Dpad X", 1);
    t.Step();
    EXPECT_TRUE(in->padDpadRightPress);
    EXPECT_TRUE(in->padDpadRightHold);
    t.Step();
    EXPECT_FALSE(in->padDpadRightPress) << "held, not pressed again";
    EXPECT_TRUE(in->padDpadRightHold);
    // Going from right straight to left, with no frame at the centre, still counts as a new press.
    t.SetAxis("Gamepad Dpad X", -1);
    t.Step();
    EXPECT_TRUE(in->padDpadLeftPress);
    EXPECT_FALSE(in->padDpadRightHold);
    t.SetAxis("Gamepad Dpad X", 0);
    t.Step();
    EXPECT_FALSE(in->padDpadLeftHold || in->padDpadLeftPress || in->padDpadRightPress);
    t.SetAxis("Gamepad Dpad X", 1);
    t.Step();
    EXPECT_TRUE(in->padDpadRightPress) << "back through the centre gives a new press";
    // X stays at 1, so up is recognised while right is still held.
    t.SetAxis("Gamepad Dpad Y", 1);
    t.Step();
    EXPECT_TRUE(in->padDpadUpPress);
    EXPECT_FALSE(in->padDpadDownHold);
}

// The limit is exclusive: exactly 0.1 does not count, 0.11 does.
TEST_F(InputControlTest, TriggersCountAboveOneTenth) {
    t.SetAxis("Gamepad R Trigger", 0.1f);
    t.SetAxis("Gamepad L Trigger", 0.1f);
    t.Step();
    EXPECT_FALSE(in->fireHold);
    EXPECT_FALSE(in->zoomHold);
    t.SetAxis("Gamepad R Trigger", 0.11f);
    t.SetAxis("Gamepad L Trigger", 0.11f);
    t.Step();
    EXPECT_TRUE(in->fireHold);
    EXPECT_TRUE(in->zoomHold);
    // The trigger held fire in the frame before, yet firePress is true here, so the press follows
    // the button and not the combined hold.
    t.SetAxis("Gamepad R Trigger", 0);
    t.Hold("Fire");
    t.Step();
    EXPECT_TRUE(in->fireHold) << "the button alone fires";
    EXPECT_TRUE(in->firePress);
}

// Press and PressUp each mark the frame of the change, while Hold follows the state. Select Weapon
// 7 is checked against 1 to show that the numbered buttons are kept apart.
TEST_F(InputControlTest, HoldPressAndReleaseFollowTheButton) {
    t.Hold("Use");
    t.Hold("Select Weapon 7");
    t.Step();
    EXPECT_TRUE(in->useHold && in->usePress && !in->usePressUp);
    EXPECT_TRUE(in->selectWeap7Press);
    EXPECT_FALSE(in->selectWeap1Press);
    t.Step();
    EXPECT_TRUE(in->useHold && !in->usePress);
    EXPECT_FALSE(in->selectWeap7Press);
    t.Release("Use");
    t.Step();
    EXPECT_TRUE(!in->useHold && in->usePressUp);
}

// During a restart fire is forced off although its button is down, and the remaining input is not
// read: Forward has been let go, yet moveY stays 1.
TEST_F(InputControlTest, RestartFreezesEverythingButFire) {
    t.Hold("Forward");
    t.Hold("Fire");
    t.Step();
    // Fire must work before the restart flag is set, or its being off afterwards would prove
    // nothing.
    ASSERT_TRUE(in->fireHold);
    hub->restarting = true;
    t.ReleaseAll();
    t.Hold("Fire");
    t.Step();
    EXPECT_FALSE(in->fireHold);
    EXPECT_FLOAT_EQ(in->moveY, 1) << "other fields keep their last values";
    EXPECT_TRUE(in->forwardHold);
}

// The player's saved control settings reach the devices when the controls start; a value out
// of its range is reported and read at the nearest end, and the store keeps it.
TEST(InputControlSettings, SavedSettingsReachTheDevices) {
    // Sizes and opacities are stored in percent: 130 becomes a scale of 1.3, and 500 is read as
    // 150, giving 1.5. Opacity 0 is read as 20, giving 0.2, and a gyro value of 7 is read as 1, so
    // on. With nothing stored the defaults apply.
    const struct {
        int size, opacity, gyro;  // stored; -1 leaves the key absent
        float scale, alpha;
        bool gyroOn;
        const char* error;        // a fragment of the report, or null
    } cases[] = {
        {-1, -1, -1, 1.0f, 1.0f, false, nullptr},
        {130, 60, 1, 1.3f, 0.6f, true, nullptr},
        {500, 60, 0, 1.5f, 0.6f, false, "'TouchButtonSize' is 500, outside 50..150; using 150"},
        {100, 0, 0, 1.0f, 0.2f, false, "'TouchOpacity' is 0, outside 20..100"},
        {100, 100, 7, 1.0f, 1.0f, true, "'GyroAim' is 7, outside 0..1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.opacity << " " << c.gyro);
        // The log is shared by all cases, so its state is reset here and the errors counted below
        // belong to this case alone.
        Log::ResetOnce();
        Log::SetQuiet(true);
        Log::ClearCaptured();
        TestWorld t;
        // The store is filled before the scene loads, because the settings are read when the
        // controls start.
        if (c.size >= 0) keys::TouchButtonSize.Set(c.size);
        if (c.opacity >= 0) keys::TouchOpacity.Set(c.opacity);
        if (c.gyro >= 0) keys::GyroAim.Set(c.gyro);
        ASSERT_EQ(t.Load(R"([ { "name": "Player", "components": [ { "type": "QuillomarInputControl" } ] } ])"), "");
        t.Step();
        const InputDevices& d = InputDevices::Of(t.world);
        EXPECT_FLOAT_EQ(d.touch.buttonScale, c.scale);
        EXPECT_FLOAT_EQ(d.touch.opacity, c.alpha);
        EXPECT_EQ(d.gyroAim, c.gyroOn);
        int errors = 0;
        bool named = false;
        for (const LogLine& line : Log::Captured()) {
            if (line.level != LogLevel::Error) continue;
            ++errors;
            named = named || (c.error && line.text.find(c.error) != std::string::npos);
        }
        // Exactly one error per bad case, so the valid settings stored beside the bad one must not
        // be reported.
        EXPECT_EQ(errors, c.error ? 1 : 0);
        EXPECT_EQ(named, c.error != nullptr);
        if (c.size >= 0) {
            // After the 500 case the store still returns 500, although the devices use 150.
            EXPECT_EQ(keys::TouchButtonSize.Get(), c.size) << "the store keeps what it holds";
        }
        Log::SetQuiet(false);
    }
}

// The axes keep their values between steps, so the only change before the second step is the
// switch: lookX goes from 0.25 to 0.25 + 1.5 = 1.75.
TEST_F(InputControlTest, TheGyroscopeAimsOnlyWhenTurnedOn) {
    t.SetAxis("Mouse X", 0.25f);
    t.SetAxis("Gyro Look X", 1.5f);
    t.SetAxis("Gyro Look Y", -0.5f);
    t.Step();
    EXPECT_FLOAT_EQ(in->lookX, 0.25f);
    EXPECT_FLOAT_EQ(in->lookY, 0);
    InputDevices::Of(t.world).gyroAim = true;
    t.Step();
    EXPECT_FLOAT_EQ(in->lookX, 1.75f) << "the phone's turn adds to the finger's";
    EXPECT_FLOAT_EQ(in->lookY, -0.5f);
}

// fireHold is set by hand first, so finding it false shows that the controls cleared it. Forward
// is held but moveY stays 0, as moves are not read without a hub.
TEST(InputControlAlone, WithoutAHubOnlyFireIsCleared) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([ { "name": "Player", "components": [ { "type": "QuillomarInputControl" } ] } ])"), "");
    auto* in = t.Get<QuillomarInputControl>("Player");
    in->fireHold = true;
    t.Hold("Forward");
    t.Step(2);
    EXPECT_FALSE(in->fireHold);
    EXPECT_FLOAT_EQ(in->moveY, 0);
}

}  // namespace
}  // namespace quill
