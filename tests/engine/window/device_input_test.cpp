// Keyboard, mouse, pad and finger events turned into the named controls.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/window/device_input.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Feeds hand-built SDL events to a DeviceInput and checks what the world's input then reports
// under the named controls. SetUp parses the bindings from the world's own config and adds the
// device as an input source. The helpers fill in an event and pass it on through Send. Tests send
// events first, call t.Step(), then read buttons, axes or pointers, since a step turns what
// arrived into that frame's state. The last test replaces the hand-built events with SDL's own
// queue and a virtual controller.
class DeviceInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceBindings b;
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // `devices`.
        ASSERT_TRUE(b.Parse(t.input().config(), "input.json", error)) << error;
        devices = std::make_shared<DeviceInput>(std::move(b));
        // The finger test depends on this size: a touch at (0.5, 0.25) must come out at pixel
        // (640, 180).
        devices->SetScreen(1, 1, 1280, 720);
        // The fixture keeps its own pointer, so a test can go on sending events to the object the
        // input reads from.
        t.input().AddSource(devices);
    }
    void Send(SDL_Event e) { devices->HandleEvent(e); }
    // Only the scancode is filled in, so the bindings have to match on the physical key. The
    // zeroed event also means no modifiers and no key repeat.
    void Key(SDL_Scancode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = k;
        Send(e);
    }
    // `which` stays 0, so these count as a real mouse and not as SDL_TOUCH_MOUSEID.
    void Mouse(int button, bool down, int x = 0, int y = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = Uint8(button);
        e.button.x = x;
        e.button.y = y;
        Send(e);
    }
    // Uses the same controller id as PadAxis, so buttons and axes sent in one test belong to one
    // pad.
    void PadButton(SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = 7;
        e.cbutton.button = Uint8(b);
        Send(e);
    }
    // `value` must lie in -32768..32767; the cast to Sint16 would wrap anything larger to the
    // other end.
    void PadAxis(SDL_GameControllerAxis a, int value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 7;
        e.caxis.axis = Uint8(a);
        e.caxis.value = Sint16(value);
        Send(e);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1, not as pixels.
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Send(e);
    }
    TestWorld t;
    std::shared_ptr<DeviceInput> devices;
};

TEST_F(DeviceInputTest, KeysHoldButtonsAndPushAxes) {
    Key(SDL_SCANCODE_W, true);
    Key(SDL_SCANCODE_LSHIFT, true);
    t.Step();
    EXPECT_TRUE(t.input().button("Forward"));
    EXPECT_TRUE(t.input().buttonDown("Sprint"));
    // The smoothed axis may need several frames to reach its target, so only its sign is checked;
    // the raw one jumps to 1 at once.
    EXPECT_GT(t.input().axis("Vertical"), 0) << "smoothed towards +1";
    EXPECT_EQ(t.input().axisRaw("Vertical"), 1);
    t.Step();
    EXPECT_FALSE(t.input().buttonDown("Sprint")) << "held, not pressed again";
    // Release and opposite press land in the same frame, so the raw axis goes from 1 straight to
    // -1.
    Key(SDL_SCANCODE_W, false);
    Key(SDL_SCANCODE_S, true);
    t.Step();
    EXPECT_TRUE(t.input().buttonUp("Forward"));
    EXPECT_EQ(t.input().axisRaw("Vertical"), -1);
    // Opposite keys of one axis cancel.
    Key(SDL_SCANCODE_UP, true);
    // S is still held from the step before: its -1 and the +1 of the Up key add to 0.
    t.Step();
    EXPECT_EQ(t.input().axisRaw("Vertical"), 0);
}

TEST_F(DeviceInputTest, ATapInsideOneFrameStillCountsOnce) {
    // Both halves of the tap arrive before the step. Looking only at the final key state would
    // lose it.
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    Mouse(SDL_BUTTON_LEFT, true);
    Mouse(SDL_BUTTON_LEFT, false);
    t.Step();
    EXPECT_TRUE(t.input().buttonDown("Jump"));
    EXPECT_TRUE(t.input().buttonDown("Fire"));
    // The release held back by the tap shows one step later, as buttonUp.
    t.Step();
    EXPECT_FALSE(t.input().button("Jump"));
    EXPECT_TRUE(t.input().buttonUp("Fire"));
}

