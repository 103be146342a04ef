// Named axes and buttons: polling the sources, edges and axis smoothing.
#include "engine/input/input.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets/content_file.h"
#include "engine/core/log.h"

namespace quill {

void InputFrame::Axis(const std::string& name, float v) {
    auto it = axes.find(name);
    if (it == axes.end() || std::fabs(v) > std::fabs(it->second)) axes[name] = v;
}

// --- scripted ------------------------------------------------------------------------

bool ScriptedInput::Parse(const Json& doc, const std::string& label, std::vector<Step>& steps, std::string& error) {
    // Fills in error and returns false, so a check can report and leave in one statement. Steps
    // are counted from 0.
    auto fail = [&](size_t i, const std::string& what) {
        error = "'" + label + "': step " + std::to_string(i) + ": " + what;
        return false;
    };
    if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array()) {
        error = "'" + label + "': an input script is { \"steps\": [ ... ] }";
        return false;
    }
    // Steps are appended as they parse, so after a failure the list holds those before the bad
    // one. The caller must use it only when the result is true.
    steps.clear();
    size_t i = 0;
    for (const Json& s : doc["steps"]) {
        Step step;
        if (!s.is_object()) return fail(i, "expected an object");
        // Unknown keys are turned away here, which is why the chain of key names below needs no
        // final else.
        if (const std::string k = UnknownKey(s, {"frame", "time", "hold", "release", "press", "axes", "mouse"}); !k.empty())
            return fail(i, "unknown key '" + ShortText(k) + "'");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            if (k == "frame") {
                long long frame;
                if (!JsonToInt(v, 1, std::numeric_limits<int64_t>::max(), frame)) return fail(i, "\"frame\" is a whole number from 1");
                step.frame = frame;
            } else if (k == "time") {
                if (!JsonToDouble(v, step.time) || step.time < 0) return fail(i, "\"time\" is seconds >= 0");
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
                    // The value is written straight into the step's map. A failed conversion
                    // abandons the whole parse, so a half-made entry is never played.
                    if (!JsonToFloat(a.value(), step.axes[a.key()]))
                        return fail(i, "axis '" + ShortText(a.key()) + "' needs a number, got " + ShortValue(a.value()));
                }
            } else if (k == "mouse") {
                Vector2 at;
                // The size is tested before the elements are touched; the order of these
                // conditions matters.
                if (!v.is_array() || v.size() != 3 || !JsonToFloat(v[0], at.x) || !JsonToFloat(v[1], at.y) || !v[2].is_boolean())
                    return fail(i, "\"mouse\" is [x, y, down]: pixels from the top left and whether the button is down");
                // A scripted mouse is pointer 0, so successive "mouse" steps move the same
                // pointer.
                step.mouse = PointerSample{0, at, v[2].get<bool>()};
            }
        }
        // A negative value means "not given", as parsed frames start at 1 and times at 0. The two
        // sides are equal when both keys or neither were given, and either case is refused.
        if ((step.frame < 0) == (step.time < 0)) return fail(i, "give exactly one of \"frame\" and \"time\"");
        steps.push_back(std::move(step));
        ++i;
    }
    return true;
}

// Turns the script's state into one frame of input. Several steps may fall due in one poll, and
// all of them are applied before anything is reported.
void ScriptedInput::Poll(InputFrame& frame, const TimeState& time) {
    // Steps are applied in file order once their frame or time has come.
    while (next_ < steps_.size()) {
        const Step& s = steps_[next_];
        // Comparing with >= catches up on a frame or time that was passed over. The small
        // tolerance absorbs rounding: ten additions of 0.1 give 0.9999999999999999 in double,
        // which must still trigger a step at 1.
        const bool due = s.frame >= 0 ? time.frameCount >= s.frame : time.unscaledTime + 1e-9 >= s.time;
        // A step that is not due holds back those after it, even if their own moment has passed:
        // with frame 10 listed before frame 5, both play at frame 10.
        if (!due) break;
        // Hold comes before release, so a button named in both ends up released. Holds and axis
        // values last across polls until a later step changes them; an axis is let go by setting
        // it to 0.
        for (const auto& n : s.hold) held_[n] = true;
        for (const auto& n : s.release) held_.erase(n);
        for (const auto& n : s.press) pressed_.push_back(n);
        for (const auto& [n, v] : s.axes) axes_[n] = v;
        if (s.mouse) SetPointer(*s.mouse);
        ++next_;
    }
    for (const auto& [n, h] : held_) frame.Hold(n);
    for (const auto& n : pressed_) frame.Hold(n);
    // A press counts for this poll only, so the button goes down in this frame and, unless
    // something else holds it, up in the next.
    pressed_.clear();
    for (const auto& [n, v] : axes_) frame.Axis(n, v);
    for (const auto& p : pointers_) frame.pointers.push_back(p);
}

