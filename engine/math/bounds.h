// Axis-aligned boxes: collider bounds, mesh and model bounds, the boxes the renderer culls.
#pragma once

#include "engine/math/math.h"

namespace quill {

// Kept as a centre and half-size: colliders are built that way, and the culling tests
// (frustum planes, a box carried through a matrix, light reach, depth order) read it that
// way; only growing a box round points needs its corners. A default box is empty (holds
// no point, valid() is false) until something is encapsulated.
struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{-kInfinity, -kInfinity, -kInfinity};  // half the size; negative while empty

    static Bounds FromMinMax(const Vector3& lo, const Vector3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

    bool valid() const { return extents.x >= 0; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }

    bool Contains(const Vector3& p) const {
        const Vector3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // Touching boxes intersect; an empty box meets nothing.
    bool Intersects(const Bounds& o) const {
        const Vector3 d = glm::abs(o.center - center), reach = extents + o.extents;
        return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
    }
    // Squared distance from p to the box (0 inside).
    float SqrDistance(const Vector3& p) const {
        const Vector3 d = glm::max(glm::abs(p - center) - extents, Vector3(0));
        return glm::dot(d, d);
    }

    void Encapsulate(const Vector3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        if (b.valid()) *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
    }
    // Moves every face out by amount (metres); an empty box stays empty.
    void Expand(float amount) { extents += Vector3(amount); }

    // The box around this box carried through an affine matrix.
    Bounds Transformed(const Matrix4& m) const {
        if (!valid()) return *this;
        // Arvo's method: the new centre and the absolute matrix times the extents.
        Vector3 r;
        for (int i = 0; i < 3; ++i)
            r[i] = std::fabs(m[0][i]) * extents.x + std::fabs(m[1][i]) * extents.y + std::fabs(m[2][i]) * extents.z;
        return {Vector3(m * Vector4(center, 1)), r};
    }
};

}  // namespace quill
