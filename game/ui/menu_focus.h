// Menus driven by a game pad or the keys: a focus moves between the controls a pointer could
// press (D-pad, left stick or arrow keys), "Submit" presses the focused one, left and right
// move a focused slider, and "Cancel" runs the back action of the panel the focus is in.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/input/input.h"
#include "engine/math/math.h"
#include "engine/ui/ui_controls.h"

namespace quill {

class UIRect;

// The steps a held D-pad, left stick or arrow key asks of a focus: one on the press, then
// one every repeatRate after repeatDelay. Real time: menus work while the game stands still.
class FocusStepper {
public:
    struct Step {
        int x = 0, y = 0;  // -1, 0 or 1; x right, y down the screen
        explicit operator bool() const { return x || y; }
    };
    Step Next(Input& in, float repeatDelay, float repeatRate);

private:
    // One axis: the D-pad's and the stick's axes and the keys either way.
    struct Controls {
        InputAxis dpad, stick;
        InputButton negative, positive;
    };
    int Direction(const Input& in, const Controls& c) const;

    int heldX_ = 0, heldY_ = 0;
    float nextRepeat_ = 0;
    const Input* resolvedFor_ = nullptr;  // the controls' names are looked up once per input system
    Controls x_, y_;
};

// The index of the point nearest from `from` in a screen direction (x right, y down),
// preferring what lies straight ahead; -1 when nothing lies that way.
int NearestInDirection(const std::vector<Vector2>& points, int from, float dx, float dy);

// A panel's way back (the pad's back button, Escape): the calls run when the focus is in it.
class QuillomarBackAction : public Component {
public:
    std::vector<UICall> onBack;
    static void Describe(Fields<QuillomarBackAction>& f);
    void Back();
};

class QuillomarMenuFocus : public Component {
public:
    Ref<UIRect> focusFrame;       // drawn around the focused control; under the canvas root
    Ref<UISelectable> firstFocus;  // where the focus starts when it can
    float repeatDelay = 0.4f;     // seconds a held direction waits before repeating
    float repeatRate = 0.15f;     // seconds between repeats

    static void Describe(Fields<QuillomarMenuFocus>& f);

    void Update() override;

    UISelectable* focused() const { return focused_.get(); }
    // Candidates: active, interactable controls a pointer at their centre would press.
    std::vector<UISelectable*> Reachable() const;
    // Moves the focus to the nearest reachable control in a screen direction (x right, y down).
    void Move(float dx, float dy);

private:
    void PlaceFrame();
    Ref<UISelectable> focused_;
    FocusStepper stepper_;
};

}  // namespace quill
