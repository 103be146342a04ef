// The navigation service of a world: bakes the scene's mesh when it loads (or takes it from
// the cache), answers queries, steps the crowd of agents after the frame's updates and
// opens and closes door polygons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace quill {

class JobPool;
class NavCrowd;
class NavMeshAgent;
class NavMeshObstacle;

struct NavBakeInfo {
    bool baked = false;
    bool fromCache = false;
    uint64_t hash = 0;
    std::string cachePath;
    std::string cacheNote;   // why the cache was not used ("no cached mesh", "... is corrupt")
    size_t triangles = 0;
    int polygons = 0;
    double milliseconds = 0;
    std::string error;       // why there is no mesh
};

class NavSystem : public WorldSystem {
public:
    explicit NavSystem(World& world);
    ~NavSystem() override;

    NavSettings settings;     // this scene's, from its "nav" settings block
    bool useCache = true;     // read and write baked meshes on disk

    // --- baking ---
    // Bakes the world's static geometry (static colliders, NavMeshSurface meshes, obstacle boxes).
    bool BakeScene();
    // Bakes given geometry; owners[i], when given, opens and closes geometry.volumes[i].
    bool Bake(const NavGeometry& geometry, const std::vector<Ref<NavMeshObstacle>>& owners = {});
    void ClearMesh();
    bool hasMesh() const { return mesh_ != nullptr; }
    const NavBakeInfo& lastBake() const { return bake_; }
    // What BakeScene would bake.
    void CollectGeometry(NavGeometry& out, std::vector<Ref<NavMeshObstacle>>* owners = nullptr) const;

    // --- queries (NavMesh forwards here) ---
    bool SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance, int areaMask);
    bool CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavMeshPath* path);
    bool Raycast(const Vector3& source, const Vector3& target, NavMeshHit* hit, int areaMask);

    // --- agents and obstacles (their components call these) ---
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    bool RequestDestination(NavMeshAgent& agent, const Vector3& target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, const Vector3& position);
    void ObstacleChanged(NavMeshObstacle& obstacle, bool blocking);
    size_t agentCount() const { return agents_.size(); }

    // --- avoidance by distance ---
    // Where the player is. Agents farther from it than avoidanceNear steer around each other
    // with fewer samples, every avoidanceFarInterval-th frame, and skip path shortcuts by
    // sight; nearer ones (and all, without a focus) avoid fully every frame. They all still
    // keep apart and stay off the walls.
    void SetFocus(const Vector3& point) { focus_ = point; hasFocus_ = true; }
    void ClearFocus() { hasFocus_ = false; }
    const Vector3* focus() const { return hasFocus_ ? &focus_ : nullptr; }
    float avoidanceNear = 15;      // metres, >= 0
    int avoidanceFarInterval = 3;  // frames, >= 1

    // Threads that share the crowd's per-agent work (the calling one included); the agents
    // move the same for any count.
    int threads = 1;

    // --- debug view ---
    bool debugView = false;   // the windowed build draws it; F9 toggles
    struct DebugLine {
        Vector3 a, b;
        Color color;
    };
    // Mesh polygon edges (closed doors in red) and every agent's path.
    void DebugLines(std::vector<DebugLine>& out) const;

    // --- the frame ---
    void AfterUpdate() override;
    void SceneLoaded() override;
    void SceneUnloaded() override;
    // Steps the crowd by dt seconds and moves the agents' objects (AfterUpdate does it with deltaTime).
    void StepAgents(float dt);

    // The Detour objects, for tests and benchmarks that check against the library itself.
    dtNavMesh* detourMesh() const { return mesh_.get(); }
    NavCrowd* crowd() const { return crowd_.get(); }

    // Internal: the query used by the agents' path measurements.
    dtNavMeshQuery* detourQuery() const { return query_.get(); }
    const dtQueryFilter* agentFilter() const;

private:
    struct MeshDeleter { void operator()(dtNavMesh* m) const; };
    struct QueryDeleter { void operator()(dtNavMeshQuery* q) const; };
    struct Volume {
        Ref<NavMeshObstacle> owner;
        std::vector<unsigned int> polys;
        bool blocked = false;
    };

    bool EnsureMesh();
    bool LoadData(std::vector<unsigned char>& data);
    void FindVolumePolys(const NavGeometry& geometry, const std::vector<Ref<NavMeshObstacle>>& owners);
    void ApplyVolumeFlags();
    void RebuildCrowd(int capacity);
    bool Place(NavMeshAgent& agent, const Vector3& feet);
    void Unplace(NavMeshAgent& agent);
    void SyncParams(NavMeshAgent& agent);
    void Turn(NavMeshAgent& agent, Transform& t, const Vector3& flatVelocity, float dt);
    void Replan(NavMeshAgent& agent);
    Vector3 PlacementExtents() const;
    Vector3 DestinationExtents() const;
    unsigned int Nearest(const Vector3& p, const Vector3& extents, const dtQueryFilter& filter, Vector3& onMesh) const;
    bool DestinationOnMesh(const Vector3& target, const dtQueryFilter& filter, unsigned int& ref, Vector3& onMesh,
                           bool& moved) const;

    World& world_;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<NavCrowd> crowd_;
    std::unique_ptr<JobPool> jobs_;         // while threads > 1
    std::unique_ptr<dtQueryFilter> walkFilter_;
    int crowdCapacity_ = 0;
    std::vector<NavMeshAgent*> agents_;     // enabled agents, placed or waiting for a mesh
    std::vector<Volume> volumes_;
    std::vector<float> straight_;           // corner buffer of path queries
    NavBakeInfo bake_;
    Vector3 focus_{0, 0, 0};
    bool hasFocus_ = false;
    uint64_t steps_ = 0;                    // crowd steps taken, for the far agents' turns
    bool bakeTried_ = false;                // this scene's geometry was baked (or failed)
};

}  // namespace quill
