// Device bindings and the keyboard, mouse, pad and finger state behind them.
#include "engine/window/device_input.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/assets/content_file.h"

namespace quill {
namespace {

// Gathers SDL events and turns them into the named buttons, axes and pointers of a frame.
// DeviceBindings::Parse reads the names from JSON, HandleEvent updates held state and adds up
// movement between frames, and Poll matches both against the bindings, fills the InputFrame and
// clears what belongs to one frame. Pulses are kept apart from held state so that a mouse button
// pressed and released between two polls still counts. CollectPointers may run before Poll, which
// then uses that list instead of collecting again.
const char* kMouseNames[] = {"mouse1", "mouse2", "mouse3"};
// Matched to kMouseNames by index, so both arrays must keep the same order: mouse2 is the right
// button, mouse3 the middle one.
const int kMouseButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};

// Holds references only, so label and error must outlive it. Fail returns false so that a caller
// can report and leave in one statement.
struct Reader {
    const std::string& label;
    std::string& error;
    bool Fail(const std::string& kind, const std::string& name, const std::string& what) {
        error = "'" + label + "': " + kind + " '" + ShortText(name) + "': " + what;
        return false;
    }
};

// Accepts one string or an array of strings. After a false return, out may hold the entries read
// before the bad one.
bool Strings(const Json& v, std::vector<std::string>& out) {
    out.clear();
    if (v.is_string()) {
        out.push_back(v.get<std::string>());
        return true;
    }
    if (!v.is_array()) return false;
    for (const Json& s : v) {
        if (!s.is_string()) return false;
        out.push_back(s.get<std::string>());
    }
    return true;
}

bool Key(const std::string& name, SDL_Scancode& out) {
    out = SDL_GetScancodeFromName(name.c_str());
    return out != SDL_SCANCODE_UNKNOWN;
}

// Zero can mean no match because SDL numbers its mouse buttons from 1.
int MouseButton(const std::string& name) {
    for (size_t i = 0; i < std::size(kMouseNames); ++i)
        if (name == kMouseNames[i]) return kMouseButtons[i];
    return 0;
}

}  // namespace

