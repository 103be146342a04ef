// On-screen sticks and buttons for touch screens (shown on touch devices or with --touch):
// they turn fingers into the same control names the keys and pads feed. The layout is
// data, the "touch" block of content/input.json:
//   "touch": { "sticks":  [ { "x": "Joystick Move X", "y": "Joystick Move Y",
//                             "anchor": [0, 1], "offset": [190, -190], "radius": 110,
//                             "grab": 1.8 } ],
//              "buttons": [ { "button": "Fire", "label": "FIRE", "anchor": [1, 1],
//                             "offset": [-440, -140], "radius": 70 } ] }
//              "look":    { "x": "Mouse X", "y": "Mouse Y", "area": [0.5, 0, 1, 1],
//                           "speed": 0.1 } }
// "anchor" is a corner or edge as a fraction of the screen (0, 0 top left; 1, 1 bottom
// right), "offset" and "radius" are pixels of a 1280 x 720 phone screen. They scale with the
// screen to fit it, and no larger than their size on that phone where the display's density
// is known, so a tablet gets thumb-sized controls rather than huge ones.
// A finger takes the control it lands on (buttons first, then a stick within "grab" radii)
// and keeps it until it lifts. One that lands on no control inside the "look" area (a
// rectangle [left, top, right, bottom] in fractions of the screen) turns the view as it
// drags: "speed" axis units per reference pixel of travel, right and up positive. Any other
// finger belongs to the UI.
#pragma once

#include <string>
#include <vector>

#include "engine/input/devices.h"
#include "engine/input/input.h"

struct ImDrawList;

namespace quill {

struct TouchStick {
    std::string xAxis, yAxis;    // axis names fed with -1..1 (right and up positive)
    std::string label;
    Vector2 anchor{0, 1};        // fraction of the screen, 0..1
    Vector2 offset{190, -190};   // reference pixels from the anchor
    float radius = 110;          // reference pixels of full deflection, > 0
    float grab = 1.8f;           // radii around the centre a finger may land in, >= 1
};

struct TouchButton {
    std::string button;          // button name held while pressed
    std::string label;
    Vector2 anchor{1, 1};
    Vector2 offset{-100, -100};
    float radius = 50;           // reference pixels, > 0
};

struct TouchLook {
    std::string xAxis, yAxis;    // empty: no drag look
    float area[4] = {0.5f, 0, 1, 1};
    float speed = 0.1f;
};

struct TouchLayout {
    std::vector<TouchStick> sticks;
    std::vector<TouchButton> buttons;
    TouchLook look;
    // Reads config["touch"] (none gives an empty layout); every name must be a control
    // of the configuration.
    bool Parse(const Json& config, const std::string& label, std::string& error);
};

class TouchControls : public InputSource {
public:
    explicit TouchControls(TouchLayout layout) : layout_(std::move(layout)) {}

    // Hidden controls take no fingers and let go of the ones they hold.
    void SetShown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }
    // The player's size and opacity settings.
    void SetStyle(const TouchStyle& style) { style_ = style; }
    // Dots per inch of the display, 0 when unknown.
    void SetDisplayDpi(float dpi) { dpi_ = dpi; }
    // Screen pixels per reference pixel of the layout.
    float Scale() const;

    // This frame's pointers (pixels from the top left) on a screen of width x height.
    void Update(const std::vector<PointerSample>& pointers, int width, int height);
    void Poll(InputFrame& frame, const TimeState& time) override;

    // Where a control sits now: centre and radius in pixels.
    struct Place {
        Vector2 centre;
        float radius;
    };
    Place StickPlace(size_t i) const;
    Place ButtonPlace(size_t i) const;
    // The deflection of stick i (right and up positive, length <= 1); zero when free.
    Vector2 StickValue(size_t i) const;
    bool ButtonHeld(size_t i) const;
    // Whether a finger drags the view now.
    bool Looking() const;
    // The pointer the UI should follow (one holding no control); null when none.
    const PointerSample* uiPointer() const { return uiValid_ ? &ui_ : nullptr; }

    const TouchLayout& layout() const { return layout_; }
    // Draws the controls into an overlay draw list.
    void Draw(ImDrawList& list) const;

private:
    struct Claim {
        int pointer;
        int control;             // sticks first, then buttons, then the drag look
        Vector2 value{0, 0};     // a stick's deflection; the look's travel this frame
        Vector2 last{0, 0};      // where the look finger was
    };
    int LookControl() const { return int(layout_.sticks.size() + layout_.buttons.size()); }
    bool InLookArea(const Vector2& p) const;
    Place PlaceOf(const Vector2& anchor, const Vector2& offset, float radius) const;
    int HitTest(const Vector2& p) const;

    TouchLayout layout_;
    bool shown_ = false;
    TouchStyle style_;
    float dpi_ = 0;
    int width_ = 1280, height_ = 720;
    std::vector<Claim> claims_;
    std::vector<int> down_;      // pointers that were down in the last update
    PointerSample ui_;
    bool uiValid_ = false;
};

}  // namespace quill