// Keeps one sample per pointer id: a known id is overwritten in place, a new one is appended.
void ScriptedInput::SetPointer(const PointerSample& p) {
    for (auto& q : pointers_)
        if (q.id == p.id) {
            q = p;
            return;
        }
    pointers_.push_back(p);
}

// --- Input ---------------------------------------------------------------------------

Input::Input(World& world)
    : world_(world), config_(std::make_shared<Json>()), script_(std::make_shared<ScriptedInput>()) { sources_.push_back(script_); }

// GetSystem creates the Input if the world has none, so the static calls below work before any
// configuration is loaded.
static Input& Current() { return World::current().GetSystem<Input>(); }
float Input::GetAxis(const std::string& name) { return Current().axis(name); }
float Input::GetAxisRaw(const std::string& name) { return Current().axisRaw(name); }
bool Input::GetButton(const std::string& name) { return Current().button(name); }
bool Input::GetButtonDown(const std::string& name) { return Current().buttonDown(name); }
bool Input::GetButtonUp(const std::string& name) { return Current().buttonUp(name); }

bool Input::LoadConfig(const std::string& path, std::string& error) {
    Json doc;
    return ReadContentJson(path, doc, error, "input configuration") && LoadConfigJson(doc, path, error);
}

// Everything is parsed into locals and stored only at the end, so a rejected document leaves the
// previous configuration in force. A successful one replaces it rather than merging. The content
// of "touch" is not checked here, only kept with the document.
bool Input::LoadConfigJson(const Json& doc, const std::string& label, std::string& error) {
    std::map<std::string, AxisSettings> axes;
    std::map<std::string, bool> buttons;
    if (!doc.is_object() || !doc.contains("axes") || !doc.contains("buttons") || !doc["axes"].is_object() ||
        !doc["buttons"].is_object()) {
        error = "'" + label + "': the input configuration is { \"axes\": {...}, \"buttons\": {...} }";
        return false;
    }
    if (const std::string k = UnknownKey(doc, {"axes", "buttons", "touch"}); !k.empty()) {
        error = "'" + label + "': unknown key '" + ShortText(k) + "' (\"axes\", \"buttons\" and \"touch\")";
        return false;
    }
    for (auto it = doc["axes"].begin(); it != doc["axes"].end(); ++it) {
        AxisSettings s;
        const Json& a = it.value();
        auto fail = [&](const std::string& what) {
            error = "'" + label + "': axis '" + ShortText(it.key()) + "', " + what;
            return false;
        };
        if (!a.is_object()) return fail("must be an object");
        // An absent key passes and leaves the default in place; only a value that is present can
        // fail.
        auto num = [&](const char* key, float& out) {
            if (!a.contains(key)) return true;
            if (!JsonToFloat(a[key], out) || out < 0)
                return fail("\"" + std::string(key) + "\" must be a number >= 0, got " + ShortValue(a[key]));
            return true;
        };
        auto flag = [&](const char* key, bool& out) {
            if (!a.contains(key)) return true;
            if (!a[key].is_boolean()) return fail("\"" + std::string(key) + "\" must be true or false, got " + ShortValue(a[key]));
            out = a[key].get<bool>();
            return true;
        };
        if (!num("sensitivity", s.sensitivity) || !num("gravity", s.gravity) || !num("dead", s.dead) ||
            !flag("snap", s.snap) || !flag("smoothed", s.smoothed))
            return false;
        axes[it.key()] = s;
    }
    // Only the names matter here. The value under a button is not looked at, so even false
    // declares it.
    for (auto it = doc["buttons"].begin(); it != doc["buttons"].end(); ++it) buttons[it.key()] = true;
    *config_ = doc;
    // Both maps must be replaced before MarkConfigured, which reads them to update the existing
    // states.
    axisSettings_ = std::move(axes);
    buttonNames_ = std::move(buttons);
    configured_ = true;
    MarkConfigured();
    return true;
}

