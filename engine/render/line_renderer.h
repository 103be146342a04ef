// Lines drawn as camera-facing ribbons: tracers, wires, laser sights.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/render/render_scene.h"

namespace quill {

class LineRenderer : public RenderComponent {
public:
    std::vector<Vector3> positions;  // the points in order; fewer than two draws nothing
    bool useWorldSpace = true;       // false: positions are in the object's space
    float width = 0.05f;             // metres at the first point, >= 0
    float endWidth = -1;             // metres at the last point; < 0 the same as width
    Color color{1, 1, 1, 1};
    float endAlpha = 1;              // alpha multiplier at the last point, 0..1 (a fading tail)
    bool additive = false;           // adds light (tracers, lasers) instead of blending

    static void Describe(Fields<LineRenderer>& f) {
        f("positions", &LineRenderer::positions)("useWorldSpace", &LineRenderer::useWorldSpace)(
            "width", &LineRenderer::width)("endWidth", &LineRenderer::endWidth)("color", &LineRenderer::color)(
            "endAlpha", &LineRenderer::endAlpha)("additive", &LineRenderer::additive);
    }

    int positionCount() const { return int(positions.size()); }
    void SetPosition(int index, const Vector3& p);
    void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
    // The points in world space.
    std::vector<Vector3> WorldPositions() const;
};

}  // namespace quill