TEST_F(DeviceInputTest, MouseButtonsMotionAndWheel) {
    Mouse(SDL_BUTTON_RIGHT, true);
    Mouse(SDL_BUTTON_MIDDLE, true);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 10;
    e.motion.yrel = 4;  // SDL: down the screen
    Send(e);
    // The same motion again, because motion adds up within a frame: 10 + 10 pixels at 0.1 give
    // 2.0, and 4 + 4 down the screen give -0.8.
    Send(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    // Both wheel fields carry the same amount, so the expected 0.2 does not depend on which one is
    // read.
    e.wheel.preciseY = 2;
    Send(e);
    // The mouse that SDL makes up from a touch is not a second device.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    Send(e);
    t.Step();
    EXPECT_TRUE(t.input().button("Zoom"));
    EXPECT_TRUE(t.input().button("Toggle Camera"));
    EXPECT_FALSE(t.input().button("Fire"));
    EXPECT_FLOAT_EQ(t.input().axisRaw("Mouse X"), 2.0f) << "20 pixels at 0.1";
    EXPECT_FLOAT_EQ(t.input().axisRaw("Mouse Y"), -0.8f) << "moving down looks down";
    EXPECT_FLOAT_EQ(t.input().axisRaw("Mouse Scroll Wheel"), 0.2f);
    // No event is sent before this step: motion and wheel fall back to 0, while the right button
    // stays held until its release.
    t.Step();
    EXPECT_EQ(t.input().axisRaw("Mouse X"), 0) << "deltas are per frame";
    EXPECT_EQ(t.input().axisRaw("Mouse Scroll Wheel"), 0);
    EXPECT_TRUE(t.input().button("Zoom"));
}

TEST_F(DeviceInputTest, PadButtonsSticksTriggersAndDpad) {
    PadButton(SDL_CONTROLLER_BUTTON_A, true);
    PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);    // pushed down (towards you)
    // Half of the range: -16384 is -0.5 whether divided by 32768 or, within the tolerance, by
    // 32767.
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, -16384);
    // SDL's range is lopsided, yet both ends must give exactly full deflection: 32767 becomes -1
    // above and -32768 becomes 1 here, not 1.00003.
    PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);  // pushed up
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    t.Step();
    EXPECT_TRUE(t.input().button("Jump"));
    EXPECT_FLOAT_EQ(t.input().axisRaw("Joystick Move Y"), -1) << "down is backwards";
    EXPECT_NEAR(t.input().axisRaw("Joystick Move X"), -0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(t.input().axisRaw("Joystick Look Y"), 1) << "up looks up";
    EXPECT_FLOAT_EQ(t.input().axisRaw("Gamepad R Trigger"), 1);
    EXPECT_EQ(t.input().axisRaw("Gamepad L Trigger"), 0);
    // The D-pad sends button events, which the bindings turn into axes: right is +1, down is -1.
    EXPECT_EQ(t.input().axisRaw("Gamepad Dpad X"), 1);
    EXPECT_EQ(t.input().axisRaw("Gamepad Dpad Y"), -1);
    // Lets go of buttons and sticks without any release event from the pad; the input sees it at
    // the next step.
    devices->ReleaseAll();
    t.Step();
    EXPECT_FALSE(t.input().button("Jump"));
    EXPECT_EQ(t.input().axisRaw("Joystick Move Y"), 0);
}

TEST_F(DeviceInputTest, FingersBecomePointersFromOneUp) {
    // SDL's finger ids can be any number. The first finger becomes pointer 1 and the second
    // pointer 2.
    Finger(SDL_FINGERDOWN, 1001, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 1002, 0.1f, 0.9f);
    t.Step();
    ASSERT_EQ(t.input().pointers().size(), 2u);
    const PointerSample* first = t.input().pointer(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->position, Vector2(640, 180));
    EXPECT_TRUE(t.input().pointerPressed(1));
    EXPECT_TRUE(t.input().pointerPressed(2));
    Finger(SDL_FINGERUP, 1001, 0.5f, 0.3f);
    // A lifted finger stays in the list for one step so that its release can be read, and is gone
    // after the next.
    t.Step();
    EXPECT_TRUE(t.input().pointerReleased(1));
    EXPECT_FALSE(t.input().pointerReleased(2));
    t.Step();
    EXPECT_EQ(t.input().pointers().size(), 1u);
    // The freed id is given to the next finger.
    Finger(SDL_FINGERDOWN, 1003, 0.7f, 0.7f);
    t.Step();
    EXPECT_TRUE(t.input().pointerPressed(1));
    // A tap that starts and ends between two frames is down for one frame.
    Finger(SDL_FINGERDOWN, 1004, 0.2f, 0.2f);
    Finger(SDL_FINGERUP, 1004, 0.2f, 0.2f);
    t.Step();
    // Pointers 1 and 2 are still down, so this finger gets 3. Its release waits one step, as with
    // a tapped key.
    EXPECT_TRUE(t.input().pointerPressed(3));
    t.Step();
    EXPECT_TRUE(t.input().pointerReleased(3));
}

