// Axis-aligned boxes and view frustums: what the renderer culls with.
#pragma once

#include <cfloat>

#include "engine/math/math.h"

namespace quill {

struct Aabb {
    Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    bool valid() const { return min.x <= max.x; }
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 extents() const { return (max - min) * 0.5f; }
    void Encapsulate(const Vector3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Encapsulate(const Aabb& b) {
        if (!b.valid()) return;
        Encapsulate(b.min);
        Encapsulate(b.max);
    }
    void Expand(float amount) {
        min -= Vector3(amount);
        max += Vector3(amount);
    }
    bool Intersects(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    // Squared distance from p to the box (0 inside).
    float SqrDistance(const Vector3& p) const {
        const Vector3 d = glm::max(glm::max(min - p, p - max), Vector3(0));
        return glm::dot(d, d);
    }
    // The box around this box carried through an affine matrix.
    Aabb Transformed(const Matrix4& m) const;
};

// Six planes pointing inwards (ax + by + cz + d >= 0 inside), taken from a view-projection
// matrix whose clip volume is -w <= x, y, z <= w.
struct Frustum {
    Vector4 planes[6];
    static Frustum FromMatrix(const Matrix4& viewProj);
    bool Intersects(const Aabb& b) const;
    bool IntersectsSphere(const Vector3& center, float radius) const;
};

inline Aabb Aabb::Transformed(const Matrix4& m) const {
    if (!valid()) return *this;
    // Arvo's method: the new centre and the absolute matrix times the extents.
    const Vector3 c = Vector3(m * Vector4(center(), 1));
    const Vector3 e = extents();
    Vector3 r;
    for (int i = 0; i < 3; ++i) r[i] = std::fabs(m[0][i]) * e.x + std::fabs(m[1][i]) * e.y + std::fabs(m[2][i]) * e.z;
    Aabb out;
    out.min = c - r;
    out.max = c + r;
    return out;
}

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

inline bool Frustum::Intersects(const Aabb& b) const {
    if (!b.valid()) return false;
    const Vector3 c = b.center(), e = b.extents();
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
