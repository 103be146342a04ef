// Bound calls and the behaviour of buttons, sliders and toggles.
#include "engine/ui/ui_controls.h"

#include <climits>

#include "engine/assets/content_file.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace quill {

// --- bound calls ---------------------------------------------------------------------

namespace {
// Compares the exact type name, so a base type's name does not match, and returns the first match
// or null. Load uses it to check a target, and Invoke uses it again at each call.
Component* FindComponent(const GameObject& target, const std::string& type) {
    for (const auto& c : target.components())
        if (c->type().name == type) return c.get();
    return nullptr;
}

std::string OperationList(const ComponentType& type) {
    std::string all;
    for (const OperationInfo& op : type.operations) all += (all.empty() ? "" : ", ") + op.name;
    return all.empty() ? "none" : all;
}
}  // namespace

void UICall::Invoke(const std::any* value) const {
    GameObject* t = target.get();
    Component* c = t ? FindComponent(*t, component) : nullptr;
    if (!c) {
        Log::Once(LogLevel::Error, "UI call " + component + "." + operation + ": its target is gone");
        return;
    }
    // An argument written in the scene wins over the value passed in: a slider's call with
    // argument 3 sends 3 wherever the slider stands. Buttons pass no value, so without an argument
    // the operation gets null.
    c->CallOperation(operation, argument.has_value() ? &argument : value);
}

bool FieldCodec<UICall>::Load(UICall& out, const Json& v, LoadContext& ctx) {
    if (!v.is_object()) return ctx.Fail("expected { \"target\", \"component\", \"operation\" }, got " + ShortValue(v));
    // Clears what the object held before, so an argument from an earlier load cannot survive when
    // the new call has none.
    out = UICall();
    if (const std::string k = UnknownKey(v, {"target", "component", "operation", "argument"}); !k.empty())
        return ctx.Fail("unknown key '" + ShortText(k) + "' in a call (target, component, operation, argument)");
    for (const char* key : {"target", "component", "operation"})
        if (!v.contains(key) || !v[key].is_string()) return ctx.Fail(std::string("a call needs \"") + key + "\" (a string)");
    out.component = v["component"].get<std::string>();
    out.operation = v["operation"].get<std::string>();
    const ComponentType* type = ComponentRegistry::Get().Find(out.component);
    if (!type) return ctx.Fail("unknown component type '" + out.component + "'");
    const OperationInfo* op = type->Operation(out.operation);
    if (!op)
        return ctx.Fail("'" + out.component + "' has no operation '" + out.operation + "' (it has: " + OperationList(*type) + ")");
    if (v.contains("argument")) {
        const Json& a = v["argument"];
        // The JSON type picks the stored type: true is a bool, 3 an int and 2.5 a float. Integers
        // are tried before floats, or 3 would be held as a float. Save tests for these same four
        // types, so a new one must be added in both places.
        if (a.is_boolean()) out.argument = a.get<bool>();
        else if (long long n; a.is_number_integer() && JsonToInt(a, INT_MIN, INT_MAX, n)) out.argument = int(n);
        else if (float f; JsonToFloat(a, f)) out.argument = f;
        else if (a.is_string()) out.argument = a.get<std::string>();
        else return ctx.Fail("a call's argument is a number, a string or true/false, got " + ShortValue(a));
        if (!op->takesArgument) return ctx.Fail("'" + out.component + "." + out.operation + "' takes no argument");
    }
    // The lambda runs once the target is resolved and checks that it has the component. It writes
    // through this pointer, so the call must keep its address until then; the component name is
    // captured by copy.
    UICall* slot = &out;
    const std::string component = out.component;
    DeferRef(ctx, v["target"], [slot, component](GameObject* target, std::string& why) {
        if (!FindComponent(*target, component)) {
            why = "has no " + component + " component";
            return false;
        }
        slot->target = target;
        return true;
    });
    return ctx.ok();
}

Json FieldCodec<UICall>::Save(const UICall& c) {
    Json j = {{"target", c.target ? Json(RefSavePath(c.target.get())) : Json(nullptr)},
              {"component", c.component},
              {"operation", c.operation}};
    // The pointer form of any_cast gives null on another type instead of throwing, so an empty
    // argument falls through all four tests and no key is written.
    if (const bool* b = std::any_cast<bool>(&c.argument)) j["argument"] = *b;
    else if (const int* i = std::any_cast<int>(&c.argument)) j["argument"] = *i;
    else if (const float* f = std::any_cast<float>(&c.argument)) j["argument"] = *f;
    else if (const std::string* s = std::any_cast<std::string>(&c.argument)) j["argument"] = *s;
    return j;
}

// The plain copy leaves the target pointing where the source's does, so the remap has to come
// after it.
void FieldCodec<UICall>::Clone(UICall& d, const UICall& s, const CloneContext& ctx) {
    d = s;
    d.target = ctx.Remap(s.target.get());
}

// --- controls ------------------------------------------------------------------------

Color UISelectable::tint() const {
    // The order sets which state wins: disabled, then pressed, then highlighted.
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    if (highlighted_) return highlightedColor;
    return normalColor;
}

// Without this a control disabled while held would still look pressed when enabled again.
void UISelectable::OnDisable() {
    pressed_ = false;
    highlighted_ = false;
}

void UIButton::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // A call may switch scenes or deactivate this button; the lists are copied first.
    const std::vector<UICall> calls = onClick;
    // From here on the loops use only these local copies, with the scene's calls run before the
    // listeners.
    const auto listeners = listeners_;
    for (const UICall& c : calls) c.Invoke();
    for (const auto& l : listeners) l();
}

// Clamps before rounding: on a 0..10 slider with whole numbers, 12.4 gives 10 and 3.6 gives 4. The
// new value is stored before the calls run, so they can read it, and an unchanged value returns
// early, which also ends the loop if a call sets the same value again.
void UISlider::SetValue(float v) {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Clamp(v, lo, hi);
    if (wholeNumbers) v = float(RoundToInt(v));
    if (v == value) return;
    value = v;
    const std::any arg = v;
    const std::vector<UICall> calls = onValueChanged;
    for (const UICall& c : calls) c.Invoke(&arg);
}

// Maps the pointer's place along the bar to the range: at x 150 on a bar from 100 to 300 the
// fraction is 0.25, or 2.5 on a 0..10 slider. Past the ends it stays at the limit. An empty bar
// returns first, as it would divide by zero.
void UISlider::PointerDrag(const Vector2& p, const ScreenRect& r) {
    if (r.width <= 0) return;
    SetValue(minValue + (maxValue - minValue) * Clamp01((p.x - r.x) / r.width));
}

// Clicks arrive here through Toggle. The state is stored before the calls run, and setting the
// same state runs none.
void UIToggle::SetIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    const std::any arg = on;
    const std::vector<UICall> calls = onValueChanged;
    for (const UICall& c : calls) c.Invoke(&arg);
}


}  // namespace quill