// Clears and fills the members directly: after a false return they hold what was read before the
// error, not the earlier bindings.
bool DeviceBindings::Parse(const Json& config, const std::string& label, std::string& error) {
    Reader r{label, error};
    buttons.clear();
    axes.clear();
    // Reading a missing key through a const Json is undefined, so both keys are checked before the
    // loops index them.
    if (!config.is_object() || !config.contains("buttons") || !config.contains("axes"))
        return r.Fail("configuration", "", "needs \"axes\" and \"buttons\"");
    // Scratch list shared by all the bindings; Strings empties it on each call.
    std::vector<std::string> names;
    for (auto it = config["buttons"].begin(); it != config["buttons"].end(); ++it) {
        const std::string& name = it.key();
        const Json& b = it.value();
        if (!b.is_object()) return r.Fail("button", name, "expected an object of bindings");
        ButtonBinding binding;
        if (const std::string k = UnknownKey(b, {"keys", "pad"}); !k.empty())
            return r.Fail("button", name, "unknown binding \"" + ShortText(k) + "\" (\"keys\" or \"pad\")");
        if (b.contains("keys")) {
            if (!Strings(b["keys"], names)) return r.Fail("button", name, "\"keys\" is a list of key names");
            for (const std::string& k : names) {
                SDL_Scancode code;
                // Mouse names are tried before SDL key names. Axis keys further down take key
                // names only.
                if (int m = MouseButton(k)) binding.mouseButtons.push_back(m);
                else if (Key(k, code)) binding.keys.push_back(code);
                else return r.Fail("button", name, "unknown key '" + k + "' (SDL key names such as \"W\", \"Left Ctrl\", or mouse1..mouse3)");
            }
        }
        if (b.contains("pad")) {
            if (!Strings(b["pad"], names)) return r.Fail("button", name, "\"pad\" is a list of controller button names");
            for (const std::string& p : names) {
                // One list serves both kinds: "a" is found as a button, while "righttrigger" is
                // found only as an axis and goes to padAxes.
                const SDL_GameControllerButton pb = SDL_GameControllerGetButtonFromString(p.c_str());
                const SDL_GameControllerAxis pa = SDL_GameControllerGetAxisFromString(p.c_str());
                if (pb != SDL_CONTROLLER_BUTTON_INVALID) binding.padButtons.push_back(pb);
                else if (pa != SDL_CONTROLLER_AXIS_INVALID) binding.padAxes.push_back(pa);
                else return r.Fail("button", name, "unknown pad button '" + p + "' (such as \"a\", \"leftshoulder\", \"righttrigger\")");
            }
        }
        buttons[name] = std::move(binding);
    }
    for (auto it = config["axes"].begin(); it != config["axes"].end(); ++it) {
        const std::string& name = it.key();
        const Json& a = it.value();
        if (!a.is_object()) return r.Fail("axis", name, "expected an object");
        // The smoothing settings are the input module's; the rest are bindings.
        if (const std::string k = UnknownKey(a, {"sensitivity", "gravity", "dead", "snap", "smoothed", "keys", "pad",
                                                 "mouse", "gyro", "scale", "invert"});
            !k.empty())
            return r.Fail("axis", name, "unknown setting \"" + ShortText(k) + "\"");
        AxisBinding binding;
        for (auto f = a.begin(); f != a.end(); ++f) {
            const std::string& key = f.key();
            const Json& v = f.value();
            if (key == "keys") {
                if (!v.is_object()) return r.Fail("axis", name, "\"keys\" is { \"positive\": [...], \"negative\": [...] }");
                if (const std::string k = UnknownKey(v, {"positive", "negative"}); !k.empty())
                    return r.Fail("axis", name, "\"keys\" has \"positive\" and \"negative\", not \"" + ShortText(k) + "\"");
                for (auto side = v.begin(); side != v.end(); ++side) {
                    if (!Strings(side.value(), names)) return r.Fail("axis", name, "\"keys\" lists key names");
                    // UnknownKey has already limited the sides to two, so anything but "positive"
                    // is "negative".
                    auto& list = side.key() == "positive" ? binding.positive : binding.negative;
                    for (const std::string& k : names) {
                        SDL_Scancode code;
                        if (!Key(k, code)) return r.Fail("axis", name, "unknown key '" + k + "'");
                        list.push_back(code);
                    }
                }
            } else if (key == "pad") {
                if (!v.is_string()) return r.Fail("axis", name, "\"pad\" names one controller axis or button");
                const std::string p = v.get<std::string>();
                // The two D-pad names are not SDL axes; AxisValue builds each from a pair of
                // buttons. Other names are looked up as an axis first, then as a button.
                if (p == "dpadx") binding.pad = AxisBinding::Pad::DpadX;
                else if (p == "dpady") binding.pad = AxisBinding::Pad::DpadY;
                else if ((binding.padAxis = SDL_GameControllerGetAxisFromString(p.c_str())) != SDL_CONTROLLER_AXIS_INVALID)
                    binding.pad = AxisBinding::Pad::Axis;
                else if ((binding.padButton = SDL_GameControllerGetButtonFromString(p.c_str())) != SDL_CONTROLLER_BUTTON_INVALID)
                    binding.pad = AxisBinding::Pad::Button;
                else return r.Fail("axis", name, "unknown pad axis '" + p + "' (such as \"leftx\", \"righttrigger\", \"dpadx\")");
            } else if (key == "mouse") {
                const std::string m = v.is_string() ? v.get<std::string>() : "";
                if (m == "x") binding.mouse = AxisBinding::Mouse::X;
                else if (m == "y") binding.mouse = AxisBinding::Mouse::Y;
                else if (m == "wheel") binding.mouse = AxisBinding::Mouse::Wheel;
                else return r.Fail("axis", name, "\"mouse\" is \"x\", \"y\" or \"wheel\"");
            } else if (key == "gyro") {
                const std::string g = v.is_string() ? v.get<std::string>() : "";
                if (g == "yaw") binding.gyro = AxisBinding::Gyro::Yaw;
                else if (g == "pitch") binding.gyro = AxisBinding::Gyro::Pitch;
                else return r.Fail("axis", name, "\"gyro\" is \"yaw\" or \"pitch\"");
            } else if (key == "scale") {
                // Applies to mouse and gyro movement only; AxisValue leaves keys and pad values
                // unscaled.
                if (!JsonToFloat(v, binding.scale)) return r.Fail("axis", name, "\"scale\" must be a number, got " + ShortValue(v));
            } else if (key == "invert") {
                if (!v.is_boolean()) return r.Fail("axis", name, "\"invert\" must be true or false");
                binding.invert = v.get<bool>();
            }
        }
        axes[name] = std::move(binding);
    }
    return true;
}

