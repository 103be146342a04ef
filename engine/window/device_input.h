// Keyboard, mouse, game pads and fingers as a source of the named controls. Bindings come
// from content/input.json; device state is kept from SDL events (never from SDL's own
// polled state), so events pushed by tests count like real ones.
//
// Bindings of a button: "keys" (SDL key names such as "W", "Left Ctrl", "Space", and
// "mouse1" left, "mouse2" right, "mouse3" middle) and "pad" (SDL game-controller button
// names such as "a", "leftshoulder", or axis names such as "righttrigger", which press
// the button past half way).
// Bindings of an axis: "keys": { "positive": [...], "negative": [...] } give +1 / -1;
// "pad": a controller axis ("leftx", "righty", "lefttrigger"...), "dpadx" / "dpady"
// (right and up positive) or a button name (1 while held); "mouse": "x", "y" (up
// positive) or "wheel" (away from you positive), in pixels (wheel notches) times "scale";
// "gyro": "yaw" or "pitch" (right and up positive), the degrees the phone or pad turned this
// frame times "scale"; read only while the gyroscope is switched on.
// "invert" turns the pad, mouse and gyro values over (SDL's sticks point down for +y).
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace quill {

struct ButtonBinding {
    std::vector<SDL_Scancode> keys;
    std::vector<int> mouseButtons;                    // SDL_BUTTON_LEFT...
    std::vector<SDL_GameControllerButton> padButtons;
    std::vector<SDL_GameControllerAxis> padAxes;      // pressed past half way
};

struct AxisBinding {
    std::vector<SDL_Scancode> positive, negative;
    enum class Pad { None, Axis, DpadX, DpadY, Button } pad = Pad::None;
    SDL_GameControllerAxis padAxis = SDL_CONTROLLER_AXIS_INVALID;
    SDL_GameControllerButton padButton = SDL_CONTROLLER_BUTTON_INVALID;
    enum class Mouse { None, X, Y, Wheel } mouse = Mouse::None;
    enum class Gyro { None, Yaw, Pitch } gyro = Gyro::None;
    float scale = 1;                                  // multiplies mouse pixels, wheel notches and gyro degrees
    bool invert = false;                              // pad, mouse and gyro values turned over
};

struct DeviceBindings {
    std::map<std::string, ButtonBinding> buttons;
    std::map<std::string, AxisBinding> axes;
    // Reads the bindings of an input configuration; false with an error naming the
    // control and the binding that is wrong.
    bool Parse(const Json& config, const std::string& label, std::string& error);
};

class DeviceInput : public InputSource {
public:
    explicit DeviceInput(DeviceBindings bindings) : bindings_(std::move(bindings)) {}
    ~DeviceInput() override;
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    // Window pixels to drawable pixels (high-density screens) and the drawable size that
    // finger positions (0..1 of the window) are scaled to.
    void SetScreen(float scaleX, float scaleY, int drawableWidth, int drawableHeight);
    // When the mouse looks around (relative mode), it is not a pointer on the screen.
    void SetMouseCaptured(bool captured) { mouseCaptured_ = captured; }
    // Mouse events that SDL makes up from touches are dropped (the fingers already count).
    void HandleEvent(const SDL_Event& e);
    // Lets go of every key and button (the window lost focus).
    void ReleaseAll();

    // Reads the gyroscopes of the device and of the pads while on; off closes them.
    void SetGyroEnabled(bool on);
    bool gyroEnabled() const { return gyroOn_; }
    // A device gyroscope known by its events (SetGyroEnabled opens the device's own).
    void AddGyro(SDL_SensorID sensor) { gyros_.insert(sensor); }
    // How the screen is turned: a phone's gyroscope reports in its portrait frame.
    void SetDisplayOrientation(SDL_DisplayOrientation o) { orientation_ = o; }
    // Turn rates in radians per second, right and up positive.
    Vector2 gyroRate() const { return gyroRate_; }
    // A short vibration on every pad that has a motor and on the device's own vibrator.
    void Rumble(float strength, float seconds);
    // Closes the sensors and the motor (before SDL's subsystems shut down).
    void CloseDevices();

    void Poll(InputFrame& frame, const TimeState& time) override;

    // Pointers of the current frame (mouse id 0 when not captured, fingers 1..), pixels
    // from the top left; valid after Poll and refreshed by CollectPointers.
    const std::vector<PointerSample>& pointers() const { return pointers_; }
    void CollectPointers();
    bool keyHeld(SDL_Scancode k) const { return keys_.count(k) > 0 || keyPulses_.count(k) > 0; }
    bool mouseHeld(int button) const;
    // Text typed since the last call (for text fields in the overlay).
    std::string TakeText();
    float wheel() const { return wheelShown_; }
    bool sawFinger() const { return sawFinger_; }
    int padCount() const { return int(pads_.size()); }

private:
    struct Pad {
        SDL_GameController* controller = nullptr;     // null for pads known only by events
        bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
        float axes[SDL_CONTROLLER_AXIS_MAX] = {};
    };
    struct Finger {
        int id;                                        // pointer id, 1..
        Vector2 position;
        bool down;
        bool lifted;                                   // up: reported once more, then dropped
    };
    Pad& PadFor(SDL_JoystickID id);
    float PadAxis(SDL_GameControllerAxis a) const;
    bool PadButton(SDL_GameControllerButton b) const;
    float AxisValue(const AxisBinding& b) const;

    void CloseGyros();

    DeviceBindings bindings_;
    bool gyroOn_ = false;
    std::set<SDL_SensorID> gyros_;
    std::vector<SDL_Sensor*> openSensors_;
    SDL_DisplayOrientation orientation_ = SDL_ORIENTATION_UNKNOWN;
    Vector2 gyroRate_{0, 0};
    Vector2 gyroTurn_{0, 0};                           // degrees this frame
    SDL_Haptic* haptic_ = nullptr;
    bool hapticTried_ = false;
    std::set<SDL_Scancode> keys_, keyPulses_;          // held; went down since the last poll
    int mouseButtons_ = 0, mousePulses_ = 0;           // bit per SDL button
    Vector2 mousePosition_{0, 0};
    bool mouseSeen_ = false, mouseCaptured_ = false;
    float mouseDx_ = 0, mouseDy_ = 0, wheel_ = 0, wheelShown_ = 0;
    std::map<SDL_JoystickID, Pad> pads_;
    std::map<SDL_FingerID, Finger> fingers_;
    std::vector<PointerSample> pointers_;
    float scaleX_ = 1, scaleY_ = 1;
    int drawableWidth_ = 1280, drawableHeight_ = 720;
    std::string text_;
    bool sawFinger_ = false;
    bool collected_ = false;                           // pointers of this frame already taken
};

}  // namespace quill
