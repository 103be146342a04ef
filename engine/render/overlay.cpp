// The list of overlay drawers.
#include "engine/render/overlay.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quill {
namespace {
std::vector<std::pair<int, OverlayDrawer>>& Drawers() {
    static std::vector<std::pair<int, OverlayDrawer>> drawers;
    return drawers;
}
}  // namespace

void AddOverlayDrawer(int order, OverlayDrawer drawer) {
    auto& d = Drawers();
    d.emplace_back(order, std::move(drawer));
    std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void DrawOverlays(World& world, const OverlayContext& ctx) {
    for (auto& [order, drawer] : Drawers()) drawer(world, ctx);
}

}  // namespace quill
