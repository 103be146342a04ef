// Named axes and buttons: polling the sources, edges and axis smoothing.
#include "engine/input/input.h"

#include <cmath>

#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"

namespace quill {

void InputFrame::Axis(const std::string& name, float v) {
    auto it = axes.find(name);
    if (it == axes.end() || std::fabs(v) > std::fabs(it->second)) axes[name] = v;
}

// --- scripted ------------------------------------------------------------------------

bool ScriptedInput::Parse(const Json& doc, const std::string& label, std::vector<Step>& steps, std::string& error) {
    auto fail = [&](size_t i, const std::string& what) {
        error = "'" + label + "': step " + std::to_string(i) + ": " + what;
        return false;
    };
    if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array()) {
        error = "'" + label + "': an input script is { \"steps\": [ ... ] }";
        return false;
    }
    steps.clear();
    size_t i = 0;
    for (const Json& s : doc["steps"]) {
        Step step;
        if (!s.is_object()) return fail(i, "expected an object");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            if (k == "frame") {
                if (!v.is_number_integer() || v.get<int64_t>() < 1) return fail(i, "\"frame\" is a whole number from 1");
                step.frame = v.get<int64_t>();
            } else if (k == "time") {
                if (!v.is_number() || v.get<double>() < 0) return fail(i, "\"time\" is seconds >= 0");
                step.time = v.get<double>();
            } else if (k == "hold" || k == "release" || k == "press") {
                if (!v.is_array()) return fail(i, "\"" + k + "\" is a list of button names");
                auto& list = k == "hold" ? step.hold : k == "release" ? step.release : step.press;
                for (const Json& n : v) {
                    if (!n.is_string()) return fail(i, "\"" + k + "\" is a list of button names");
                    list.push_back(n.get<std::string>());
                }
            } else if (k == "axes") {
                if (!v.is_object()) return fail(i, "\"axes\" maps axis names to values");
                for (auto a = v.begin(); a != v.end(); ++a) {
                    if (!a.value().is_number()) return fail(i, "axis '" + a.key() + "' needs a number");
                    step.axes[a.key()] = a.value().get<float>();
                }
            } else if (k == "mouse") {
                if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_boolean())
                    return fail(i, "\"mouse\" is [x, y, down]: pixels from the top left and whether the button is down");
                step.mouse = PointerSample{0, Vector2(v[0].get<float>(), v[1].get<float>()), v[2].get<bool>()};
            } else {
                return fail(i, "unknown key '" + k + "'");
            }
        }
        if ((step.frame < 0) == (step.time < 0)) return fail(i, "give exactly one of \"frame\" and \"time\"");
        steps.push_back(std::move(step));
        ++i;
    }
    return true;
}

void ScriptedInput::Poll(InputFrame& frame, const TimeState& time) {
    // Steps are applied in file order once their frame or time has come.
    while (next_ < steps_.size()) {
        const Step& s = steps_[next_];
        const bool due = s.frame >= 0 ? time.frameCount >= s.frame : time.unscaledTime + 1e-9 >= s.time;
        if (!due) break;
        for (const auto& n : s.hold) held_[n] = true;
        for (const auto& n : s.release) held_.erase(n);
        for (const auto& n : s.press) pressed_.push_back(n);
        for (const auto& [n, v] : s.axes) axes_[n] = v;
        if (s.mouse) SetPointer(*s.mouse);
        ++next_;
    }
    for (const auto& [n, h] : held_) frame.Hold(n);
    for (const auto& n : pressed_) frame.Hold(n);
    pressed_.clear();
    for (const auto& [n, v] : axes_) frame.Axis(n, v);
    for (const auto& p : pointers_) frame.pointers.push_back(p);
}

void ScriptedInput::SetPointer(const PointerSample& p) {
    for (auto& q : pointers_)
        if (q.id == p.id) {
            q = p;
            return;
        }
    pointers_.push_back(p);
}

// --- Input ---------------------------------------------------------------------------

Input::Input(World& world) : world_(world), script_(std::make_shared<ScriptedInput>()) { sources_.push_back(script_); }

static Input& Current() { return World::current().GetSystem<Input>(); }
float Input::GetAxis(const std::string& name) { return Current().axis(name); }
float Input::GetAxisRaw(const std::string& name) { return Current().axisRaw(name); }
bool Input::GetButton(const std::string& name) { return Current().button(name); }
bool Input::GetButtonDown(const std::string& name) { return Current().buttonDown(name); }
bool Input::GetButtonUp(const std::string& name) { return Current().buttonUp(name); }

bool Input::LoadConfig(const std::string& path, std::string& error) {
    std::string text;
    if (!SceneLoader::ReadFile(path, text)) {
        error = "'" + path + "': cannot read the input configuration";
        return false;
    }
    Json doc;
    if (!SceneLoader::ParseJson(text, path, doc, error)) return false;
    return LoadConfigJson(doc, path, error);
}

