// Controls the pointer works: buttons bound to components' operations by name in the scene
// file, sliders and toggles.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/ui/ui_rect.h"

namespace quill {

// One bound call: { "target": "Menu", "component": "QuillomarMainMenuScript",
// "operation": "NewGame", "argument": 3 }. The argument (a number, string or true/false) is
// optional; without one, sliders and toggles pass their new value.
struct UICall {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    std::any argument;

    // Calls the operation on the target's first component of that type.
    void Invoke(const std::any* value = nullptr) const;
};

template <> struct FieldCodec<UICall> {
    static bool Load(UICall& out, const Json& v, LoadContext& ctx);
    static Json Save(const UICall& c);
    static void Clone(UICall& d, const UICall& s, const CloneContext& ctx);
};

// What buttons, sliders and toggles share: the pointer state and the tint they give the
// UIImage on their own object.
class UISelectable : public Component {
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};  // the mouse is over it
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    template <class T> static void DescribeSelectable(Fields<T>& f) {
        f("interactable", &UISelectable::interactable)("normalColor", &UISelectable::normalColor)
         ("highlightedColor", &UISelectable::highlightedColor)("pressedColor", &UISelectable::pressedColor)
         ("disabledColor", &UISelectable::disabledColor);
    }

    // A pointer went down on it and is still over it.
    bool pressed() const { return pressed_; }
    bool highlighted() const { return highlighted_; }
    Color tint() const;

protected:
    friend class UISystem;
    virtual void PointerDown(const Vector2&, const ScreenRect&) {}
    virtual void PointerDrag(const Vector2&, const ScreenRect&) {}
    // Pressed and released over it.
    virtual void PointerClick() {}
    void OnDisable() override;

    bool pressed_ = false;
    bool highlighted_ = false;
};

class UIButton : public UISelectable {
public:
    std::vector<UICall> onClick;

    static void Describe(Fields<UIButton>& f) {
        DescribeSelectable(f);
        f("onClick", &UIButton::onClick);
        f.operation("Click", &UIButton::Click);
    }

    // Presses it from code: the bound calls run when it is interactable and active.
    void Click();
    // Code can listen as well (not saved with the scene).
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

protected:
    void PointerClick() override { Click(); }

private:
    std::vector<std::function<void()>> listeners_;
};

// A horizontal bar dragged from left (minValue) to right (maxValue).
class UISlider : public UISelectable {
public:
    float value = 0;             // minValue..maxValue
    float minValue = 0;          // the value at the left end
    float maxValue = 1;          // the value at the right end, > minValue
    bool wholeNumbers = false;
    std::vector<UICall> onValueChanged;
    Color backgroundColor{0.25f, 0.25f, 0.28f, 1};
    Color fillColor{0.8f, 0.8f, 0.82f, 1};
    Color handleColor{1, 1, 1, 1};

    static void Describe(Fields<UISlider>& f) {
        DescribeSelectable(f);
        f("value", &UISlider::value)("minValue", &UISlider::minValue)("maxValue", &UISlider::maxValue)
         ("wholeNumbers", &UISlider::wholeNumbers)("onValueChanged", &UISlider::onValueChanged)
         ("backgroundColor", &UISlider::backgroundColor)("fillColor", &UISlider::fillColor)
         ("handleColor", &UISlider::handleColor);
        f.operation("SetValue", &UISlider::SetValue);
    }

    // Clamps (and rounds with wholeNumbers); the bound calls run when the value changes.
    void SetValue(float v);
    float normalizedValue() const { return InverseLerp(minValue, maxValue, value); }

protected:
    void PointerDown(const Vector2& p, const ScreenRect& r) override { PointerDrag(p, r); }
    void PointerDrag(const Vector2& p, const ScreenRect& r) override;
};

class UIToggle : public UISelectable {
public:
    bool isOn = true;
    std::vector<UICall> onValueChanged;
    Color boxColor{1, 1, 1, 1};
    Color checkColor{0.15f, 0.15f, 0.18f, 1};

    static void Describe(Fields<UIToggle>& f) {
        DescribeSelectable(f);
        f("isOn", &UIToggle::isOn)("onValueChanged", &UIToggle::onValueChanged)("boxColor", &UIToggle::boxColor)
         ("checkColor", &UIToggle::checkColor);
        f.operation("Toggle", &UIToggle::Toggle);
        f.operation("SetIsOn", &UIToggle::SetIsOn);
    }

    void Toggle() { SetIsOn(!isOn); }
    // The bound calls run when the state changes.
    void SetIsOn(bool on);

protected:
    void PointerClick() override { Toggle(); }
};

}  // namespace quill
