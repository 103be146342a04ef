// The navigation debug view of the windowed build: mesh edges and agent paths projected with
// the main camera and drawn over the frame; F9 turns it on and off.
#include <SDL.h>
#include <imgui.h>

#include "engine/nav/nav_system.h"
#include "engine/render/camera.h"
#include "engine/render/overlay.h"

namespace quill {

namespace {

void DrawNavDebug(World& world, const OverlayContext& ctx) {
    NavSystem* nav = world.FindSystem<NavSystem>();
    if (!nav) return;
    // The window's backend files keys under their scancodes.
    if (ImGui::IsKeyPressed(SDL_SCANCODE_F9, false)) nav->debugView = !nav->debugView;
    if (!nav->debugView) return;
    const Camera* cam = Camera::MainOf(world);
    if (!cam) return;
    std::vector<NavSystem::DebugLine> lines;
    nav->DebugLines(lines);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const float nearZ = cam->nearClipPlane;
    const float width = 1.5f * ctx.scale;
    for (const NavSystem::DebugLine& l : lines) {
        Vector3 a = cam->WorldToScreenPoint(l.a), b = cam->WorldToScreenPoint(l.b);
        if (a.z < nearZ && b.z < nearZ) continue;
        // Depth is affine along the segment: cut it at the near plane before projecting.
        if (a.z < nearZ || b.z < nearZ) {
            const float t = (nearZ - a.z) / (b.z - a.z);
            const Vector3 cut = cam->WorldToScreenPoint(l.a + (l.b - l.a) * t);
            (a.z < nearZ ? a : b) = cut;
        }
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(ImVec4(l.color.r, l.color.g, l.color.b, 0.9f));
        draw->AddLine(ImVec2(a.x, float(ctx.height) - a.y), ImVec2(b.x, float(ctx.height) - b.y), colour, width);
    }
}

}  // namespace

void RegisterNavDebugView() { AddOverlayDrawer(900, DrawNavDebug); }

}  // namespace quill