bool Input::LoadConfigJson(const Json& doc, const std::string& label, std::string& error) {
    std::map<std::string, AxisSettings> axes;
    std::map<std::string, bool> buttons;
    if (!doc.is_object() || !doc.contains("axes") || !doc.contains("buttons") || !doc["axes"].is_object() ||
        !doc["buttons"].is_object()) {
        error = "'" + label + "': the input configuration is { \"axes\": {...}, \"buttons\": {...} }";
        return false;
    }
    for (auto it = doc["axes"].begin(); it != doc["axes"].end(); ++it) {
        AxisSettings s;
        const Json& a = it.value();
        if (!a.is_object()) {
            error = "'" + label + "': axis '" + it.key() + "' must be an object";
            return false;
        }
        auto num = [&](const char* key, float& out) {
            if (!a.contains(key)) return true;
            if (!a[key].is_number()) {
                error = "'" + label + "': axis '" + it.key() + "', \"" + key + "\" must be a number";
                return false;
            }
            out = a[key].get<float>();
            return true;
        };
        if (!num("sensitivity", s.sensitivity) || !num("gravity", s.gravity) || !num("dead", s.dead)) return false;
        if (a.contains("snap")) s.snap = a["snap"].is_boolean() && a["snap"].get<bool>();
        if (a.contains("smoothed")) s.smoothed = a["smoothed"].is_boolean() && a["smoothed"].get<bool>();
        axes[it.key()] = s;
    }
    for (auto it = doc["buttons"].begin(); it != doc["buttons"].end(); ++it) buttons[it.key()] = true;
    config_ = doc;
    axisSettings_ = std::move(axes);
    buttonNames_ = std::move(buttons);
    configured_ = true;
    return true;
}

bool Input::IsButton(const std::string& name) const { return buttonNames_.count(name) > 0; }

std::vector<std::string> Input::AxisNames() const {
    std::vector<std::string> out;
    for (const auto& [n, s] : axisSettings_) out.push_back(n);
    return out;
}

std::vector<std::string> Input::ButtonNames() const {
    std::vector<std::string> out;
    for (const auto& [n, s] : buttonNames_) out.push_back(n);
    return out;
}

void Input::Unknown(const std::string& kind, const std::string& name) const {
    if (configured_) Log::Once(LogLevel::Error, "Input " + kind + " '" + name + "' is not set up in input.json");
}

void Input::BeforeUpdate() {
    previous_ = std::move(frame_);
    frame_ = {};
    for (const auto& s : sources_) s->Poll(frame_, world_.time);
    if (blocked_) {
        frame_.buttons.clear();
        frame_.axes.clear();
    }
    const float dt = world_.time.unscaledDeltaTime;
    for (auto& [name, settings] : axisSettings_) {
        float raw = 0;
        if (auto it = frame_.axes.find(name); it != frame_.axes.end()) raw = it->second;
        if (std::fabs(raw) < settings.dead) raw = 0;
        float& v = smoothed_[name];
        if (!settings.smoothed) {
            v = raw;
        } else if (raw != 0) {
            if (settings.snap && v * raw < 0) v = 0;
            v = MoveTowards(v, raw, settings.sensitivity * dt);
        } else {
            v = MoveTowards(v, 0, settings.gravity * dt);
        }
    }
}

float Input::axis(const std::string& name) const {
    auto it = smoothed_.find(name);
    if (it != smoothed_.end()) return it->second;
    if (!IsAxis(name)) Unknown("axis", name);
    return 0;
}

float Input::axisRaw(const std::string& name) const {
    if (!IsAxis(name)) Unknown("axis", name);
    auto it = frame_.axes.find(name);
    if (it == frame_.axes.end()) return 0;
    auto s = axisSettings_.find(name);
    if (s != axisSettings_.end() && std::fabs(it->second) < s->second.dead) return 0;
    return it->second;
}

bool Input::button(const std::string& name) const {
    if (!IsButton(name)) Unknown("button", name);
    return frame_.buttons.count(name) > 0;
}

const PointerSample* Input::pointer(int id) const {
    for (const auto& p : frame_.pointers)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {
bool PointerDown(const std::vector<PointerSample>& list, int id) {
    for (const auto& p : list)
        if (p.id == id) return p.down;
    return false;
}
}  // namespace

bool Input::pointerPressed(int id) const { return PointerDown(frame_.pointers, id) && !PointerDown(previous_.pointers, id); }
bool Input::pointerReleased(int id) const { return !PointerDown(frame_.pointers, id) && PointerDown(previous_.pointers, id); }

bool Input::buttonDown(const std::string& name) const { return button(name) && !previous_.buttons.count(name); }
bool Input::buttonUp(const std::string& name) const {
    if (!IsButton(name)) Unknown("button", name);
    return !frame_.buttons.count(name) && previous_.buttons.count(name);
}

}  // namespace quill