namespace {

// A phone's gyroscope turns with the phone: around its own x (pitch) and y (yaw) axes in
// portrait. Turned into the screen's frame as it is held, with turning right and tilting the
// top back (looking up) positive.
Vector2 ScreenTurn(const float* v, SDL_DisplayOrientation o) {
    float pitch = v[0], yaw = v[1];
    // Example: rates (0.2, 0.5) in landscape give pitch -0.5 and yaw 0.2, returned as (-0.2,
    // -0.5), with yaw in x and pitch in y.
    switch (o) {
        case SDL_ORIENTATION_LANDSCAPE: pitch = -v[1], yaw = v[0]; break;          // right side up
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED: pitch = v[1], yaw = -v[0]; break;  // left side up
        case SDL_ORIENTATION_PORTRAIT_FLIPPED: pitch = -v[0], yaw = -v[1]; break;
        default: break;
    }
    // A positive turn about the up axis is to the left.
    return {-yaw, pitch};
}

}  // namespace

DeviceInput::~DeviceInput() { CloseDevices(); }

void DeviceInput::CloseDevices() {
    // Closes the phone's sensors and switches off the gyros of the connected pads.
    SetGyroEnabled(false);
    if (haptic_) SDL_HapticClose(haptic_);
    haptic_ = nullptr;
    // Lets a later Rumble look for the motor again.
    hapticTried_ = false;
}

void DeviceInput::CloseGyros() {
    for (SDL_Sensor* s : openSensors_) {
        // The id has to be read while the sensor is still open.
        gyros_.erase(SDL_SensorGetInstanceID(s));
        SDL_SensorClose(s);
    }
    openSensors_.clear();
}

void DeviceInput::SetGyroEnabled(bool on) {
    // Without this, enabling twice would open each sensor a second time.
    if (on == gyroOn_) return;
    gyroOn_ = on;
    // Forgets the last rate, so turning the gyro back on does not start with an old movement.
    gyroRate_ = {0, 0};
    if (!on) CloseGyros();
    if (on && SDL_WasInit(SDL_INIT_SENSOR)) {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
            if (SDL_Sensor* s = SDL_SensorOpen(i)) {
                openSensors_.push_back(s);
                // HandleEvent uses these ids to tell gyro updates from those of other sensors.
                gyros_.insert(SDL_SensorGetInstanceID(s));
            }
        }
    }
    // Covers the pads connected now; one plugged in later is switched on when its added event
    // arrives.
    for (auto& [id, pad] : pads_)
        if (pad.controller && SDL_GameControllerHasSensor(pad.controller, SDL_SENSOR_GYRO))
            SDL_GameControllerSetSensorEnabled(pad.controller, SDL_SENSOR_GYRO, on ? SDL_TRUE : SDL_FALSE);
}

// Strength is clamped to 0..1 and seconds become whole milliseconds: 0.25 gives 250, while
// anything under 0.001 is cut to 0 and does nothing.
void DeviceInput::Rumble(float strength, float seconds) {
    const float k = std::clamp(strength, 0.0f, 1.0f);
    const Uint32 ms = Uint32(std::max(0.0f, seconds) * 1000.0f);
    if (k <= 0 || ms == 0) return;
    // The low-frequency motor gets the full strength and the high-frequency one three quarters of
    // it, as 0xc000 is 75% of the range.
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerRumble(pad.controller, Uint16(k * 0xffff), Uint16(k * 0xc000), ms);
    // The phone's own motor, opened on the first vibration.
    if (!hapticTried_ && SDL_WasInit(SDL_INIT_HAPTIC)) {
        // Set before the attempt, so a device without a motor is asked once rather than on each
        // vibration.
        hapticTried_ = true;
        // The motor is kept only if it opens and its rumble effect initialises; otherwise haptic_
        // ends up null and the call below is skipped.
        if (SDL_NumHaptics() > 0 && (haptic_ = SDL_HapticOpen(0)) && SDL_HapticRumbleInit(haptic_) != 0) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
    }
    if (haptic_) SDL_HapticRumblePlay(haptic_, k, ms);
}

