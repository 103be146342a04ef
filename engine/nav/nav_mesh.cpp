// Bake input (triangles and volumes), settings checks and the static mesh queries.
#include "engine/nav/nav_mesh.h"

#include <algorithm>
#include <array>

#include "engine/core/world.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_system.h"

namespace quill {

// Returns an empty string when all settings are in range, otherwise the message for the first bad
// one in the order listed below.
std::string NavSettings::Check() const {
    auto bad = [](const char* name, float v, float lo, float hi, bool loOpen) {
        // The finite test turns away NaN and infinity. An open lower bound excludes the bound
        // itself: a radius of 0 is refused, while a climb of 0 passes.
        const bool ok = std::isfinite(v) && (loOpen ? v > lo : v >= lo) && v <= hi;
        return ok ? std::string() : std::string(name) + " must be " + (loOpen ? "> " : ">= ") + FormatNumber(lo) +
                                        " and <= " + FormatNumber(hi) + ", got " + FormatNumber(v);
    };
    for (const std::string& e : {bad("agentRadius", agentRadius, 0, 50, true), bad("agentHeight", agentHeight, 0, 50, true),
                                 bad("agentClimb", agentClimb, 0, 50, false), bad("agentSlope", agentSlope, 0, 89, false),
                                 bad("cellSize", cellSize, 0.02f, 2, false), bad("cellHeight", cellHeight, 0.01f, 2, false)})
        if (!e.empty()) return e;
    return {};
}

namespace {

Vector3 Apply(const Matrix4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1.0f)); }

// The bits of a corner's number choose its side: bit 0 for x, bit 1 for y, bit 2 for z, so corner
// 5 is (+x, -y, +z). The face table in AddBox relies on this order.
std::array<Vector3, 8> BoxCorners(const Matrix4& toWorld, const Vector3& center, const Vector3& size) {
    std::array<Vector3, 8> c;
    const Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = Apply(toWorld, center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    return c;
}

// Convex hull of points on the ground, counter-clockwise (monotone chain).
std::vector<Vector2> Hull(std::vector<Vector2> p) {
    // The chain needs points from left to right, and sorting also brings equal points together for
    // unique to remove.
    std::sort(p.begin(), p.end(), [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    // One or two distinct points enclose no area and are returned as they are.
    if (p.size() < 3) return p;
    auto cross = [](const Vector2& o, const Vector2& a, const Vector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Room for both chains before the repeated end point is cut off.
    std::vector<Vector2> h(2 * p.size());
    size_t k = 0;
    // The lower chain. A point is dropped when the next one makes no left turn there, so points on
    // a straight edge go too.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The upper chain runs back from the last point but one; t stops it from removing points of
    // the finished lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The upper chain ends on the starting point again. A unit square fills five entries here and
    // keeps four.
    h.resize(k - 1);
    return h;
}

}  // namespace

void NavGeometry::AddTriangles(const std::vector<Vector3>& points, const std::vector<uint32_t>& triangles,
                               const Matrix4& toWorld) {
    // Taken before the points are appended, so that this shape's indices start after those of
    // earlier shapes.
    const uint32_t base = uint32_t(vertices.size());
    for (const Vector3& p : points) vertices.push_back(Apply(toWorld, p));
    // A mirroring transform turns the winding over; keep floors facing up.
    const bool flip = glm::determinant(Matrix4(toWorld)) < 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        // A triangle naming a missing point is skipped whole, so fewer indices may be added than
        // were passed in.
        if (triangles[i] >= points.size() || triangles[i + 1] >= points.size() || triangles[i + 2] >= points.size())
            continue;
        indices.push_back(base + triangles[i]);
        // Exchanging the last two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1).
        indices.push_back(base + triangles[flip ? i + 2 : i + 1]);
        indices.push_back(base + triangles[flip ? i + 1 : i + 2]);
    }
}

void NavGeometry::AddBox(const Matrix4& toWorld, const Vector3& center, const Vector3& size) {
    // Each row goes round the edge of one face, so the diagonal from its first to its third corner
    // splits it into two triangles. The rows are the low and high sides of x, then y, then z.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const std::array<Vector3, 8> c = BoxCorners(toWorld, center, size);
    const Vector3 mid = Apply(toWorld, center);
    const uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), c.begin(), c.end());
    for (const auto& f : kFaces) {
        for (const auto& t : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            const Vector3 &a = c[size_t(t[0])], &b = c[size_t(t[1])], &d = c[size_t(t[2])];
            // Recast reads a triangle as facing where cross(b - a, c - a) points.
            const bool outward = Dot(Cross(b - a, d - a), (a + b + d) / 3.0f - mid) >= 0;
            indices.push_back(base + uint32_t(t[0]));
            indices.push_back(base + uint32_t(outward ? t[1] : t[2]));
            indices.push_back(base + uint32_t(outward ? t[2] : t[1]));
        }
    }
}

// Stores an upright prism around the box: its outline on the ground and its height range. A tilted
// box therefore takes up more room than the box itself.
void NavGeometry::AddVolume(const Matrix4& toWorld, const Vector3& center, const Vector3& size) {
    const std::array<Vector3, 8> c = BoxCorners(toWorld, center, size);
    Volume v;
    v.minY = kInfinity;
    v.maxY = -kInfinity;
    std::vector<Vector2> ground;
    for (const Vector3& p : c) {
        // The second component of a ground point is world z, not height.
        ground.emplace_back(p.x, p.z);
        v.minY = std::min(v.minY, p.y);
        v.maxY = std::max(v.maxY, p.y);
    }
    // An upright box's eight corners fall on four ground points; a tilted one can have six on its
    // outline.
    v.footprint = Hull(ground);
    volumes.push_back(std::move(v));
}

// Covers the settings and the exact bytes of the input in the order it was added, so the same
// shapes added in another order normally hash differently.
uint64_t NavGeometry::Hash(const NavSettings& s) const {
    const float settings[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    const uint32_t version = 1;
    uint64_t h = Fnv1a(&version, sizeof version);
    h = Fnv1a(settings, sizeof settings, h);
    // The counts fix where each array ends, so bytes moving from one to the next still change the
    // input to the hash.
    const uint64_t counts[] = {vertices.size(), indices.size(), volumes.size()};
    h = Fnv1a(counts, sizeof counts, h);
    if (!vertices.empty()) h = Fnv1a(vertices.data(), vertices.size() * sizeof(Vector3), h);
    if (!indices.empty()) h = Fnv1a(indices.data(), indices.size() * sizeof(uint32_t), h);
    for (const Volume& v : volumes) {
        const float ys[] = {v.minY, v.maxY};
        h = Fnv1a(ys, sizeof ys, h);
        if (!v.footprint.empty()) h = Fnv1a(v.footprint.data(), v.footprint.size() * sizeof(Vector2), h);
    }
    return h;
}

float NavMeshPath::Length() const {
    // No corners or a single one gives 0, since the sum starts at the second corner.
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += Distance(corners[i - 1], corners[i]);
    return d;
}

// The static queries hold no state and go to the NavSystem of whichever world is current at the
// call.
bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance, int areaMask) {
    return World::current().GetSystem<NavSystem>().SamplePosition(source, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavMeshPath* path) {
    return World::current().GetSystem<NavSystem>().CalculatePath(from, to, areaMask, path);
}

bool NavMesh::Raycast(const Vector3& source, const Vector3& target, NavMeshHit* hit, int areaMask) {
    return World::current().GetSystem<NavSystem>().Raycast(source, target, hit, areaMask);
}

}  // namespace quill
