// The per-world UI service: the canvases and their layout in drawing order, pointer presses
// and clicks on controls, and the immediate-mode GUI calls of the frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"

namespace quill {

// Where the UI draws among the overlay drawers: canvases, then the GUI calls over them.
inline constexpr int kUIOverlayOrder = 100;

// A turn on the screen about a point, from an object's rotation about the screen axis (its
// z angle, counter-clockwise) and those of the objects above it.
struct UIFrame {
    float angle = 0;         // radians, counter-clockwise as seen
    Vector2 offset{0, 0};    // screen pixels
    // A point of the laid-out (unturned) screen to where it shows.
    Vector2 Apply(const Vector2& p) const;
    // This frame, then turned by degrees about the laid-out point pivot.
    UIFrame TurnedAbout(const Vector2& pivot, float degrees) const;
    bool turned() const { return angle != 0; }
};

// One object of a canvas tree, laid out, in drawing order.
struct UINode {
    GameObject* object = nullptr;
    ScreenRect rect;  // laid out, before any turn: hit tests and texts use it as it is
    float scale = 1;  // pixels per canvas unit
    int parent = -1;  // index of the nearest node above, -1 for a canvas
    UIFrame frame;    // where the turns above and its own put it; images are drawn through it
};

enum class GuiKind { Box, Label, Button };
struct GuiCommand {
    GuiKind kind;
    ScreenRect rect;
    std::string text;
    GuiStyle style;
    Color tint;
};

// Where a pointer is, for drawing hover and pressed looks.
struct PointerState {
    Vector2 position{0, 0};
    Vector2 pressPosition{0, 0};
    bool down = false;
    bool onGui = false;             // pressed over the immediate-mode GUI
    Ref<UISelectable> target;       // the control it pressed
};

class UISystem : public WorldSystem {
public:
    explicit UISystem(World& world) : world_(world) {}
    static UISystem& Of(World& world) { return world.GetSystem<UISystem>(); }

    // Every active canvas tree laid out for a screen, back to front.
    std::vector<UINode> Layout(int screenWidth, int screenHeight) const;
    // The control a pointer at p would press (null when none, or when a graphic covers it),
    // and whether any UI is under p at all.
    UISelectable* Pick(const std::vector<UINode>& nodes, const Vector2& p, bool* overUI = nullptr) const;
    // Something of the UI (a canvas graphic or control, a GUI box or button) is under p.
    bool IsPointerOverUI(const Vector2& p) const;

    const std::vector<GuiCommand>& guiCommands() const { return gui_; }
    const std::map<int, PointerState>& pointerStates() const { return pointers_; }

    // --- used by the components and Gui ---
    void AddCanvas(Canvas& c);
    void RemoveCanvas(Canvas& c);
    void Record(GuiCommand command);
    bool TakeGuiClick(const ScreenRect& rect);
    Color guiTint = {1, 1, 1, 1};
    std::string guiFont;

    void BeforeUpdate() override;
    void SceneUnloaded() override;
    int Priority() const override { return -900; }  // right after input

private:
    void Walk(const GameObject& object, int parent, const CanvasBox& box, float scale, int screenHeight,
              const UIFrame& frame, std::vector<UINode>& out) const;
    void HandlePointers();

    struct GuiClick {
        Vector2 press, release;
        bool taken = false;
    };

    World& world_;
    std::vector<Ref<Canvas>> canvases_;
    std::map<int, PointerState> pointers_;
    std::vector<GuiCommand> gui_, lastGui_;
    std::vector<GuiClick> guiClicks_;
    Ref<UISelectable> hovered_;
};

}  // namespace quill