// Mouse positions are multiplied by the scale, finger positions by the drawable size, which is
// held to at least 1 so they stay finite and not negative.
void DeviceInput::SetScreen(float scaleX, float scaleY, int drawableWidth, int drawableHeight) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    drawableWidth_ = std::max(1, drawableWidth);
    drawableHeight_ = std::max(1, drawableHeight);
}

// Creates an entry on first use, possibly before a controller is attached, so pad.controller must
// be tested before use.
DeviceInput::Pad& DeviceInput::PadFor(SDL_JoystickID id) { return pads_[id]; }

void DeviceInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            // Key repeats are skipped, so holding a key gives one pulse rather than a stream of
            // them.
            if (!e.key.repeat) {
                keys_.insert(e.key.keysym.scancode);
                keyPulses_.insert(e.key.keysym.scancode);
            }
            break;
        // The pulse stays until Poll, even though the key is no longer held.
        case SDL_KEYUP: keys_.erase(e.key.keysym.scancode); break;
        case SDL_TEXTINPUT: text_ += e.text.text; break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events. Fingers are handled on their own, so
            // counting these would produce a second pointer.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Movement adds up in SDL's units over all events of the frame; only the position is
            // scaled to pixels.
            mouseDx_ += float(e.motion.xrel);
            mouseDy_ += float(e.motion.yrel);
            mousePosition_ = {float(e.motion.x) * scaleX_, float(e.motion.y) * scaleY_};
            mouseSeen_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The range keeps the shift below valid: buttons 1 to 31 use bits 0 to 30.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button < 1 || e.button.button > 31) break;
            const int bit = 1 << (e.button.button - 1);
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                mouseButtons_ |= bit;
                mousePulses_ |= bit;
            } else {
                // mousePulses_ keeps its bit, so a click that ends before the next Poll is still
                // seen.
                mouseButtons_ &= ~bit;
            }
            mousePosition_ = {float(e.button.x) * scaleX_, float(e.button.y) * scaleY_};
            mouseSeen_ = true;
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports the opposite sign, which this undoes.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // preciseY carries fractions of a step; when it is zero the whole-step count is used.
            wheel_ += (e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y)) * flip;
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // In the added event "which" is a device index. Pads are stored by the instance id
            // read below, which is what later events carry.
            SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
            if (!gc) break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
            Pad& pad = PadFor(id);
            if (pad.controller && pad.controller != gc) SDL_GameControllerClose(gc);
            else pad.controller = gc;
            if (gyroOn_ && SDL_GameControllerHasSensor(gc, SDL_SENSOR_GYRO))
                SDL_GameControllerSetSensorEnabled(gc, SDL_SENSOR_GYRO, SDL_TRUE);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // Here "which" is already the instance id, unlike in the added event.
            auto it = pads_.find(e.cdevice.which);
            if (it == pads_.end()) break;
            if (it->second.controller) SDL_GameControllerClose(it->second.controller);
            pads_.erase(it);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Guards the fixed-size array against button numbers outside it.
            if (e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
                PadFor(e.cbutton.which).buttons[e.cbutton.button] = e.type == SDL_CONTROLLERBUTTONDOWN;
            break;
        case SDL_CONTROLLERAXISMOTION:
            // SDL's range is -32768 to 32767, so the lowest value would come out just below -1
            // without the limit.
            if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
                PadFor(e.caxis.which).axes[e.caxis.axis] = std::max(-1.0f, float(e.caxis.value) / 32767.0f);
            break;
        case SDL_SENSORUPDATE:
            // Each update replaces the rate; Poll turns the newest one into an angle.
            if (gyroOn_ && gyros_.count(e.sensor.which)) gyroRate_ = ScreenTurn(e.sensor.data, orientation_);
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            // A pad is held in front of the player, never turned on its side.
            if (gyroOn_ && e.csensor.sensor == SDL_SENSOR_GYRO)
                gyroRate_ = ScreenTurn(e.csensor.data, SDL_ORIENTATION_PORTRAIT);
            break;
        case SDL_FINGERDOWN: {
            sawFinger_ = true;
            // Finds the lowest free id, starting at 1 because the mouse is pointer 0. With ids 1
            // and 3 taken, 1 is in use, 2 is free, and the break leaves before the increment.
            int id = 1;
            for (bool used = true; used; ++id) {
                used = false;
                for (const auto& [k, f] : fingers_) used = used || f.id == id;
                if (!used) break;
            }
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // drawable size. The finger starts as neither reported nor lifted.
            fingers_[e.tfinger.fingerId] = {id, {e.tfinger.x * drawableWidth_, e.tfinger.y * drawableHeight_}, false, false};
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            // Movement of a finger with no entry is ignored rather than creating one without an
            // id.
            if (it == fingers_.end()) break;
            it->second.position = {e.tfinger.x * drawableWidth_, e.tfinger.y * drawableHeight_};
            // Only marks the finger; CollectPointers removes it once the release has been
            // reported.
            if (e.type == SDL_FINGERUP) it->second.lifted = true;
            break;
        }
        default: break;
    }
}

