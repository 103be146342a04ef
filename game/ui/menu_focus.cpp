// Pad and key navigation of the menus.
#include "game/ui/menu_focus.h"

#include <cmath>
#include <limits>

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace quill {

// Once per frame, Update refreshes the set of reachable controls, repairs the focus if it was
// lost, and turns held input into at most one step. The step moves a slider or the focus, then
// Submit or Cancel acts on whatever is focused by then. The frame is placed last so that it
// follows the changes made earlier in the same update. Directions are in screen terms, with y
// growing downwards, until PlaceFrame converts to the canvas's bottom-left origin.
void QuillomarBackAction::Describe(Fields<QuillomarBackAction>& f) {
    f("onBack", &QuillomarBackAction::onBack);
    f.operation("Back", &QuillomarBackAction::Back);
}

void QuillomarBackAction::Back() {
    const std::vector<UICall> calls = onBack;  // a call may switch this panel off
    for (const UICall& c : calls) c.Invoke();
}

void QuillomarMenuFocus::Describe(Fields<QuillomarMenuFocus>& f) {
    using T = QuillomarMenuFocus;
    f("focusFrame", &T::focusFrame)("firstFocus", &T::firstFocus)("repeatDelay", &T::repeatDelay).min(0)
     ("repeatRate", &T::repeatRate).above(0);
}

namespace {

// The walk starts at the object itself, so root counts as being under root.
bool Under(const GameObject& o, const GameObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

ScreenRect RectOf(const UISelectable& s) {
    ScreenRect r;
    ResolveRect(s.gameObject(), Screen::width(), Screen::height(), r);
    return r;
}

}  // namespace

// -1, 0 or 1 from the pad's D-pad and stick and the arrow keys, on one axis.
int FocusStepper::Direction(const Input& in, const Controls& c) const {
    // The two axes add up: 0.3 on each gives 0.6 and counts as a press, while opposite pushes
    // cancel out. The positive side is tested first, so holding both keys gives 1.
    const float v = in.axisRaw(c.dpad) + in.axisRaw(c.stick);
    if (v > 0.5f || in.button(c.positive)) return 1;
    if (v < -0.5f || in.button(c.negative)) return -1;
    return 0;
}

FocusStepper::Step FocusStepper::Next(Input& in, float repeatDelay, float repeatRate) {
    if (resolvedFor_ != &in) {
        resolvedFor_ = &in;
        x_ = {in.AxisOf("Gamepad Dpad X"), in.AxisOf("Joystick Move X"), in.ButtonOf("Left"), in.ButtonOf("Right")};
        y_ = {in.AxisOf("Gamepad Dpad Y"), in.AxisOf("Joystick Move Y"), in.ButtonOf("Back"), in.ButtonOf("Forward")};
    }
    const int x = Direction(in, x_);
    // "Forward" is the positive button, so it gives 1 here and -1 after the sign change, which is
    // up the screen.
    const int y = -Direction(in, y_);  // screen y grows down
    const float now = Time::unscaledTime();
    // A change on either axis counts as a new press. Going from a diagonal to a single direction
    // therefore steps at once and restarts the delay.
    const bool fresh = x != heldX_ || y != heldY_;
    heldX_ = x;
    heldY_ = y;
    if (!x && !y) return {};
    if (fresh) {
        nextRepeat_ = now + repeatDelay;
        return {x, y};
    }
    if (now >= nextRepeat_) {
        // Counted from this frame's time, not from the time the repeat was due, so a long frame
        // gives one step and no burst. With 0.4 and 0.15, a press at 10.0 repeats at about 10.4
        // and 10.55.
        nextRepeat_ = now + repeatRate;
        return {x, y};
    }
    return {};
}

int NearestInDirection(const std::vector<Vector2>& points, int from, float dx, float dy) {
    if (from < 0 || from >= int(points.size())) return -1;
    const Vector2 c = points[size_t(from)];
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (int i = 0; i < int(points.size()); ++i) {
        if (i == from) continue;
        const Vector2 d = points[size_t(i)] - c;
        const float along = d.x * dx + d.y * dy;
        if (along <= 1) continue;  // not that way
        // The distance off the line, which the score counts double. Going right, a point at (100,
        // 0) scores 100 and one at (60, 30) scores 60 + 2 * 30 = 120, so the farther one straight
        // ahead wins.
        const float across = std::fabs(d.x * dy - d.y * dx);
        const float score = along + 2 * across;  // prefer what lies straight ahead
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

std::vector<UISelectable*> QuillomarMenuFocus::Reachable() const {
    std::vector<UISelectable*> out;
    const UISystem& ui = UISystem::Of(world());
    const std::vector<UINode> nodes = ui.Layout(Screen::width(), Screen::height());
    for (const UINode& n : nodes) {
        UISelectable* s = n.object->GetComponent<UISelectable>();
        if (!s || !s->isActiveAndEnabled() || !s->interactable || !Under(*n.object, gameObject())) continue;
        // Pick has to return this very control, so one covered by another at its centre is left
        // out.
        if (ui.Pick(nodes, n.rect.center()) == s) out.push_back(s);
    }
    return out;
}

void QuillomarMenuFocus::Move(float dx, float dy) {
    const std::vector<UISelectable*> all = Reachable();
    UISelectable* from = focused_.get();
    if (!from) return;
    std::vector<Vector2> centres;
    int fromIndex = -1;
    for (UISelectable* s : all) {
        if (s == from) fromIndex = int(centres.size());
        centres.push_back(RectOf(*s).center());
    }
    // A focus that is no longer reachable still serves as the starting point. Its centre goes in
    // after the others, at an index that all doesn't have, hence the bound check on the result.
    if (fromIndex < 0) {
        fromIndex = int(centres.size());
        centres.push_back(RectOf(*from).center());
    }
    const int best = NearestInDirection(centres, fromIndex, dx, dy);
    if (best >= 0 && best < int(all.size())) focused_ = all[size_t(best)];
}

void QuillomarMenuFocus::Update() {
    const std::vector<UISelectable*> all = Reachable();
    auto reachable = [&](const UISelectable* s) { return s && std::find(all.begin(), all.end(), s) != all.end(); };
    if (!reachable(focused_.get())) {
        if (reachable(firstFocus.get())) focused_ = firstFocus.get();
        else focused_ = all.empty() ? nullptr : all.front();
    }

    Input& in = Input::Of(world());
    const FocusStepper::Step step = stepper_.Next(in, repeatDelay, repeatRate);
    if (step && focused_) {
        // A sideways step on a slider changes its value by a twentieth of its range, 5 on a 0 to
        // 100 slider, and the focus stays even on a diagonal. Only a purely vertical step leaves
        // the slider.
        if (auto* slider = dynamic_cast<UISlider*>(focused_.get()); slider && step.x != 0) {
            slider->SetValue(slider->value + float(step.x) * (slider->maxValue - slider->minValue) / 20.0f);
        } else {
            // One axis at a time: the vertical one wins a diagonal.
            if (step.y) Move(0, float(step.y));
            else Move(float(step.x), 0);
        }
    }

    // Read again because Move may just have changed it. With no focus, neither Submit nor Cancel
    // does anything.
    if (UISelectable* s = focused_.get()) {
        if (in.buttonDown("Submit")) {
            if (auto* button = dynamic_cast<UIButton*>(s)) button->Click();
            else if (auto* toggle = dynamic_cast<UIToggle*>(s)) toggle->Toggle();
        } else if (in.buttonDown("Cancel")) {
            if (auto* back = s->gameObject().GetComponentInParent<QuillomarBackAction>()) back->Back();
        }
    }
    PlaceFrame();
}

void QuillomarMenuFocus::PlaceFrame() {
    UIRect* frame = focusFrame.get();
    if (!frame) return;
    UISelectable* s = focused_.get();
    ScreenRect r;
    float scale = 1;
    // Submit or Cancel may have switched the control off since the focus was checked, so its state
    // is tested again here.
    const bool shown = s && s->isActiveAndEnabled() &&
                       ResolveRect(s->gameObject(), Screen::width(), Screen::height(), r, &scale) && scale > 0;
    if (frame->gameObject().activeSelf() != shown) frame->gameObject().SetActive(shown);
    if (!shown) return;
    constexpr float kMargin = 6;  // canvas units around the control
    frame->anchorMin = frame->anchorMax = frame->pivot = Vector2(0, 0);
    // Pixels become canvas units, and y is turned to count from the bottom. With a screen height
    // of 1080, yMax 600 and scale 2, y is 480 / 2 - 6 = 234.
    frame->anchoredPosition = Vector2(r.x / scale - kMargin, (float(Screen::height()) - r.yMax()) / scale - kMargin);
    frame->sizeDelta = Vector2(r.width / scale + 2 * kMargin, r.height / scale + 2 * kMargin);
}

}  // namespace quill