// Needs the configuration loaded first, since button names are checked against it. The steps are
// handed over only after every check, so a failed load leaves the current script alone.
bool Input::LoadScript(const std::string& path, std::string& error) {
    Json doc;
    std::vector<ScriptedInput::Step> steps;
    if (!ReadContentJson(path, doc, error, "input script") || !ScriptedInput::Parse(doc, path, steps, error)) return false;
    // A misspelt name would play as nothing at all: every name must be one input.json declares.
    for (size_t i = 0; i < steps.size(); ++i) {
        auto unknown = [&](const char* kind, const std::string& name) {
            error = "'" + path + "': step " + std::to_string(i) + ": unknown " + kind + " '" + ShortText(name) +
                    "' (not in input.json)";
            return false;
        };
        for (const auto* list : {&steps[i].hold, &steps[i].release, &steps[i].press})
            for (const std::string& n : *list)
                if (!IsButton(n)) return unknown("button", n);
        for (const auto& [n, v] : steps[i].axes)
            if (!IsAxis(n)) return unknown("axis", n);
    }
    script_->SetSteps(std::move(steps));
    return true;
}

// Brings states in line with a new configuration. The first two loops are run for their side
// effect of creating missing states. States are never removed, so ids handed out before a reload
// keep their meaning.
void Input::MarkConfigured() {
    for (const auto& [name, settings] : axisSettings_) AxisOf(name);
    for (const auto& [name, b] : buttonNames_) ButtonOf(name);
    // BeforeUpdate skips axes that are not configured, so a dropped axis must be zeroed here or it
    // would stay at its last smoothed value, say 0.7, for good.
    for (AxisState& a : axes_) {
        auto it = axisSettings_.find(a.name);
        a.configured = it != axisSettings_.end();
        if (a.configured) a.settings = it->second;
        else a.smoothed = 0;
    }
    for (ButtonState& b : buttons_) b.configured = buttonNames_.count(b.name) > 0;
}

// The id is the index the new state is about to take in axes_, so the map entry and the push_back
// must stay paired. Keep ids rather than references, because the vector may reallocate as it
// grows.
InputAxis Input::AxisOf(const std::string& name) {
    auto [it, fresh] = axisIds_.try_emplace(name, int(axes_.size()));
    if (fresh) {
        AxisState a;
        a.name = name;
        if (auto s = axisSettings_.find(name); s != axisSettings_.end()) {
            a.configured = true;
            a.settings = s->second;
        }
        // An axis first asked for in mid-frame picks up what the sources already reported, instead
        // of reading 0 until the next frame.
        if (auto v = frame_.axes.find(name); v != frame_.axes.end()) a.raw = v->second;
        axes_.push_back(std::move(a));
    }
    return {it->second};
}

// Works like AxisOf, but seeds both edge flags from the stored frames. A button already held in
// both frames is therefore not taken for a fresh press when first asked about.
InputButton Input::ButtonOf(const std::string& name) {
    auto [it, fresh] = buttonIds_.try_emplace(name, int(buttons_.size()));
    if (fresh) {
        ButtonState b;
        b.name = name;
        b.configured = buttonNames_.count(name) > 0;
        b.held = frame_.buttons.count(name) > 0;
        b.wasHeld = previous_.buttons.count(name) > 0;
        buttons_.push_back(std::move(b));
    }
    return {it->second};
}

// True only for configured names; a state made by ButtonOf for some other name does not count.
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

// Silent until a configuration has loaded, as before that no name could be set up.
void Input::Unknown(const std::string& kind, const std::string& name) const {
    if (configured_) Log::Once(LogLevel::Error, "Input " + kind + " '" + name + "' is not set up in input.json");
}

