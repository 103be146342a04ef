// Line renderer points.
#include "engine/render/line_renderer.h"

#include "engine/core/game_object.h"

namespace quill {


void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index < 0) return;
    // Growing fills every new slot with p: SetPosition(3, p) on a one-point line leaves points 1
    // and 2 at p as well.
    if (size_t(index) >= positions.size()) positions.resize(size_t(index) + 1, p);
    positions[size_t(index)] = p;
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
    if (useWorldSpace) return positions;
    const Matrix4 m = transform().localToWorldMatrix();
    std::vector<Vector3> out;
    out.reserve(positions.size());
    // The w of 1 makes the matrix's translation count.
    for (const Vector3& p : positions) out.push_back(Vector3(m * Vector4(p, 1)));
    return out;
}

}  // namespace quill
