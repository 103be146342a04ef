// Screen-space drawing over the 3D frame (HUD, menus, on-screen controls, debug views).
// The window opens a Dear ImGui frame after the world is drawn and calls every overlay
// drawer inside it, lowest order first; headless runs call none.
#pragma once

#include <functional>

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

}  // namespace quill
