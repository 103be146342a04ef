// Menus driven by a game pad or the keys: a focus moves between the controls a pointer could
// press (D-pad, left stick or arrow keys), "Submit" presses the focused one, left and right
// move a focused slider, and "Cancel" runs the back action of the panel the focus is in.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/ui_controls.h"

namespace quill {

class UIRect;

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
    int heldX_ = 0, heldY_ = 0;
    float nextRepeat_ = 0;
};

}  // namespace quill
