// Canvas layout in drawing order, hit testing, pointer presses and the GUI's recorded calls.
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/screen.h"
#include "engine/input/input.h"

namespace quill {

// Keeps a world's canvases, lays them out back to front and routes pointers to controls and GUI
// buttons. Each BeforeUpdate moves the previous GUI calls to lastGui_, and HandlePointers tests
// presses against those before the canvas layout, so the GUI wins where both lie under a pointer.
// A press and release that began on the GUI waits in guiClicks_ until a Gui::Button call takes it.
// Layout and Pick share a node list in which a parent comes before its children.
void UISystem::AddCanvas(Canvas& c) {
    RemoveCanvas(c);
    canvases_.push_back(&c);
}

void UISystem::RemoveCanvas(Canvas& c) {
    // Dead references go too, and as AddCanvas calls this first, a canvas is listed once, at the
    // end.
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

void UISystem::SceneUnloaded() {
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    // Drops presses and hover so that none carries over into the next scene.
    pointers_.clear();
    hovered_.reset();
}

Vector2 UIFrame::Apply(const Vector2& p) const {
    if (angle == 0) return p + offset;
    // Screen y runs down: a counter-clockwise turn as seen.
    const float c = std::cos(angle), s = std::sin(angle);
    // Example: at 90 degrees the point (1, 0) goes to (0, -1), which is straight up on the screen.
    return Vector2(c * p.x + s * p.y, -s * p.x + c * p.y) + offset;
}

UIFrame UIFrame::TurnedAbout(const Vector2& pivot, float degrees) const {
    // The turn about the pivot alone, then this frame after it.
    UIFrame turn;
    turn.angle = degrees * kDeg2Rad;
    // The offset is still zero while Apply runs here, so it gives the bare rotation; the
    // difference keeps the pivot in place.
    turn.offset = pivot - turn.Apply(pivot);
    UIFrame rotation = *this;
    rotation.offset = Vector2(0, 0);
    // The turn's offset is itself rotated by this frame, because the turn happens first and this
    // frame acts on its result.
    return UIFrame{angle + turn.angle, rotation.Apply(turn.offset) + offset};
}

// Appends the object, then its children depth first, so later nodes draw over earlier ones. Boxes
// are passed down unturned; rotation travels only in the frame.
void UISystem::Walk(const GameObject& object, int parent, const CanvasBox& box, float scale, int screenHeight,
                    const UIFrame& frame, std::vector<UINode>& out) const {
    const int index = int(out.size());
    const ScreenRect rect = ToScreen(box, scale, screenHeight);
    UIFrame own = frame;
    // The root canvas's own rotation is ignored.
    if (parent >= 0) {
        float degrees = object.transform().localEulerAngles().z;
        // Brings angles just under 360 close to zero, so 359.99995 falls below the threshold and
        // counts as unturned.
        if (degrees > 180) degrees -= 360;
        if (std::fabs(degrees) > 1e-4f) {
            const UIRect* r = object.GetComponent<UIRect>();
            const Vector2 pivot = r ? r->pivot : Vector2(0.5f, 0.5f);
            // The pivot's y runs up and the screen's runs down, hence 1 - pivot.y.
            own = frame.TurnedAbout(Vector2(rect.x + pivot.x * rect.width, rect.y + (1 - pivot.y) * rect.height), degrees);
        }
    }
    out.push_back({const_cast<GameObject*>(&object), rect, scale, parent, own});
    for (const Transform* child : object.transform().children()) {
        const GameObject& g = child->gameObject();
        // An inactive child takes its whole subtree out of the layout.
        if (!g.activeInHierarchy()) continue;
        const UIRect* r = g.GetComponent<UIRect>();
        Walk(g, index, r ? PlaceRect(*r, box) : box, scale, screenHeight, own, out);
    }
}

std::vector<UINode> UISystem::Layout(int screenWidth, int screenHeight) const {
    std::vector<const Canvas*> roots;
    for (const Ref<Canvas>& r : canvases_) {
        const Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        const Transform* up = c->transform().parent();
        while (up && !up->gameObject().GetComponent<Canvas>()) up = up->parent();
        if (!up) roots.push_back(c);  // nested canvases are laid out by their root
    }
    // A stable sort keeps canvases of equal sortingOrder in the order they were added.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<UINode> nodes;
    for (const Canvas* c : roots) {
        const float s = c->ScaleFactor(screenWidth, screenHeight);
        Walk(c->gameObject(), -1, {0, 0, float(screenWidth) / s, float(screenHeight) / s}, s, screenHeight, UIFrame{},
             nodes);
    }
    return nodes;
}

namespace {
template <class T> bool Hits(const GameObject& o) {
    const T* g = o.GetComponent<T>();
    return g && g->enabled() && g->raycastTarget;
}
UISelectable* EnabledSelectable(const GameObject& o) {
    UISelectable* s = o.GetComponent<UISelectable>();
    return s && s->enabled() ? s : nullptr;
}
}  // namespace

UISelectable* UISystem::Pick(const std::vector<UINode>& nodes, const Vector2& p, bool* overUI) const {
    if (overUI) *overUI = false;
    // Nodes are in drawing order, so walking backwards meets the topmost one first.
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
        const UINode& n = nodes[size_t(i)];
        const GameObject& o = *n.object;
        // A control counts here even when it is not interactable, so it still shields what lies
        // beneath it.
        if (!n.rect.Contains(p) || !(Hits<UIImage>(o) || Hits<UIText>(o) || EnabledSelectable(o))) continue;
        if (overUI) *overUI = true;
        // The topmost thing under the pointer takes it; it goes to the control it belongs to.
        for (int j = i; j >= 0; j = nodes[size_t(j)].parent)
            if (UISelectable* s = EnabledSelectable(*nodes[size_t(j)].object)) return s;
        return nullptr;
    }
    return nullptr;
}

// Labels let pointers through; GUI boxes and buttons do not.
bool UISystem::IsPointerOverUI(const Vector2& p) const {
    for (const GuiCommand& c : lastGui_)
        if (c.kind != GuiKind::Label && c.rect.Contains(p)) return true;
    bool over = false;
    Pick(Layout(Screen::width(), Screen::height()), p, &over);
    return over;
}

void UISystem::Record(GuiCommand command) { gui_.push_back(std::move(command)); }

// Press and release must both lie in rect. Taking the click means that of two overlapping buttons
// only the one called first gets it.
bool UISystem::TakeGuiClick(const ScreenRect& rect) {
    for (GuiClick& c : guiClicks_)
        if (!c.taken && rect.Contains(c.press) && rect.Contains(c.release)) {
            c.taken = true;
            return true;
        }
    return false;
}

void UISystem::BeforeUpdate() {
    // Last frame's GUI calls are where this frame's pointers find GUI buttons.
    lastGui_ = std::move(gui_);
    // A moved-from vector is not guaranteed to be empty.
    gui_.clear();
    guiTint = Color(1, 1, 1, 1);
    guiFont.clear();
    // Clicks that no button took expire here, before HandlePointers adds this frame's.
    guiClicks_.clear();
    HandlePointers();
}

void UISystem::HandlePointers() {
    const Input& input = Input::Of(world_);
    // Known pointers are added to the sampled ones, so one whose sample is gone is still handled.
    std::vector<int> ids;
    for (const PointerSample& p : input.pointers()) ids.push_back(p.id);
    for (const auto& [id, state] : pointers_)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);

