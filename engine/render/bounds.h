// View frustums: what the renderer culls boxes and spheres against.
#pragma once

#include "engine/math/bounds.h"

namespace quill {

// Six planes pointing inwards (ax + by + cz + d >= 0 inside), taken from a view-projection
// matrix whose clip volume is -w <= x, y, z <= w.
struct Frustum {
    Vector4 planes[6];
    static Frustum FromMatrix(const Matrix4& viewProj);
    bool Intersects(const Bounds& b) const;
    bool IntersectsSphere(const Vector3& center, float radius) const;
};

inline Frustum Frustum::FromMatrix(const Matrix4& m) {
    Frustum f;
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    for (Vector4& p : f.planes) {
        const float len = glm::length(Vector3(p));
        if (len > 0) p /= len;
    }
    return f;
}

inline bool Frustum::Intersects(const Bounds& b) const {
    if (!b.valid()) return false;
    const Vector3 c = b.center, e = b.extents;
    for (const Vector4& p : planes) {
        const float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
        const float r = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        if (d + r < 0) return false;
    }
    return true;
}

inline bool Frustum::IntersectsSphere(const Vector3& c, float radius) const {
    for (const Vector4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
    return true;
}

}  // namespace quill
