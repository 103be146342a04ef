// Canvas scaling and anchored-rectangle placement.
#include "engine/ui/ui_rect.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/ui/ui_system.h"

namespace quill {

// Converts anchored rectangles into screen pixels. ResolveRect climbs to the outermost canvas,
// takes pixels per unit from ScaleFactor, and divides the screen size by it to get the canvas box.
// BoxOf then places each rectangle inside its parent's box, and ToScreen flips the result from
// y-up units to y-down pixels. With the match at 1 only the height counts: 1920x1080 against
// 1280x720 gives a scale of 1.5.
float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
    const float rw = referenceResolution.x > 0 ? referenceResolution.x : 1280;
    const float rh = referenceResolution.y > 0 ? referenceResolution.y : 720;
    // Blend in log space, so halfway between a 2x and a 0.5x match is 1x.
    const float logW = std::log2(float(std::max(screenWidth, 1)) / rw);
    const float logH = std::log2(float(std::max(screenHeight, 1)) / rh);
    const float m = Clamp01(matchWidthOrHeight);
    return std::exp2(logW + (logH - logW) * m);
}

void Canvas::OnEnable() { UISystem::Of(world()).AddCanvas(*this); }
void Canvas::OnDisable() {
    if (UISystem* ui = world().FindSystem<UISystem>()) ui->RemoveCanvas(*this);
}

// Example: in a parent 1280 wide, anchors 0 to 1, sizeDelta.x -40, pivot 0.5 and no offset give
// width 1240 and x = 640 - 620 = 20, a margin of 20 on each side.
CanvasBox PlaceRect(const UIRect& r, const CanvasBox& parent) {
    CanvasBox b;
    const float ax0 = parent.x + r.anchorMin.x * parent.width, ax1 = parent.x + r.anchorMax.x * parent.width;
    const float ay0 = parent.y + r.anchorMin.y * parent.height, ay1 = parent.y + r.anchorMax.y * parent.height;
    // Margins larger than the span give an empty box, not a negative size.
    b.width = std::max(0.0f, ax1 - ax0 + r.sizeDelta.x);
    b.height = std::max(0.0f, ay1 - ay0 + r.sizeDelta.y);
    const float px = ax0 + (ax1 - ax0) * r.pivot.x + r.anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * r.pivot.y + r.anchoredPosition.y;
    b.x = px - r.pivot.x * b.width;
    b.y = py - r.pivot.y * b.height;
    return b;
}

ScreenRect ToScreen(const CanvasBox& box, float scale, int screenHeight) {
    return {box.x * scale, float(screenHeight) - (box.y + box.height) * scale, box.width * scale, box.height * scale};
}

namespace {
const Canvas* RootCanvas(const GameObject& object) {
    const Canvas* root = nullptr;
    // There is no early exit: the last canvas met on the way up is the outermost.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

CanvasBox BoxOf(const GameObject& object, const Canvas& root, const CanvasBox& canvasBox) {
    // Ends the recursion, so root must be the object itself or above it.
    if (&object == &root.gameObject()) return canvasBox;
    const CanvasBox parent = BoxOf(object.transform().parent()->gameObject(), root, canvasBox);
    const UIRect* r = object.GetComponent<UIRect>();
    return r ? PlaceRect(*r, parent) : parent;
}
}  // namespace

bool ResolveRect(const GameObject& object, int screenWidth, int screenHeight, ScreenRect& out, float* scale) {
    const Canvas* root = RootCanvas(object);
    if (!root) return false;
    const float s = root->ScaleFactor(screenWidth, screenHeight);
    const CanvasBox canvasBox{0, 0, float(screenWidth) / s, float(screenHeight) / s};
    out = ToScreen(BoxOf(object, *root, canvasBox), s, screenHeight);
    if (scale) *scale = s;
    return true;
}

ScreenRect UIRect::screenRect() const {
    ScreenRect r;
    ResolveRect(gameObject(), Screen::width(), Screen::height(), r);
    return r;
}


}  // namespace quill
