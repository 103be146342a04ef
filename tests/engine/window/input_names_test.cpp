// content/input.json against what the game polls: every name exists, the desktop keys are
// the documented ones, and broken bindings are errors that name the control.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/window/device_input.h"
#include "engine/window/touch_controls.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Every name the player's input component reads each frame.
const char* const kPolledAxes[] = {
    "Joystick Move X", "Joystick Move Y", "Joystick Look X",   "Joystick Look Y",   "Mouse X",       "Mouse Y",
    "Gamepad R Trigger", "Gamepad L Trigger", "Gamepad Dpad X", "Gamepad Dpad Y", "Mouse Scroll Wheel",
};
// EveryNameTheGamePollsIsDefined asks the input for each of these, so a name added here without a
// binding in the config fails there, with the name in the message.
const char* const kPolledButtons[] = {
    "Left",          "Right",           "Forward",           "Back",           "Fire",
    "Zoom",          "Reload",          "Fire Mode",         "Jump",           "Crouch",
    "Prone",         "Sprint",          "Lean Left",         "Lean Right",     "Use",
    "Toggle Camera", "Throw Grenade",   "Melee Attack",      "Toggle Flashlight", "Holster Weapon",
    "Drop Weapon",   "Bullet Time",     "Toggle Deadzone Aiming", "Help",      "Main Menu",
    "Pause",         "Select Next Weapon", "Select Previous Weapon", "Select Next Grenade", "Select Weapon 1",
    "Select Weapon 2", "Select Weapon 3", "Select Weapon 4", "Select Weapon 5", "Select Weapon 6",
    "Select Weapon 7", "Select Weapon 8", "Select Weapon 9", "Select Weapon 0", "Insert",
    "Delete",        "End",
};

// Only asks whether the names exist. Which keys they sit on is checked for the desktop in the test
// below.
TEST(InputNames, EveryNameTheGamePollsIsDefined) {
    TestWorld t;
    for (const char* a : kPolledAxes) EXPECT_TRUE(t.input().IsAxis(a)) << "axis '" << a << "'";
    for (const char* b : kPolledButtons) EXPECT_TRUE(t.input().IsButton(b)) << "button '" << b << "'";
}

// Returns the bindings by value, so they outlive the local world whose config they came from.
// EXPECT is used because gtest's ASSERT works only in functions returning void; after a failed
// parse the caller still gets `b` and fails on its lookups.
DeviceBindings ContentBindings() {
    TestWorld t;
    DeviceBindings b;
    std::string error;
    EXPECT_TRUE(b.Parse(t.input().config(), "input.json", error)) << error;
    return b;
}