    std::vector<UINode> nodes;
    bool laidOut = false;
    // Lays out on first need and at most once per call, so frames without presses or hover skip
    // the work.
    auto layout = [&]() -> const std::vector<UINode>& {
        if (!laidOut) nodes = Layout(Screen::width(), Screen::height()), laidOut = true;
        return nodes;
    };
    auto rectOf = [&](const UISelectable& s) {
        for (const UINode& n : layout())
            if (n.object == &s.gameObject()) return n.rect;
        return ScreenRect();
    };
    auto overGui = [&](const Vector2& p) {
        for (const GuiCommand& c : lastGui_)
            if (c.kind != GuiKind::Label && c.rect.Contains(p)) return true;
        return false;
    };

    for (int id : ids) {
        const PointerSample* sample = input.pointer(id);
        PointerState& st = pointers_[id];
        if (sample) st.position = sample->position;
        if (input.pointerPressed(id)) {
            st.down = true;
            st.pressPosition = st.position;
            st.onGui = overGui(st.position);
            st.target = st.onGui ? nullptr : Pick(layout(), st.position);
            if (UISelectable* t = st.target.get(); t && t->interactable) {
                t->pressed_ = true;
                t->PointerDown(st.position, rectOf(*t));
            } else {
                // A control that is not interactable is forgotten, so the release cannot click it.
                st.target.reset();
            }
        } else if (input.pointerReleased(id)) {
            if (st.onGui) guiClicks_.push_back({st.pressPosition, st.position});
            if (UISelectable* t = st.target.get()) {
                // The pressed look is cleared even if the control stopped being interactable
                // during the press.
                t->pressed_ = false;
                // A click needs the release over the control that was pressed.
                if (t->interactable && Pick(layout(), st.position) == t) t->PointerClick();
            }
            pointers_.erase(id);
            continue;
        } else if (st.down) {
            if (UISelectable* t = st.target.get()) {
                const ScreenRect r = rectOf(*t);
                t->pressed_ = r.Contains(st.position);
                if (t->interactable) t->PointerDrag(st.position, r);
            }
        }
        // A pointer still down keeps its state without a sample until its release is reported.
        if (!sample && !st.down) pointers_.erase(id);
    }