// Builds this frame's input in a fixed order: keep the old frame, poll, apply blocking, update
// button edges, then smooth the axes.
void Input::BeforeUpdate() {
    previous_ = std::move(frame_);
    frame_ = {};
    for (const auto& s : sources_) s->Poll(frame_, world_.time);
    // Sources are polled even while blocked, so a script keeps advancing, and pointers still get
    // through. A held button reads as released on the first blocked frame and as pressed again if
    // still held once unblocked.
    if (blocked_) {
        frame_.buttons.clear();
        frame_.axes.clear();
    }
    // Only what the sources hold is looked up by name; every other control reads released.
    for (ButtonState& b : buttons_) {
        // The old state must be saved before it is cleared, or no edge would ever show.
        b.wasHeld = b.held;
        b.held = false;
    }
    for (const auto& [name, held] : frame_.buttons)
        if (auto it = buttonIds_.find(name); it != buttonIds_.end()) buttons_[size_t(it->second)].held = true;
    for (AxisState& a : axes_) a.raw = 0;
    for (const auto& [name, v] : frame_.axes)
        if (auto it = axisIds_.find(name); it != axisIds_.end()) axes_[size_t(it->second)].raw = v;
    // Unscaled time keeps axes responding at the same rate when the game is slowed or paused.
    const float dt = world_.time.unscaledDeltaTime;
    for (AxisState& a : axes_) {
        if (!a.configured) continue;
        const AxisSettings& settings = a.settings;
        // Values inside the dead zone count as no input, and those outside are not rescaled: with
        // dead 0.2, 0.19 becomes 0 and 0.2 stays 0.2.
        const float raw = std::fabs(a.raw) < settings.dead ? 0 : a.raw;
        float& v = a.smoothed;
        if (!settings.smoothed) {
            v = raw;
        } else if (raw != 0) {
            // With v 0.8, raw -1, sensitivity 3 and dt 0.1, snap restarts from 0 and gives -0.3;
            // without it the axis only falls back to 0.5.
            if (settings.snap && v * raw < 0) v = 0;
            v = MoveTowards(v, raw, settings.sensitivity * dt);
        } else {
            // Gravity is the rate of return after release: at 3 with dt 0.1, 0.5 goes to 0.2 and
            // then to 0.
            v = MoveTowards(v, 0, settings.gravity * dt);
        }
    }
}

float Input::axis(InputAxis id) const {
    if (id.id < 0 || size_t(id.id) >= axes_.size()) return 0;
    const AxisState& a = axes_[size_t(id.id)];
    if (!a.configured) Unknown("axis", a.name);
    return a.smoothed;
}

// Skips smoothing but applies the same dead zone as BeforeUpdate. An axis that is not configured
// has no settings to apply, so its value is returned as reported.
float Input::axisRaw(InputAxis id) const {
    if (id.id < 0 || size_t(id.id) >= axes_.size()) return 0;
    const AxisState& a = axes_[size_t(id.id)];
    if (!a.configured) {
        Unknown("axis", a.name);
        return a.raw;
    }
    return std::fabs(a.raw) < a.settings.dead ? 0 : a.raw;
}

bool Input::button(InputButton id) const {
    if (id.id < 0 || size_t(id.id) >= buttons_.size()) return false;
    const ButtonState& b = buttons_[size_t(id.id)];
    if (!b.configured) Unknown("button", b.name);
    return b.held;
}

// button() must come first: it is false for an id out of range, which keeps the index after it
// valid.
bool Input::buttonDown(InputButton id) const { return button(id) && !buttons_[size_t(id.id)].wasHeld; }

// Cannot lean on button(), whose false means either released or out of range, so it checks the id
// itself.
bool Input::buttonUp(InputButton id) const {
    if (id.id < 0 || size_t(id.id) >= buttons_.size()) return false;
    const ButtonState& b = buttons_[size_t(id.id)];
    if (!b.configured) Unknown("button", b.name);
    return !b.held && b.wasHeld;
}

// The result points into the current frame's list, so use it at once and do not keep it past the
// next BeforeUpdate. Null means no source reported that id this frame.
const PointerSample* Input::pointer(int id) const {
    for (const auto& p : frame_.pointers)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {
// An id missing from the list counts as up, so a touch that simply disappears still gives a
// release.
bool PointerDown(const std::vector<PointerSample>& list, int id) {
    for (const auto& p : list)
        if (p.id == id) return p.down;
    return false;
}
}  // namespace

// Edges come from comparing the two stored frames; a pointer whose first sample is already down
// counts as pressed.
bool Input::pointerPressed(int id) const { return PointerDown(frame_.pointers, id) && !PointerDown(previous_.pointers, id); }
bool Input::pointerReleased(int id) const { return !PointerDown(frame_.pointers, id) && PointerDown(previous_.pointers, id); }


}  // namespace quill