TEST(InputNames, DesktopKeysAreTheOnesTheHelpTextDocuments) {
    const DeviceBindings b = ContentBindings();
    const struct {
        const char* button;
        const char* key;   // an SDL key name, or mouse1..mouse3
    } documented[] = {
        {"Fire", "mouse1"},          {"Zoom", "mouse2"},          {"Toggle Camera", "mouse3"}, {"Toggle Camera", "C"},
        {"Forward", "W"},            {"Back", "S"},               {"Left", "A"},               {"Right", "D"},
        {"Sprint", "Left Shift"},    {"Crouch", "Left Ctrl"},     {"Prone", "X"},              {"Lean Left", "Q"},
        {"Lean Right", "E"},         {"Jump", "Space"},           {"Use", "F"},                {"Reload", "R"},
        {"Fire Mode", "B"},          {"Holster Weapon", "H"},     {"Drop Weapon", "Backspace"}, {"Throw Grenade", "G"},
        {"Select Next Grenade", "\\"}, {"Melee Attack", "V"},    {"Toggle Flashlight", "L"},  {"Bullet Time", "T"},
        {"Toggle Deadzone Aiming", "Z"}, {"Main Menu", "Escape"}, {"Main Menu", "F2"},         {"Pause", "Tab"},
    };
    // SDL numbers the middle button 2 and the right one 3, so the names cannot be turned into
    // button numbers by their digit: mouse2 is the right button.
    const std::map<std::string, int> mouse = {{"mouse1", SDL_BUTTON_LEFT}, {"mouse2", SDL_BUTTON_RIGHT}, {"mouse3", SDL_BUTTON_MIDDLE}};
    for (const auto& d : documented) {
        auto it = b.buttons.find(d.button);
        // Has to be fatal, as the next line reads through the iterator.
        ASSERT_NE(it, b.buttons.end()) << d.button;
        const ButtonBinding& bb = it->second;
        // A row only asks that its key is among those bound, so a control may have several.
        // "Toggle Camera" is listed twice, once for mouse3 and once for C, and both must hold.
        if (auto m = mouse.find(d.key); m != mouse.end()) {
            EXPECT_NE(std::find(bb.mouseButtons.begin(), bb.mouseButtons.end(), m->second), bb.mouseButtons.end())
                << d.button << " on " << d.key;
        } else {
            const SDL_Scancode code = SDL_GetScancodeFromName(d.key);
            // Without this, a misspelt key name in the table would look like a missing binding.
            ASSERT_NE(code, SDL_SCANCODE_UNKNOWN) << d.key;
            EXPECT_NE(std::find(bb.keys.begin(), bb.keys.end(), code), bb.keys.end()) << d.button << " on " << d.key;
        }
    }
    // The look and wheel axes come from the mouse, the sticks from the pad.
    EXPECT_EQ(b.axes.at("Mouse X").mouse, AxisBinding::Mouse::X);
    // at() throws when the axis is missing, which gtest reports as a failure of this test.
    EXPECT_EQ(b.axes.at("Mouse Scroll Wheel").mouse, AxisBinding::Mouse::Wheel);
    EXPECT_EQ(b.axes.at("Gamepad R Trigger").padAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    EXPECT_EQ(b.axes.at("Gamepad Dpad X").pad, AxisBinding::Pad::DpadX);

    // The touch layout is parsed from the same config as the bindings, so a world is needed again;
    // the one inside ContentBindings is gone.
    TestWorld t;
    TouchLayout layout;
    std::string error;
    EXPECT_TRUE(layout.Parse(t.input().config(), "input.json", error)) << error;
    EXPECT_EQ(layout.sticks.size(), 2u);
}

// Each config is well-formed JSON with a mistake in its bindings, so it is DeviceBindings::Parse
// that must refuse it, not the JSON parser.
TEST(InputNames, BrokenBindingsNameTheControlAndTheBinding) {
    const struct {
        const char* config;
        const char* error;
    } cases[] = {
        {R"({"axes": {}, "buttons": {"Jump": {"keys": ["Spacebar"]}}})", "button 'Jump': unknown key 'Spacebar'"},
        {R"({"axes": {}, "buttons": {"Jump": {"keys": "Space", "pad": ["triangle"]}}})", "unknown pad button 'triangle'"},
        {R"({"axes": {}, "buttons": {"Jump": {"kyes": ["Space"]}}})", "unknown binding \"kyes\""},
        {R"({"axes": {"Walk": {"keys": {"forward": ["W"]}}}, "buttons": {}})", "axis 'Walk'"},
        {R"({"axes": {"Walk": {"pad": "leftstick_x"}}, "buttons": {}})", "unknown pad axis 'leftstick_x'"},
        {R"({"axes": {"Look": {"mouse": "z"}}, "buttons": {}})", "\"mouse\" is \"x\", \"y\" or \"wheel\""},
        {R"({"axes": {"Look": {"mouse": "x", "scale": "fast"}}, "buttons": {}})", "\"scale\""},
        {R"({"axes": {"Look": {"gyro": "roll"}}, "buttons": {}})", "axis 'Look': \"gyro\" is \"yaw\" or \"pitch\""},
    };
    // Bindings and error text are fresh for each row, so a message left by one case cannot satisfy
    // the next.
    for (const auto& c : cases) {
        DeviceBindings b;
        std::string error;
        EXPECT_FALSE(b.Parse(Json::parse(c.config), "input.json", error)) << c.config;
        // Looks for a part of the message, so a row lists only what matters. For example, the
        // "forward" row accepts any wording that names axis 'Walk'.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.config << " -> " << error;
    }
}

}  // namespace
}  // namespace quill
