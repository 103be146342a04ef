// The crowd of agents on a navigation mesh: Detour's path corridors, wall boundaries,
// neighbour grid, path queue and velocity sampling, stepped in the order Detour's own crowd
// steps them. The per-agent phases of a step (the path check, neighbours and corners,
// steering, avoidance, the collision pushes, the move along the mesh) run in pieces on a
// JobPool: each phase reads only what earlier phases wrote and writes only its own agent,
// and each worker has its own mesh query and avoidance sampler, so a step gives the same
// result on any number of threads.
// Off-mesh links are not baked (the bake refuses them), so agents only ever walk.
#pragma once

#include <DetourCrowd.h>

#include <memory>
#include <vector>

namespace quill {

class JobPool;

class NavCrowd {
public:
    NavCrowd();
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    bool Init(int maxAgents, float maxAgentRadius, dtNavMesh* nav);
    int capacity() const { return maxAgents_; }

    // The slot of a new agent placed on the mesh nearest pos, or -1 when the crowd is full.
    int AddAgent(const float* pos, const dtCrowdAgentParams& params);
    void RemoveAgent(int idx);
    void SetAgentParams(int idx, const dtCrowdAgentParams& params);
    // A path to (ref, pos) is planned over the next steps; false for no polygon.
    bool RequestMoveTarget(int idx, dtPolyRef ref, const float* pos);
    bool ResetMoveTarget(int idx);
    // For the next step only: the agent may go on with the neighbours, walls and corners it
    // found in its last step, as long as its path ends where it did and it is clear of its
    // next corner (a far agent that does not need to look round every frame).
    void KeepSurroundings(int idx, bool keep);

    const dtCrowdAgent* agent(int idx) const { return idx >= 0 && idx < maxAgents_ ? &agents_[idx] : nullptr; }
    dtCrowdAgent* editableAgent(int idx) { return idx >= 0 && idx < maxAgents_ ? &agents_[idx] : nullptr; }

    // Avoidance settings slots, chosen by an agent's obstacleAvoidanceType.
    void SetAvoidance(int slot, const dtObstacleAvoidanceParams& params);
    const dtObstacleAvoidanceParams& avoidance(int slot) const { return avoidance_[slot]; }
    // Query filters, chosen by an agent's queryFilterType.
    dtQueryFilter& filter(int type) { return filters_[type]; }

    // Steps every agent by dt seconds; jobs (may be null) share out the per-agent phases.
    void Update(float dt, JobPool* jobs);

private:
    struct Worker;
    // What an agent's corners were found for: the path's end and the state of its request.
    struct Found {
        bool valid = false;
        bool keep = false;  // KeepSurroundings for this step
        dtPolyRef lastPoly = 0;
        float target[3] = {0, 0, 0};
        unsigned char targetState = 0;
    };
    bool MayKeep(const dtCrowdAgent& ag, const Found& found) const;

    void UpdateMoveRequests();
    void UpdateTopologyOptimization(float dt);
    bool RequestMoveTargetReplan(int idx, dtPolyRef ref, const float* pos);
    void CheckPathValidity(dtCrowdAgent& ag, Worker& w, float dt);
    void FindNeighboursAndCorners(dtCrowdAgent& ag, Worker& w);
    void Steer(dtCrowdAgent& ag);
    void PlanVelocity(dtCrowdAgent& ag, Worker& w);
    void CollisionPush(dtCrowdAgent& ag) const;
    void MoveAlongMesh(dtCrowdAgent& ag, Worker& w);
    void EnsureWorkers(int count);
    int Index(const dtCrowdAgent* ag) const { return int(ag - agents_.get()); }
    const dtQueryFilter* FilterOf(const dtCrowdAgent& ag) const { return &filters_[ag.params.queryFilterType]; }

    int maxAgents_ = 0;
    dtNavMesh* nav_ = nullptr;
    std::unique_ptr<dtCrowdAgent[]> agents_;
    std::vector<Found> found_;                // by slot
    std::vector<dtCrowdAgent*> active_;       // this step's active agents, by slot
    std::vector<std::unique_ptr<Worker>> workers_;  // [0] also does the sequential work
    dtPathQueue pathQueue_;
    dtObstacleAvoidanceParams avoidance_[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    dtQueryFilter filters_[DT_CROWD_MAX_QUERY_FILTER_TYPE];
    dtProximityGrid* grid_ = nullptr;
    std::vector<dtPolyRef> pathResult_;
    float placementExtents_[3] = {0, 0, 0};
};

}  // namespace quill
