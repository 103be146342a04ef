// Screen-space drawing over the 3D frame (HUD, menus, on-screen controls, debug views).
// The window opens a Dear ImGui frame after the world is drawn and calls every overlay
// drawer inside it, lowest order first; headless runs call none.
//
// Inside a drawer, ImGui's io is fed by the window: io.MousePos / io.MouseDown[0..2] /
// io.MouseWheel follow the mouse while the cursor is free, or the finger that is not
// holding an on-screen control; io.KeysDown (indexed by SDL scancode, io.KeyMap set for
// ImGui's keys), io.KeyCtrl/KeyShift/KeyAlt and typed characters come from the keyboard.
// Coordinates are drawable pixels from the top left (ctx.width x ctx.height).
#pragma once

#include <functional>
#include <utility>
#include <vector>

struct ImFont;

namespace quill {

class World;

struct OverlayContext {
    int width = 0, height = 0;   // the drawable size in pixels
    float scale = 1;             // UI scale: height / 720
};

using OverlayDrawer = std::function<void(World& world, const OverlayContext& ctx)>;
void AddOverlayDrawer(int order, OverlayDrawer drawer);
// Every drawer, lowest order first (the window calls them).
void DrawOverlays(World& world, const OverlayContext& ctx);

// The UI fonts, DejaVu Sans (regular and bold) baked by the window at a few pixel sizes:
// the smallest baked size >= pixelSize, else the largest. Draw text at pixelSize with
// ImDrawList::AddText(font, pixelSize, ...). Null when no window made fonts.
ImFont* OverlayFont(float pixelSize, bool bold = false);
// The window registers the baked fonts (size, font), any order.
void SetOverlayFonts(std::vector<std::pair<float, ImFont*>> regular, std::vector<std::pair<float, ImFont*>> bold);

}  // namespace quill
