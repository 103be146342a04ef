// Gathering the bake input from a scene.
#include "engine/nav/nav_geometry.h"

#include <array>

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace quill {

namespace {

// Objects that move or belong to a character or a door: never baked.
bool UnderMover(const GameObject& o) {
    // The walk starts at the object itself and goes on to the root, so one agent or carving
    // obstacle high up keeps its whole subtree out of the bake. An obstacle that does not carve
    // does not end the walk.
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        if (g.GetComponent<NavMeshAgent>()) return true;
        if (const NavMeshObstacle* ob = g.GetComponent<NavMeshObstacle>(); ob && ob->carve) return true;
    }
    return false;
}

// Baked when marked static or under a NavMeshSurface that collects colliders.
bool MarkedForBaking(const GameObject& o) {
    // The object's own mark settles it without a walk; otherwise a surface on the object or on an
    // ancestor is enough.
    if (o.isStatic) return true;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        for (const NavMeshSurface* s : t->gameObject().GetComponents<NavMeshSurface>())
            if (s->enabled() && s->collectColliders) return true;
    return false;
}

// A convex shape from points on it: every triangle turned to face away from its centre.
void AddConvex(NavGeometry& out, const std::vector<Vector3>& points, const std::vector<uint32_t>& triangles,
               const Matrix4& toWorld, const Vector3& centre) {
    // Triangles before this index belong to earlier shapes with other centres, so only those from
    // here on may be turned.
    const size_t first = out.indices.size();
    out.AddTriangles(points, triangles, toWorld);
    // The centre goes through the same transform as the points, since the facing test below
    // compares world positions.
    const Vector3 mid = Vector3(toWorld * Vector4(centre, 1));
    for (size_t i = first; i + 2 < out.indices.size(); i += 3) {
        const Vector3& a = out.vertices[out.indices[i]];
        const Vector3& b = out.vertices[out.indices[i + 1]];
        const Vector3& c = out.vertices[out.indices[i + 2]];
        // A negative dot product means the normal points back towards the centre; swapping two
        // corners reverses it. This also corrects mirrored transforms, but holds only for convex
        // shapes with the centre inside.
        if (Dot(Cross(b - a, c - a), (a + b + c) / 3.0f - mid) < 0) std::swap(out.indices[i + 1], out.indices[i + 2]);
    }
}

// A capsule along local axis `axis` (a sphere when the straight part is 0), as rings of
// 12 points: 3 rings per cap plus the poles.
void AddCapsule(NavGeometry& out, const Matrix4& toWorld, const Vector3& centre, float radius, float straight,
                int axis) {
    constexpr int kSides = 12;
    constexpr int kCapRings = 3;
    std::vector<Vector3> pts;
    auto place = [&](float along, float r, float angle) {
        Vector3 p(0, 0, 0);
        // The two axes across the capsule, taken cyclically: axis 1 gives u = 2 and v = 0.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        p[axis] = along;
        p[u] = r * std::cos(angle);
        p[v] = r * std::sin(angle);
        return centre + p;
    };
    std::vector<std::pair<float, float>> rings;  // (along, ring radius), bottom to top
    // Counting down puts the ring nearest the pole first. The angles are 67.5, 45 and 22.5
    // degrees, so with radius 1 the first ring lies about 0.92 below the straight part and is
    // about 0.38 wide in radius.
    for (int i = kCapRings; i >= 1; --i) {
        const float a = kPi / 2 * float(i) / float(kCapRings + 1);
        rings.emplace_back(-straight / 2 - radius * std::sin(a), radius * std::cos(a));
    }
    rings.emplace_back(-straight / 2, radius);
    // A sphere has one equator; a second ring at the same height would add a band of triangles
    // without area.
    if (straight > 0) rings.emplace_back(straight / 2, radius);
    for (int i = 1; i <= kCapRings; ++i) {
        const float a = kPi / 2 * float(i) / float(kCapRings + 1);
        rings.emplace_back(straight / 2 + radius * std::sin(a), radius * std::cos(a));
    }
    for (const auto& [along, r] : rings)
        for (int k = 0; k < kSides; ++k) pts.push_back(place(along, r, 2 * kPi * float(k) / kSides));
    // The poles follow all ring points: a sphere has 7 rings of 12, so they are points 84 and 85.
    const uint32_t bottom = uint32_t(pts.size()), top = bottom + 1;
    pts.push_back(place(-straight / 2 - radius, 0, 0));
    pts.push_back(place(straight / 2 + radius, 0, 0));
    std::vector<uint32_t> tris;
    const uint32_t n = kSides;
    for (uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (uint32_t k = 0; k < n; ++k) {
            // One quad between ring r and the next. The remainder closes the ring: r = 0, k = 11
            // gives a = 11, b = 0, c = 23, d = 12.
            const uint32_t a = r * n + k, b = r * n + (k + 1) % n, c = a + n, d = b + n;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    const uint32_t last = uint32_t(rings.size() - 1) * n;
    for (uint32_t k = 0; k < n; ++k) {
        tris.insert(tris.end(), {bottom, (k + 1) % n, k});
        tris.insert(tris.end(), {top, last + k, last + (k + 1) % n});
    }
    AddConvex(out, pts, tris, toWorld, centre);
}

void AddCollider(NavGeometry& out, const Collider& c) {
    const ColliderShape shape = c.shapeParams();
    const Matrix4 toWorld = c.transform().localToWorldMatrix();
    switch (shape.kind) {
        case ColliderShape::Kind::Box:
            // A negative size counts as zero.
            out.AddBox(toWorld, shape.center, glm::max(shape.size, Vector3(0)));
            break;
        case ColliderShape::Kind::Sphere:
            // With no straight part the axis only decides where the poles lie.
            AddCapsule(out, toWorld, shape.center, shape.size.x, 0, 1);
            break;
        case ColliderShape::Kind::Capsule: {
            const float r = shape.size.x;
            // The height includes both caps: height 2 with radius 0.5 leaves 1 of straight part,
            // and a height below the diameter gives a sphere. The clamp keeps the axis a valid
            // vector index.
            AddCapsule(out, toWorld, shape.center, r, std::max(0.0f, shape.size.y - 2 * r), Clamp(shape.direction, 0, 2));
            break;
        }
        case ColliderShape::Kind::Mesh:
            // A mesh need not be convex, so its own winding is kept rather than turned about a
            // centre.
            if (shape.mesh) out.AddTriangles(shape.mesh->positions, shape.mesh->indices, toWorld);
            break;
    }
}

}  // namespace

void CollectSceneGeometry(const World& world, NavGeometry& out, std::vector<Ref<NavMeshObstacle>>* owners) {
    // Every carving obstacle gets its volume, open or closed, so it can change later.
    for (NavMeshObstacle* ob : world.FindObjectsOfType<NavMeshObstacle>(true)) {
        if (!ob->carve) continue;
        ob->AddTo(out);
        // Pushed in step with the volumes, so the order of owners follows the order in which they
        // were added.
        if (owners) owners->push_back(ob);
    }
    for (const GameObject* o : world.objects()) {
        // This comes before both kinds of input, so a mover's surface meshes are left out as well
        // as its colliders.
        if (!o->activeInHierarchy() || o->destroyQueued() || UnderMover(*o)) continue;
        for (const NavMeshSurface* s : o->GetComponents<NavMeshSurface>())
            if (s->enabled() && s->mesh)
                out.AddTriangles(s->mesh->positions, s->mesh->indices, o->transform().localToWorldMatrix());
        // Static, solid colliders: a rigid body above them moves them, triggers are not solid.
        const std::vector<Collider*> colliders = o->GetComponents<Collider>();
        if (colliders.empty() || !MarkedForBaking(*o) || o->GetComponentInParent<Rigidbody>()) continue;
        for (const Collider* c : colliders)
            if (c->enabled() && !c->isTrigger) AddCollider(out, *c);
    }
}

}  // namespace quill
