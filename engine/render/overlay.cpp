// The list of overlay drawers and the overlay fonts.
#include "engine/render/overlay.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quill {
namespace {
// Keeps overlay drawers and baked fonts in function-local statics, built on first use, and sorts
// both when they are registered, so drawing is a plain walk and a font lookup can stop at its
// first match.
std::vector<std::pair<int, OverlayDrawer>>& Drawers() {
    static std::vector<std::pair<int, OverlayDrawer>> drawers;
    return drawers;
}

struct Fonts {
    std::vector<std::pair<float, ImFont*>> regular, bold;
};
Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}
}  // namespace

void AddOverlayDrawer(int order, OverlayDrawer drawer) {
    auto& d = Drawers();
    d.emplace_back(order, std::move(drawer));
    // Stable, so drawers with equal order run in the order they were added.
    std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void DrawOverlays(World& world, const OverlayContext& ctx) {
    for (auto& [order, drawer] : Drawers()) drawer(world, ctx);
}

void SetOverlayFonts(std::vector<std::pair<float, ImFont*>> regular, std::vector<std::pair<float, ImFont*>> bold) {
    std::sort(regular.begin(), regular.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::sort(bold.begin(), bold.end(), [](auto& a, auto& b) { return a.first < b.first; });
    TheFonts() = {std::move(regular), std::move(bold)};
}

ImFont* OverlayFont(float pixelSize, bool bold) {
    // Bold falls back to the regular list when no bold font was registered.
    const auto& list = bold && !TheFonts().bold.empty() ? TheFonts().bold : TheFonts().regular;
    if (list.empty()) return nullptr;
    // With sizes 14, 20 and 32, a request for 16 gets 20 and one for 40 falls through to 32.
    for (const auto& [size, font] : list)
        if (size >= pixelSize) return font;
    return list.back().second;
}

}  // namespace quill