// Pulses are dropped too, so a pending tap does not show up after the release. Pads stay
// connected, and a stick still held reads 0 until its next event. Fingers, movement and text are
// left alone.
void DeviceInput::ReleaseAll() {
    keys_.clear();
    keyPulses_.clear();
    mouseButtons_ = mousePulses_ = 0;
    for (auto& [id, pad] : pads_) {
        std::fill(std::begin(pad.buttons), std::end(pad.buttons), false);
        std::fill(std::begin(pad.axes), std::end(pad.axes), 0.0f);
    }
}

// Buttons count from 1: SDL's right button, 3, tests bit 2. The pulses make a click shorter than a
// frame count as held for it.
bool DeviceInput::mouseHeld(int button) const {
    const int bit = 1 << (button - 1);
    return ((mouseButtons_ | mousePulses_) & bit) != 0;
}

std::string DeviceInput::TakeText() {
    std::string t;
    // Swapping with an empty string hands the text over and empties the buffer, so each piece is
    // returned once.
    t.swap(text_);
    return t;
}

// The pad pushed furthest wins, with its sign: 0.3 on one and -0.8 on another give -0.8. Without
// pads the result is 0.
float DeviceInput::PadAxis(SDL_GameControllerAxis a) const {
    float best = 0;
    for (const auto& [id, pad] : pads_)
        if (std::fabs(pad.axes[a]) > std::fabs(best)) best = pad.axes[a];
    return best;
}

bool DeviceInput::PadButton(SDL_GameControllerButton b) const {
    for (const auto& [id, pad] : pads_)
        if (pad.buttons[b]) return true;
    return false;
}

