// The screen-space UI layout: a canvas per scene that scales with the screen, and anchored
// rectangles placed inside the nearest rectangle above them.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace quill {

// A rectangle in screen pixels from the top-left corner (pointers use the same space).
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr ScreenRect() = default;
    constexpr ScreenRect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(const Vector2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const ScreenRect&) const = default;
};

// The root of a UI tree: its area is the whole screen, measured in canvas units that scale
// with the screen (by default with its height, so a 1280x720 layout keeps its proportions on
// any 16:9 screen and gains width on wider ones).
class Canvas : public Component {
public:
    Vector2 referenceResolution{1280, 720};  // canvas units, both > 0
    float matchWidthOrHeight = 1;            // 0 scale with the width .. 1 with the height
    int sortingOrder = 0;                    // higher draws on top and takes pointers first

    static void Describe(Fields<Canvas>& f) {
        f("referenceResolution", &Canvas::referenceResolution)("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
         ("sortingOrder", &Canvas::sortingOrder);
    }

    // Screen pixels per canvas unit.
    float ScaleFactor(int screenWidth, int screenHeight) const;

    void OnEnable() override;
    void OnDisable() override;
};

// An anchored rectangle. Anchors are fractions (0..1) of the parent rectangle, y up from its
// bottom edge; the pivot is a fraction of this rectangle; positions and sizes are canvas units.
// The parent is the nearest UIRect or Canvas above in the object tree.
class UIRect : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};   // fractions of the parent, 0..1, <= anchorMax
    Vector2 anchorMax{0.5f, 0.5f};   // fractions of the parent, 0..1
    Vector2 pivot{0.5f, 0.5f};       // fractions of this rectangle, usually 0..1
    Vector2 anchoredPosition{0, 0};  // canvas units: the pivot's offset from its place between the anchors
    Vector2 sizeDelta{100, 100};     // canvas units: the size beyond the anchors' span (negative: margins)

    static void Describe(Fields<UIRect>& f) {
        f("anchorMin", &UIRect::anchorMin)("anchorMax", &UIRect::anchorMax)("pivot", &UIRect::pivot)
         ("anchoredPosition", &UIRect::anchoredPosition)("sizeDelta", &UIRect::sizeDelta);
    }

    // Where this rectangle is on the current screen; empty when it is under no canvas.
    ScreenRect screenRect() const;
};

// A rectangle in canvas units, y up from the canvas' bottom-left corner.
struct CanvasBox {
    float x = 0, y = 0, width = 0, height = 0;
};
// The anchored rectangle r inside parent.
CanvasBox PlaceRect(const UIRect& r, const CanvasBox& parent);
// Canvas units to screen pixels, for a canvas of the given scale on a screen screenHeight high.
ScreenRect ToScreen(const CanvasBox& box, float scale, int screenHeight);
// The layout of any object under a canvas: its pixel rectangle and the canvas scale; false
// when it is under no canvas. Objects without a UIRect fill their parent.
bool ResolveRect(const GameObject& object, int screenWidth, int screenHeight, ScreenRect& out, float* scale = nullptr);

}  // namespace quill
