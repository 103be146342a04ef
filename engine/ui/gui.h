// The immediate-mode GUI for menus drawn over the game: components call Gui::Box, Label and
// Button every frame from their updates; the calls are kept and drawn after the frame, and a
// Button reports the frame it was clicked on (headless too, from the scripted pointer).
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/rich_text.h"
#include "engine/ui/ui_rect.h"

namespace quill {

struct GuiStyleState {
    Color background{0, 0, 0, 0};  // no fill when fully transparent
    Color textColor{1, 1, 1, 1};
};

struct GuiStyle {
    GuiStyleState normal;
    GuiStyleState hover;    // the mouse is over it
    GuiStyleState active;   // a pointer pressed it and is still down
    std::string font;       // empty: Gui::font(); only "DejaVuSans" is baked
    int fontSize = 0;       // pixels, >= 0; 0: 14
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool wordWrap = false;
    float padding = 4;      // pixels between the edge and the text, >= 0

    // The look of each kind, to start custom styles from.
    static GuiStyle Box();
    static GuiStyle Button();
    static GuiStyle Label();
};

class Gui {
public:
    // Rectangles are screen pixels from the top-left corner.
    static void Box(const ScreenRect& rect, std::string_view text, const GuiStyle& style = GuiStyle::Box());
    static void Label(const ScreenRect& rect, std::string_view text, const GuiStyle& style = GuiStyle::Label());
    // True on the frame a pointer is released over it after being pressed over it.
    static bool Button(const ScreenRect& rect, std::string_view text, const GuiStyle& style = GuiStyle::Button());

    // Tints everything drawn after it in this frame (white again at the start of each frame).
    static void SetColor(const Color& tint);
    static Color color();
    // The face used by styles without one, for this frame.
    static void SetFont(const std::string& face);
    static std::string font();
};

}  // namespace quill
