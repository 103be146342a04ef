// The navigation mesh as game code sees it: bake settings, the triangle input, and the
// static queries (nearest point on the mesh, path between two points, ray along the surface).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/math/math.h"

namespace quill {

// How a scene's mesh is baked: the scene file's "nav" settings block.
struct NavSettings {
    float agentRadius = 0.5f;   // metres, > 0: the mesh keeps this far from walls
    float agentHeight = 2.0f;   // metres, > 0: least headroom over walkable floor
    float agentClimb = 0.4f;    // metres, >= 0: highest step walked up
    float agentSlope = 45;      // degrees, 0..89: steepest walkable slope
    float cellSize = 0.2f;      // metres, 0.02..2: horizontal voxel size
    float cellHeight = 0.1f;    // metres, 0.01..2: vertical voxel size
    bool bake = true;           // bake from the scene's geometry when it loads
    bool debugView = false;     // show the mesh and the agents' paths from the start (F9 toggles)

    static void Describe(Fields<NavSettings>& f) {
        f("agentRadius", &NavSettings::agentRadius)("agentHeight", &NavSettings::agentHeight)
         ("agentClimb", &NavSettings::agentClimb)("agentSlope", &NavSettings::agentSlope)
         ("cellSize", &NavSettings::cellSize)("cellHeight", &NavSettings::cellHeight)("bake", &NavSettings::bake)
         ("debugView", &NavSettings::debugView);
    }
    // Empty when usable, else what is wrong ("agentRadius must be > 0").
    std::string Check() const;
};

// World-space triangles to bake, plus the volumes (doors) that become polygons of their own
// so they can be closed and opened later.
struct NavGeometry {
    struct Volume {
        std::vector<Vector2> footprint;  // convex outline on the ground (x, z)
        float minY = 0, maxY = 0;        // metres, world
    };
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;   // triangles, clockwise seen from above for floors
    std::vector<Volume> volumes;

    void AddTriangles(const std::vector<Vector3>& points, const std::vector<uint32_t>& triangles, const Matrix4& toWorld);
    // A box of the given centre and size in the space of toWorld: 12 outward-facing triangles.
    void AddBox(const Matrix4& toWorld, const Vector3& center, const Vector3& size);
    // The volume covered by a box (its ground outline and height range).
    void AddVolume(const Matrix4& toWorld, const Vector3& center, const Vector3& size);
    size_t triangleCount() const { return indices.size() / 3; }
    // A hash of the geometry and the settings: the cache key.
    uint64_t Hash(const NavSettings& settings) const;
};

struct NavMeshHit {
    Vector3 position{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = kInfinity;
    int mask = 0;      // the area bit of the polygon found
    bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };
template <> struct EnumNames<NavMeshPathStatus> {
    static constexpr const char* names[] = {"PathComplete", "PathPartial", "PathInvalid"};
};

struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners;  // start, turning points, end
    void ClearCorners() { corners.clear(); status = NavMeshPathStatus::PathInvalid; }
    float Length() const;
};

// Queries on the current world's mesh.
class NavMesh {
public:
    static constexpr int AllAreas = -1;
    static constexpr int WalkableArea = 0;   // the one area the baker makes

    // The nearest point of the mesh within maxDistance of source.
    static bool SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance, int areaMask);
    // A path from a point near the mesh to another; partial when the goal cannot be reached
    // (it ends at the reachable point nearest the goal); false when there is none.
    static bool CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavMeshPath* path);
    // Walks a straight line along the surface; true, with the wall hit, when it stops short.
    static bool Raycast(const Vector3& source, const Vector3& target, NavMeshHit* hit, int areaMask);
};

}  // namespace quill
