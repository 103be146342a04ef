// Scene markers for baking: NavMeshObstacle (a door: while enabled, its box cannot be walked
// through) and NavMeshSurface (bake this object's mesh and its colliders).
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/mesh_data.h"
#include "engine/core/component.h"
#include "engine/nav/nav_mesh.h"

namespace quill {

// The box is baked as polygons of its own; enabling the component closes them, disabling
// opens them. Colliders on this object and below it are not baked (the door leaf moves).
class NavMeshObstacle : public Component {
public:
    Vector3 center{0, 0, 0};  // metres, local
    Vector3 size{1, 1, 1};    // metres, local, each > 0
    bool carve = true;        // cut the box out of the mesh while enabled (only carving obstacles block)

    static void Describe(Fields<NavMeshObstacle>& f) {
        f("center", &NavMeshObstacle::center)("size", &NavMeshObstacle::size)("carve", &NavMeshObstacle::carve);
    }

    // Adds this box's volume in world space to a bake.
    void AddTo(NavGeometry& geometry) const;
    bool blocking() const { return carve && isActiveAndEnabled(); }

    void OnEnable() override;
    void OnDisable() override;
};

// Bakes its object's mesh (when set) and the colliders of its object and children even
// when they are not marked static.
class NavMeshSurface : public Component {
public:
    Asset<MeshData> mesh;            // optional: triangles in this object's space
    bool collectColliders = true;    // bake the colliders below this object too

    static void Describe(Fields<NavMeshSurface>& f) {
        f("mesh", &NavMeshSurface::mesh)("collectColliders", &NavMeshSurface::collectColliders);
    }
};

}  // namespace quill