    // Hover looks follow the mouse while its button is up.
    UISelectable* hover = nullptr;
    if (const PointerSample* mouse = input.pointer(0); mouse && !mouse->down && !overGui(mouse->position))
        hover = Pick(layout(), mouse->position);
    if (hovered_.get() != hover) {
        if (UISelectable* old = hovered_.get()) old->highlighted_ = false;
        hovered_ = hover;
    }
    if (hover) hover->highlighted_ = true;
}

// --- Gui -----------------------------------------------------------------------------

namespace {
UISystem& Current() { return UISystem::Of(World::current()); }

// Captures tint and font at the time of the call, so later SetColor or SetFont calls affect only
// later commands. The style's own font comes first, then guiFont, then the default.
GuiCommand Command(GuiKind kind, const ScreenRect& rect, std::string_view text, const GuiStyle& style) {
    UISystem& ui = Current();
    GuiCommand c{kind, rect, std::string(text), style, ui.guiTint};
    if (c.style.font.empty()) c.style.font = ui.guiFont.empty() ? kDefaultFont : ui.guiFont;
    if (c.style.fontSize <= 0) c.style.fontSize = 14;
    return c;
}
}  // namespace

GuiStyle GuiStyle::Box() {
    GuiStyle s;
    s.normal = s.hover = s.active = {Color(0.1f, 0.1f, 0.12f, 0.8f), Color(1, 1, 1, 1)};
    s.alignment = TextAlignment::UpperCenter;
    return s;
}

GuiStyle GuiStyle::Button() {
    GuiStyle s;
    s.normal = {Color(0.25f, 0.25f, 0.28f, 0.9f), Color(0.9f, 0.9f, 0.9f, 1)};
    s.hover = {Color(0.34f, 0.34f, 0.38f, 0.95f), Color(1, 1, 1, 1)};
    s.active = {Color(0.16f, 0.16f, 0.18f, 0.95f), Color(1, 1, 1, 1)};
    return s;
}

GuiStyle GuiStyle::Label() {
    GuiStyle s;
    s.alignment = TextAlignment::UpperLeft;
    s.wordWrap = true;
    s.padding = 0;
    return s;
}

void Gui::Box(const ScreenRect& rect, std::string_view text, const GuiStyle& style) {
    Current().Record(Command(GuiKind::Box, rect, text, style));
}

void Gui::Label(const ScreenRect& rect, std::string_view text, const GuiStyle& style) {
    Current().Record(Command(GuiKind::Label, rect, text, style));
}

bool Gui::Button(const ScreenRect& rect, std::string_view text, const GuiStyle& style) {
    UISystem& ui = Current();
    // Recorded whether or not it is clicked, because the next frame's presses are tested against
    // this list.
    ui.Record(Command(GuiKind::Button, rect, text, style));
    return ui.TakeGuiClick(rect);
}

void Gui::SetColor(const Color& tint) { Current().guiTint = tint; }
Color Gui::color() { return Current().guiTint; }
void Gui::SetFont(const std::string& face) { Current().guiFont = face; }
std::string Gui::font() { const std::string& f = Current().guiFont; return f.empty() ? kDefaultFont : f; }

}  // namespace quill