// A real SDL game controller (SDL's virtual device) through SDL's own event queue.
// A phone's gyroscope reports in its portrait frame: turned to the screen as the phone is
// held, turning the phone right turns the view right, tilting its top back looks up.
TEST_F(DeviceInputTest, TheGyroscopeAimsAsThePhoneIsHeld) {
    auto gyro = [&](SDL_SensorID id, float x, float y, float z) {
        SDL_Event e{};
        e.type = SDL_SENSORUPDATE;
        e.sensor.which = id;
        e.sensor.data[0] = x, e.sensor.data[1] = y, e.sensor.data[2] = z;
        Send(e);
    };
    // One radian per second for one frame, in degrees, times the binding's scale.
    const float turn = t.dt * 57.29578f * 0.25f;
    // Readings are taken from sensors added by id; sensor 4 further down is never added.
    devices->AddGyro(3);
    gyro(3, 0, -1, 0);
    t.Step();
    EXPECT_EQ(t.input().axisRaw("Gyro Look X"), 0) << "off until the player turns it on";

    devices->SetGyroEnabled(true);
    // The rows follow one mapping per orientation. Portrait: look X is -y, look Y is x. Landscape:
    // -x and -y. Landscape flipped: x and y. Portrait flipped: y and -x. The z rate is never used.
    const struct {
        SDL_DisplayOrientation o;
        float x, y, z;       // radians per second about the phone's own axes
        float lookX, lookY;  // in turns of one radian per second
    } cases[] = {
        {SDL_ORIENTATION_PORTRAIT, 0, -1, 0, 1, 0},          {SDL_ORIENTATION_PORTRAIT, 1, 0, 0, 0, 1},
        {SDL_ORIENTATION_LANDSCAPE, -1, 0, 0, 1, 0},         {SDL_ORIENTATION_LANDSCAPE, 0, -1, 0, 0, 1},
        {SDL_ORIENTATION_LANDSCAPE_FLIPPED, 1, 0, 0, 1, 0},  {SDL_ORIENTATION_LANDSCAPE_FLIPPED, 0, 2, 0, 0, 2},
        {SDL_ORIENTATION_PORTRAIT_FLIPPED, 0, 1, 0, 1, 0},   {SDL_ORIENTATION_PORTRAIT_FLIPPED, -1, 0, 0, 0, 1},
        {SDL_ORIENTATION_LANDSCAPE, 0, 0, 3, 0, 0},          // rolling the phone turns nothing
    };
    // Each case replaces the rates of the one before, so nothing adds up between rows. With a
    // frame of 1/60 s, `turn` would be about 0.239.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << int(c.o) << ": " << c.x << ", " << c.y << ", " << c.z);
        devices->SetDisplayOrientation(c.o);
        gyro(3, c.x, c.y, c.z);
        t.Step();
        EXPECT_NEAR(t.input().axisRaw("Gyro Look X"), c.lookX * turn, 1e-5f);
        EXPECT_NEAR(t.input().axisRaw("Gyro Look Y"), c.lookY * turn, 1e-5f);
    }
    // Another sensor (an accelerometer) is not a gyroscope; a pad's is, held in front of the player.
    gyro(3, 0, 0, 0);
    gyro(4, 9.8f, 0, 0);
    t.Step();
    EXPECT_EQ(t.input().axisRaw("Gyro Look Y"), 0);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERSENSORUPDATE;
    pad.csensor.sensor = SDL_SENSOR_GYRO;
    // The display is still set to landscape from the last case, where a phone's y rate would feed
    // look Y. From a pad it must feed look X.
    pad.csensor.data[1] = -1;
    Send(pad);
    t.Step();
    EXPECT_NEAR(t.input().axisRaw("Gyro Look X"), turn, 1e-5f) << "a pad is never on its side";
    // Turned off, a rate still held turns nothing.
    devices->SetGyroEnabled(false);
    t.Step();
    EXPECT_EQ(t.input().axisRaw("Gyro Look X"), 0);
}

TEST_F(DeviceInputTest, AVirtualGameControllerDrivesTheNames) {
    // Lets controller events through although no window has focus. It is set before the subsystem
    // starts, as SDL reads it from the environment.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    auto pump = [&] {
        // Empties the whole queue, so one call also delivers the added and removed events on which
        // pads are opened and closed.
        SDL_Event e;
        while (SDL_PollEvent(&e)) devices->HandleEvent(e);
    };
    pump();
    ASSERT_EQ(devices->padCount(), 1) << "the added controller was opened";
    // SDL finds a joystick by instance id only once it is opened, so this has to follow the first
    // pump.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_TRUE(j);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pump();
    t.Step();
    EXPECT_TRUE(t.input().button("Use"));
    EXPECT_GT(t.input().axisRaw("Gamepad L Trigger"), 0.9f);
    SDL_JoystickDetachVirtual(index);
    // The pad count drops only when the removed event has been handled, not at the detach itself.
    pump();
    EXPECT_EQ(devices->padCount(), 0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace quill
