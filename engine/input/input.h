// Named controls: the game reads axes and buttons only by name. content/input.json
// declares every name with its smoothing and its device bindings; sources (scripted
// timelines, keyboard and mouse, game pads, touch) feed the names each frame.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/world.h"

namespace quill {

// A mouse or a finger on the screen: pixels from the top-left corner.
struct PointerSample {
    int id = 0;          // 0 the mouse, 1.. fingers
    Vector2 position{0, 0};
    bool down = false;   // button or finger down
};

// What the sources report for one frame, by control name.
struct InputFrame {
    std::map<std::string, bool> buttons;   // held
    std::map<std::string, float> axes;     // raw values; the largest magnitude wins
    std::vector<PointerSample> pointers;
    void Hold(const std::string& name) { buttons[name] = true; }
    void Axis(const std::string& name, float v);
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Adds what this source holds in the current frame.
    virtual void Poll(InputFrame& frame, const TimeState& time) = 0;
};

struct AxisSettings {
    float sensitivity = 3;   // units per second towards the raw value, > 0
    float gravity = 3;       // units per second back to 0 when released, > 0
    float dead = 0.001f;     // raw values below this read as 0, >= 0
    bool snap = true;        // jump to 0 when the raw value changes sign
    bool smoothed = true;    // false: GetAxis gives the raw value (mouse deltas, sticks)
};

// The timeline of a recorded or authored input script (--input FILE, tests).
// { "steps": [ { "frame": 10, "hold": ["Jump"], "release": ["Fire"], "press": ["Use"],
//                "axes": { "Vertical": 1 } }, { "time": 2.5, ... } ] }
// "frame" counts frames from 1; "time" is seconds of unscaled time. "press" holds a
// button for one frame. Axes keep their value until a later step changes them, and so does
// "mouse": [x, y, down], the mouse in pixels from the top left with its button.
class ScriptedInput : public InputSource {
public:
    struct Step {
        int64_t frame = -1;
        double time = -1;
        std::vector<std::string> hold, release, press;
        std::map<std::string, float> axes;
        std::optional<PointerSample> mouse;
    };

    static bool Parse(const Json& doc, const std::string& label, std::vector<Step>& steps, std::string& error);
    void SetSteps(std::vector<Step> steps) { steps_ = std::move(steps); next_ = 0; }

    // Direct control for tests.
    void Hold(const std::string& name) { held_[name] = true; }
    void Release(const std::string& name) { held_.erase(name); }
    void Press(const std::string& name) { pressed_.push_back(name); }
    void SetAxis(const std::string& name, float v) { axes_[name] = v; }
    void SetPointer(const PointerSample& p);
    void ClearPointers() { pointers_.clear(); }
    void Clear() { held_.clear(); axes_.clear(); pressed_.clear(); pointers_.clear(); }

    void Poll(InputFrame& frame, const TimeState& time) override;

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::map<std::string, bool> held_;
    std::map<std::string, float> axes_;
    std::vector<std::string> pressed_;
    std::vector<PointerSample> pointers_;
};

// A control name looked up once (Input::AxisOf, Input::ButtonOf): reading through it is an
// index instead of a search by name. Valid for the life of the Input system.
struct InputAxis {
    int id = -1;
};
struct InputButton {
    int id = -1;
};

class Input : public WorldSystem {
public:
    explicit Input(World& world);

    // The current world's controls.
    static float GetAxis(const std::string& name);
    static float GetAxisRaw(const std::string& name);
    static bool GetButton(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButtonUp(const std::string& name);
    static Input& Of(World& world) { return world.GetSystem<Input>(); }

    // Reads the names and bindings (content/input.json); false with error when broken.
    bool LoadConfig(const std::string& path, std::string& error);
    bool LoadConfigJson(const Json& doc, const std::string& label, std::string& error);
    const Json& config() const { return *config_; }
    bool IsAxis(const std::string& name) const { return axisSettings_.count(name) > 0; }
    bool IsButton(const std::string& name) const;
    std::vector<std::string> AxisNames() const;
    std::vector<std::string> ButtonNames() const;

    void AddSource(std::shared_ptr<InputSource> source) { sources_.push_back(std::move(source)); }
    ScriptedInput& script() { return *script_; }

    float axis(const std::string& name) { return axis(AxisOf(name)); }
    float axisRaw(const std::string& name) { return axisRaw(AxisOf(name)); }
    bool button(const std::string& name) { return button(ButtonOf(name)); }
    bool buttonDown(const std::string& name) { return buttonDown(ButtonOf(name)); }
    bool buttonUp(const std::string& name) { return buttonUp(ButtonOf(name)); }

    // Names resolved once, for code that reads the same controls every frame.
    InputAxis AxisOf(const std::string& name);
    InputButton ButtonOf(const std::string& name);
    float axis(InputAxis a) const;
    float axisRaw(InputAxis a) const;
    bool button(InputButton b) const;
    bool buttonDown(InputButton b) const;
    bool buttonUp(InputButton b) const;

    // Pointers (mouse and fingers) of this and the previous frame.
    const std::vector<PointerSample>& pointers() const { return frame_.pointers; }
    const PointerSample* pointer(int id) const;
    // The pointer went down / up in this frame.
    bool pointerPressed(int id) const;
    bool pointerReleased(int id) const;

    // While blocked (an overlay covers the game), every named button reads released and
    // every axis 0 from the next frame on; pointers still reach the UI.
    void SetControlsBlocked(bool blocked) { blocked_ = blocked; }
    bool controlsBlocked() const { return blocked_; }

    void BeforeUpdate() override;
    int Priority() const override { return -1000; }  // input is read first

private:
    // Every name read or configured so far, with its value of this frame.
    struct AxisState {
        std::string name;
        bool configured = false;
        AxisSettings settings;
        float raw = 0;       // as the sources gave it
        float smoothed = 0;  // configured axes only
    };
    struct ButtonState {
        std::string name;
        bool configured = false;
        bool held = false, wasHeld = false;
    };
    void Unknown(const std::string& kind, const std::string& name) const;
    void MarkConfigured();
    World& world_;
    std::shared_ptr<Json> config_;
    std::map<std::string, AxisSettings> axisSettings_;
    std::map<std::string, bool> buttonNames_;
    std::vector<std::shared_ptr<InputSource>> sources_;
    std::shared_ptr<ScriptedInput> script_;
    InputFrame frame_, previous_;
    std::map<std::string, int> axisIds_, buttonIds_;
    std::vector<AxisState> axes_;
    std::vector<ButtonState> buttons_;
    bool configured_ = false;
    bool blocked_ = false;
};

}  // namespace quill