// Combines the sources by taking the strongest, not by adding them up. It reads gyroTurn_, so Poll
// has to set that first.
float DeviceInput::AxisValue(const AxisBinding& b) const {
    float keys = 0;
    for (SDL_Scancode k : b.positive)
        if (keyHeld(k)) keys += 1;
    for (SDL_Scancode k : b.negative)
        if (keyHeld(k)) keys -= 1;
    // Opposite keys cancel out, and two keys for the same direction still give 1.
    keys = Clamp(keys, -1.0f, 1.0f);
    float analog = 0;
    switch (b.pad) {
        case AxisBinding::Pad::Axis: analog = PadAxis(b.padAxis); break;
        case AxisBinding::Pad::DpadX:
            // Left and right together give 0.
            analog = float(PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) - float(PadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
            break;
        case AxisBinding::Pad::DpadY:
            analog = float(PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP)) - float(PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
            break;
        case AxisBinding::Pad::Button: analog = PadButton(b.padButton) ? 1.0f : 0.0f; break;
        case AxisBinding::Pad::None: break;
    }
    float motion = 0;
    switch (b.gyro) {
        case AxisBinding::Gyro::Yaw: motion = gyroTurn_.x * b.scale; break;
        case AxisBinding::Gyro::Pitch: motion = gyroTurn_.y * b.scale; break;
        case AxisBinding::Gyro::None: break;
    }
    float mouse = 0;
    switch (b.mouse) {
        case AxisBinding::Mouse::X: mouse = mouseDx_ * b.scale; break;
        case AxisBinding::Mouse::Y: mouse = -mouseDy_ * b.scale; break;  // SDL's y grows downwards
        case AxisBinding::Mouse::Wheel: mouse = wheel_ * b.scale; break;
        case AxisBinding::Mouse::None: break;
    }
    if (std::fabs(motion) > std::fabs(mouse)) mouse = motion;
    // Inversion applies to mouse, gyro and pad but not to keys. On a tie between mouse and pad the
    // pad value is used.
    const float device = (b.invert ? -1.0f : 1.0f) * (std::fabs(mouse) > std::fabs(analog) ? mouse : analog);
    // Keys win ties: a key at 1 beats a stick at -0.6, while a mouse movement of 5 beats the key.
    return std::fabs(keys) >= std::fabs(device) ? keys : device;
}

void DeviceInput::CollectPointers() {
    pointers_.clear();
    // A captured mouse is not a pointer, and neither is one that has not yet sent an event.
    if (mouseSeen_ && !mouseCaptured_)
        pointers_.push_back({0, mousePosition_, ((mouseButtons_ | mousePulses_) & 1) != 0});
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        // A finger that lifted is reported up once; one that came and went within a
        // frame is reported down first, so a quick tap still counts.
        if (f.lifted && f.down) {
            pointers_.push_back({f.id, f.position, false});
            it = fingers_.erase(it);
            continue;
        }
        // A tap within one frame is reported down here on the first pass; on the next, down is
        // set, so the branch above reports it up and erases it.
        f.down = true;
        pointers_.push_back({f.id, f.position, true});
        ++it;
    }
    collected_ = true;
}

void DeviceInput::Poll(InputFrame& frame, const TimeState& time) {
    // An earlier CollectPointers in the same frame is reused: a second pass would erase a lifted
    // finger's release before it was delivered.
    if (!collected_) CollectPointers();
    collected_ = false;
    // The turn since the last frame: the newest rate held over the frame.
    constexpr float kDegrees = 57.29578f;
    // The rate is in radians per second: 1 held for 0.02 s is about 1.15 degrees. Unscaled time
    // keeps the gyro independent of the game's time scale.
    gyroTurn_ = gyroOn_ ? gyroRate_ * (time.unscaledDeltaTime * kDegrees) : Vector2(0, 0);
    for (const auto& [name, b] : bindings_.buttons) {
        bool held = false;
        for (SDL_Scancode k : b.keys) held = held || keyHeld(k);
        for (int m : b.mouseButtons) held = held || mouseHeld(m);
        for (SDL_GameControllerButton p : b.padButtons) held = held || PadButton(p);
        // A trigger counts as a button once past half its travel; negative values do not count.
        for (SDL_GameControllerAxis a : b.padAxes) held = held || PadAxis(a) > 0.5f;
        if (held) frame.Hold(name);
    }
    for (const auto& [name, b] : bindings_.axes) {
        const float v = AxisValue(b);
        // Axes at rest are left out of the frame.
        if (v != 0) frame.Axis(name, v);
    }
    for (const PointerSample& p : pointers_) frame.pointers.push_back(p);
    // Cleared only after all bindings have been read, since several may use the same input. Held
    // keys and buttons stay until their release events.
    keyPulses_.clear();
    mousePulses_ = 0;
    mouseDx_ = mouseDy_ = 0;
    // Keeps this frame's wheel movement readable after the running sum is reset.
    wheelShown_ = wheel_;
    wheel_ = 0;
}

}  // namespace quill
