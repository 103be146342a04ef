// Collider components: box, sphere, capsule and mesh shapes with a trigger flag and a
// material. Colliders on an object and its children belong to the nearest rigid body
// above them (they move as one body); the others are static. Each takes its object's layer.
//
// Shape fields (center, size, radius, height, direction, mesh, convex, isTrigger) may be
// written directly on a body's collider, or on any collider in the frame it was added: the
// physics picks the change up at its next sync (the start of each physics step). A static
// collider is not looked at again until its object changes, so later writes to it go
// through the setters or Refresh(), which apply them at once. Sizes scale with the object's
// scale.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/assets/asset.h"
#include "engine/assets/mesh_data.h"
#include "engine/core/component.h"
#include "engine/math/bounds.h"
#include "engine/physics/material.h"

namespace quill {

class Rigidbody;
struct ColliderState;

// The parameters a collider's physics shape is built from (object scale aside).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};  // box: size; sphere: (radius, 0, 0); capsule: (radius, height, 0)
    int direction = 1;      // capsule axis: 0 X, 1 Y, 2 Z
    const MeshData* mesh = nullptr;
    bool convex = false;
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;  // reports overlaps, never pushes
    PhysicMaterial material;

    // World-space box around the shape, from the transform as it is now.
    Bounds bounds() const;
    // The rigid body this collider moves with; null for a static or disabled collider.
    Rigidbody* attachedRigidbody() const;
    // The point of the shape nearest to p (p itself when inside); meshes use their bounds.
    Vector3 ClosestPoint(const Vector3& p) const;
    // Hands field changes to the physics now rather than at the next sync.
    void Refresh();

    virtual ColliderShape shapeParams() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Physics bookkeeping.
    uint32_t colliderId() const { return id_; }
    ColliderState* physicsState() const { return state_.get(); }

protected:
    template <class T> static void DescribeCollider(Fields<T>& f) {
        f("isTrigger", &Collider::isTrigger)("material", &Collider::material);
    }

private:
    uint32_t id_;
    std::unique_ptr<ColliderState> state_;
};

class BoxCollider : public Collider {
public:
    Vector3 center{0, 0, 0};  // metres, in the object's space
    Vector3 size{1, 1, 1};    // metres per axis, >= 0

    void setCenter(const Vector3& c) { center = c; Refresh(); }
    void setSize(const Vector3& s) { size = s; Refresh(); }
    ColliderShape shapeParams() const override;
    static void Describe(Fields<BoxCollider>& f) {
        DescribeCollider(f);
        f("center", &BoxCollider::center)("size", &BoxCollider::size);
    }
};

class SphereCollider : public Collider {
public:
    Vector3 center{0, 0, 0};  // metres, in the object's space
    float radius = 0.5f;      // metres, >= 0

    void setCenter(const Vector3& c) { center = c; Refresh(); }
    void setRadius(float r) { radius = r; Refresh(); }
    ColliderShape shapeParams() const override;
    static void Describe(Fields<SphereCollider>& f) {
        DescribeCollider(f);
        f("center", &SphereCollider::center)("radius", &SphereCollider::radius).min(0);
    }
};

// Height includes both caps; below 2 x radius the capsule is a sphere.
class CapsuleCollider : public Collider {
public:
    Vector3 center{0, 0, 0};  // metres, in the object's space
    float radius = 0.5f;      // metres, >= 0
    float height = 2;         // metres, end to end, >= 0
    int direction = 1;        // axis: 0 X, 1 Y, 2 Z

    void setCenter(const Vector3& c) { center = c; Refresh(); }
    void setRadius(float r) { radius = r; Refresh(); }
    void setHeight(float h) { height = h; Refresh(); }
    void setDirection(int d) { direction = d; Refresh(); }
    ColliderShape shapeParams() const override;
    static void Describe(Fields<CapsuleCollider>& f) {
        DescribeCollider(f);
        f("center", &CapsuleCollider::center)("radius", &CapsuleCollider::radius).min(0)
         ("height", &CapsuleCollider::height).min(0)
         ("direction", &CapsuleCollider::direction);
    }
};

// A static triangle mesh, or its convex hull when convex is set. Only convex meshes can
// push or be pushed by a rigid body they belong to; a concave one under a rigid body
// moves with it but acts like a moving static wall. Rays hit front faces only.
class MeshCollider : public Collider {
public:
    Asset<MeshData> mesh;
    bool convex = false;

    void setMesh(std::shared_ptr<const MeshData> data) { mesh.ptr = std::move(data); Refresh(); }
    ColliderShape shapeParams() const override;
    static void Describe(Fields<MeshCollider>& f) {
        DescribeCollider(f);
        f("mesh", &MeshCollider::mesh)("convex", &MeshCollider::convex);
    }
};

}  // namespace quill
