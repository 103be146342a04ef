// NavCrowd: the crowd step, phase by phase.
#include "engine/nav/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <cstring>

#include "engine/core/jobs.h"

namespace quill {

namespace {

// Moves a crowd of agents over a Detour navigation mesh. Update collects the active agents and
// takes them through path checks, path planning, neighbours and steering, velocity sampling,
// integration, collision and a final move along the mesh. Per-agent phases can run on a job pool
// with one Worker per thread, so they may write only to their own agent and its Found entry;
// phases that use shared state, such as the path queue or the grid, run on the calling thread. The
// phase order matters because later phases read velocities, corners and positions left by earlier
// ones. Init has to succeed before agents are added.
constexpr int kMaxPathResult = 256;
// Much larger than the workers' pools, because the queue plans whole paths across the mesh.
constexpr int kMaxPathQueueNodes = 4096;
constexpr int kMaxCommonNodes = 512;      // the queries are local searches
constexpr int kMaxItersPerUpdate = 100;   // path queue iterations per step
constexpr int kGrain = 8;                 // agents per piece of a parallel phase

// Agents that lost the mesh are in another state, and the phases use this test to pass over them.
bool Walking(const dtCrowdAgent& ag) { return ag.state == DT_CROWDAGENT_STATE_WALKING; }
// A failed or still waiting target is not in this list: such an agent keeps its corridor and goes
// on following it.
bool NoPath(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_NONE || ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY;
}

void Integrate(dtCrowdAgent& ag, float dt) {
    // Reach the wanted velocity no faster than the acceleration allows.
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    // Below this speed the agent is stopped dead, which keeps it from creeping.
    if (dtVlen(ag.vel) > 0.0001f) dtVmad(ag.npos, ag.npos, ag.vel, dt);
    else dtVset(ag.vel, 0, 0, 0);
}

// The result is capped at range, and range is also the answer when the corners found do not reach
// the end of the path. Steer therefore slows down only for the real end and not for a corner on
// the way.
float DistanceToGoal(const dtCrowdAgent& ag, float range) {
    if (!ag.ncorners) return range;
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        return dtMin(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), range);
    return range;
}

// Towards the first corner, bent towards the second so the agent starts the turn early.
void SmoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    // With a single corner both points are the same, and the result simply heads for it.
    const float* p1 = &ag.cornerVerts[dtMin(1, ag.ncorners - 1) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    // Half of len0 is taken off along the direction to the second corner. With the first corner at
    // (4, 0) and the second at (4, 3) from the agent, dir1 is (0.8, 0.6) and 2 times that comes
    // off, leaving (2.4, -1.2) before it is normalised. The heading swings out on the side away
    // from the second corner.
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void StraightSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

// Keeps the nearest maxNeis, sorted by distance.
int AddNeighbour(int idx, float dist, dtCrowdNeighbour* neis, int nneis, int maxNeis) {
    dtCrowdNeighbour* nei = nullptr;
    // Three cases: an empty list, a place at the end, or an insertion that shifts farther entries
    // back. Returns the new count.
    if (!nneis) {
        nei = &neis[nneis];
    } else if (dist >= neis[nneis - 1].dist) {
        if (nneis >= maxNeis) return nneis;
        nei = &neis[nneis];
    } else {
        int i = 0;
        while (i < nneis && dist > neis[i].dist) ++i;
        const int tgt = i + 1;
        // Limits the move to the array, so in a full list the farthest entry drops off. With 6 of
        // 6 taken and a new entry at slot 2, three entries move and the sixth is overwritten.
        const int n = dtMin(nneis - i, maxNeis - tgt);
        if (n > 0) std::memmove(&neis[tgt], &neis[i], sizeof(dtCrowdNeighbour) * size_t(n));
        nei = &neis[i];
    }
    *nei = {};
    nei->idx = idx;
    nei->dist = dist;
    return dtMin(nneis + 1, maxNeis);
}

// Into a queue of at most maxQueue agents, the longest waiting first (by key).
template <class Key>
int AddToQueue(dtCrowdAgent* ag, dtCrowdAgent** queue, int n, int maxQueue, Key key) {
    // Keys run from largest to smallest. Adding key 2 to the queue 3, 1 gives 3, 2, 1. When the
    // queue is full a smaller or equal key is turned away, and a larger one pushes out the last.
    int slot = 0;
    if (!n) {
        slot = n;
    } else if (key(ag) <= key(queue[n - 1])) {
        if (n >= maxQueue) return n;
        slot = n;
    } else {
        int i = 0;
        while (i < n && key(ag) < key(queue[i])) ++i;
        const int tgt = i + 1;
        const int m = dtMin(n - i, maxQueue - tgt);
        if (m > 0) std::memmove(&queue[tgt], &queue[i], sizeof(dtCrowdAgent*) * size_t(m));
        slot = i;
    }
    queue[slot] = ag;
    return dtMin(n + 1, maxQueue);
}

}  // namespace

// What one thread needs of its own: mesh queries keep a node pool, the sampler its obstacles.
struct NavCrowd::Worker {
    // Both are owned here and stay null until EnsureWorkers fills them in.
    dtNavMeshQuery* query = nullptr;
    dtObstacleAvoidanceQuery* avoid = nullptr;
    // Also runs for a half-built worker that EnsureWorkers gives up on; Detour's free functions
    // accept null.
    ~Worker() {
        dtFreeNavMeshQuery(query);
        dtFreeObstacleAvoidanceQuery(avoid);
    }
};

NavCrowd::NavCrowd() {
    // Every slot starts with the same values, so an agent may name any valid slot before
    // SetAvoidance has been called.
    for (dtObstacleAvoidanceParams& p : avoidance_) {
        p = {};
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 7;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 5;
    }
}

// The grid comes from Detour's allocator and has to go back to it. It is still null when Init
// never got that far.
NavCrowd::~NavCrowd() { dtFreeProximityGrid(grid_); }

bool NavCrowd::Init(int maxAgents, float maxAgentRadius, dtNavMesh* nav) {
    // Agent numbers go into the grid as unsigned short, hence the upper limit. A grid that already
    // exists means Init has run before, and a second call is refused.
    if (maxAgents <= 0 || maxAgents > 65535 || !nav || grid_) return false;
    maxAgents_ = maxAgents;
    nav_ = nav;
    // Wider than an agent: also where a lost agent looks for the mesh again.
    dtVset(placementExtents_, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
    grid_ = dtAllocProximityGrid();
    // Cells are three radii wide and an agent's box two, so the box touches at most two cells
    // along each axis and four in all. That is where four grid items per agent come from, and it
    // holds for radii up to maxAgentRadius.
    if (!grid_ || !grid_->init(maxAgents * 4, maxAgentRadius * 3)) return false;
    // One buffer for all agents, which is fine because only UpdateMoveRequests uses it, on one
    // thread.
    pathResult_.resize(kMaxPathResult);
    if (!pathQueue_.init(kMaxPathResult, kMaxPathQueueNodes, nav)) return false;
    agents_ = std::make_unique<dtCrowdAgent[]>(size_t(maxAgents));
    found_.assign(size_t(maxAgents), Found{});
    // Each corridor gets its path storage once; AddAgent later only resets it when a slot is used
    // again.
    for (int i = 0; i < maxAgents; ++i) {
        agents_[i].active = false;
        if (!agents_[i].corridor.init(kMaxPathResult)) return false;
    }
    // Room for everyone, so refilling the list in each step allocates nothing.
    active_.reserve(size_t(maxAgents));
    EnsureWorkers(1);
    return workers_[0]->query != nullptr;
}

// Only ever grows, so calling it in every step costs nothing once there are enough. If it falls
// short, Update sees fewer workers than pool threads and runs its phases on the calling thread.
void NavCrowd::EnsureWorkers(int count) {
    while (int(workers_.size()) < count) {
        auto w = std::make_unique<Worker>();
        w->query = dtAllocNavMeshQuery();
        w->avoid = dtAllocObstacleAvoidanceQuery();
        // Sized for one agent at a time: its full list of neighbours as circles, and 8 wall
        // segments.
        if (!w->query || dtStatusFailed(w->query->init(nav_, kMaxCommonNodes)) || !w->avoid ||
            !w->avoid->init(DT_CROWDAGENT_MAX_NEIGHBOURS, 8)) {
            if (workers_.empty()) return;
            break;  // the pool's extra threads would find no worker: run on fewer
        }
        workers_.push_back(std::move(w));
    }
}

// Out-of-range slots are ignored. Agents refer to a slot by number, so a change reaches all of its
// users in the next step.
void NavCrowd::SetAvoidance(int slot, const dtObstacleAvoidanceParams& params) {
    if (slot >= 0 && slot < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS) avoidance_[slot] = params;
}

// Takes the lowest free slot, or returns -1 when all are in use. The index stays the agent's name
// until it is removed.
int NavCrowd::AddAgent(const float* pos, const dtCrowdAgentParams& params) {
    int idx = -1;
    for (int i = 0; i < maxAgents_ && idx < 0; ++i)
        if (!agents_[i].active) idx = i;
    if (idx < 0) return -1;
    dtCrowdAgent& ag = agents_[idx];
    // Comes before the search below, which asks for the agent's filter: a reused slot still holds
    // the previous agent's parameters.
    SetAgentParams(idx, params);
    float nearest[3];
    dtPolyRef ref = 0;
    dtVcopy(nearest, pos);
    if (dtStatusFailed(workers_[0]->query->findNearestPoly(pos, placementExtents_, FilterOf(ag), &ref, nearest))) {
        // A failed search puts the agent exactly where the caller asked, without a polygon.
        dtVcopy(nearest, pos);
        ref = 0;
    }
    ag.corridor.reset(ref, nearest);
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.targetReplanTime = 0;
    ag.nneis = 0;
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVcopy(ag.npos, nearest);
    ag.desiredSpeed = 0;
    // Without a polygon near by the agent is still added and its index returned, but the phases
    // pass over it.
    ag.state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
    ag.active = true;
    // Forgets what the slot's previous agent had found. This clears the keep flag too, so
    // KeepSurroundings has to be called after AddAgent.
    found_[size_t(idx)] = {};
    return idx;
}

// Just clears the flag. The other agents' indices do not move, and neighbours that still list this
// one drop it in the next step's search.
void NavCrowd::RemoveAgent(int idx) {
    if (idx >= 0 && idx < maxAgents_) agents_[idx].active = false;
}

void NavCrowd::SetAgentParams(int idx, const dtCrowdAgentParams& params) {
    if (idx < 0 || idx >= maxAgents_) return;
    agents_[idx].params = params;
    // These types select a filter and an avoidance slot, so numbers out of range fall back to 0.
    if (agents_[idx].params.queryFilterType >= DT_CROWD_MAX_QUERY_FILTER_TYPE) agents_[idx].params.queryFilterType = 0;
    if (agents_[idx].params.obstacleAvoidanceType >= DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS)
        agents_[idx].params.obstacleAvoidanceType = 0;
}

// This is only permission: MayKeep still decides in each step whether the old result can serve
// again.
void NavCrowd::KeepSurroundings(int idx, bool keep) {
    if (idx >= 0 && idx < maxAgents_) found_[size_t(idx)].keep = keep;
}

// Only records the wish; the next Update does the searching. Any path still being planned is
// forgotten with its reference. A ref of 0 is refused and leaves the current target as it was.
bool NavCrowd::RequestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
    if (idx < 0 || idx >= maxAgents_ || !ref) return false;
    dtCrowdAgent& ag = agents_[idx];
    ag.targetRef = ref;
    dtVcopy(ag.targetPos, pos);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return true;
}

// Called from a path check with the agent's own index, so nothing is range checked. targetReplan
// makes the quick search build on the path already held. A goal without a polygon goes straight to
// failed.
bool NavCrowd::RequestMoveTargetReplan(int idx, dtPolyRef ref, const float* pos) {
    dtCrowdAgent& ag = agents_[idx];
    ag.targetRef = ref;
    dtVcopy(ag.targetPos, pos);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = true;
    ag.targetState = ref ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
    return true;
}

bool NavCrowd::ResetMoveTarget(int idx) {
    if (idx < 0 || idx >= maxAgents_) return false;
    dtCrowdAgent& ag = agents_[idx];
    ag.targetRef = 0;
    dtVset(ag.targetPos, 0, 0, 0);
    // Steer leaves agents without a target alone, so an old dvel would stay in force and keep the
    // agent walking.
    dtVset(ag.dvel, 0, 0, 0);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
    return true;
}

// --- the sequential phases ---------------------------------------------------------------

void NavCrowd::UpdateMoveRequests() {
    // At most 8 agents hand a request to the queue per step. The others stay in the waiting state
    // while CheckPathValidity adds to their targetReplanTime, so they move up in the order.
    constexpr int kPathMaxAgents = 8;
    dtCrowdAgent* queue[kPathMaxAgents];
    int nqueue = 0;
    dtNavMeshQuery* query = workers_[0]->query;
    for (int i = 0; i < maxAgents_; ++i) {
        dtCrowdAgent* ag = &agents_[i];
        if (!ag->active || ag->state == DT_CROWDAGENT_STATE_INVALID || NoPath(*ag)) continue;
        if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING) {
            const dtPolyRef* path = ag->corridor.getPath();
            const int npath = ag->corridor.getPathCount();
            constexpr int kMaxRes = 32;
            float reqPos[3];
            dtPolyRef reqPath[kMaxRes];
            int reqPathCount = 0;
            // A quick search towards the goal; the queue plans the rest.
            constexpr int kMaxIter = 20;
            // Starts from the corridor's first polygon, the one the agent stands on, and is held
            // to 20 iterations and 32 polygons, so many requests in one step stay cheap.
            query->initSlicedFindPath(path[0], ag->targetRef, ag->npos, ag->targetPos, FilterOf(*ag));
            query->updateSlicedFindPath(kMaxIter, nullptr);
            dtStatus status = 0;
            if (ag->targetReplan)  // keep to the path walked so far where it still holds
                status = query->finalizeSlicedFindPathPartial(path, npath, reqPath, &reqPathCount, kMaxRes);
            else
                status = query->finalizeSlicedFindPath(reqPath, &reqPathCount, kMaxRes);
            if (!dtStatusFailed(status) && reqPathCount > 0) {
                if (reqPath[reqPathCount - 1] != ag->targetRef) {
                    // Partial: aim at the nearest point of the last polygon reached.
                    status = query->closestPointOnPoly(reqPath[reqPathCount - 1], ag->targetPos, reqPos, nullptr);
                    if (dtStatusFailed(status)) reqPathCount = 0;
                } else {
                    dtVcopy(reqPos, ag->targetPos);
                }
            } else {
                reqPathCount = 0;
            }
            // Nothing usable was found: the agent waits on its own polygon, and the queue plans
            // from there.
            if (!reqPathCount) {
                dtVcopy(reqPos, ag->npos);
                reqPath[0] = path[0];
                reqPathCount = 1;
            }
            ag->corridor.setCorridor(reqPos, reqPath, reqPathCount);
            ag->boundary.reset();
            ag->partial = false;
            // The quick search already got to the goal, so the queue is not needed.
            if (reqPath[reqPathCount - 1] == ag->targetRef) {
                ag->targetState = DT_CROWDAGENT_TARGET_VALID;
                ag->targetReplanTime = 0.0f;
            } else {
                ag->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
            }
        }
        // A separate test and not an else, so agents from the block above join in the same step,
        // along with those left over from earlier ones.
        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            nqueue = AddToQueue(ag, queue, nqueue, kPathMaxAgents,
                                [](const dtCrowdAgent* a) { return a->targetReplanTime; });
    }
    for (int i = 0; i < nqueue; ++i) {
        dtCrowdAgent* ag = queue[i];
        // Plans from the end of the quick path and not from the agent, which can walk on
        // meanwhile.
        ag->targetPathqRef = pathQueue_.request(ag->corridor.getLastPoly(), ag->targetRef, ag->corridor.getTarget(),
                                                ag->targetPos, FilterOf(*ag));
        // A refused request changes nothing, so the agent is still waiting and tries again in the
        // next step.
        if (ag->targetPathqRef != DT_PATHQ_INVALID) ag->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }
    // A long search is spread over several steps. Until it is done, its status below is neither
    // failed nor successful and the agent is left as it is.
    pathQueue_.update(kMaxItersPerUpdate);

    for (int i = 0; i < maxAgents_; ++i) {
        dtCrowdAgent* ag = &agents_[i];
        if (!ag->active || NoPath(*ag) || ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
        dtStatus status = pathQueue_.getRequestStatus(ag->targetPathqRef);
        if (dtStatusFailed(status)) {
            // Try again while the goal is still on the mesh.
            ag->targetPathqRef = DT_PATHQ_INVALID;
            ag->targetState = ag->targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
            ag->targetReplanTime = 0.0f;
        } else if (dtStatusSucceed(status)) {
            const dtPolyRef* path = ag->corridor.getPath();
            const int npath = ag->corridor.getPathCount();
            float targetPos[3];
            dtVcopy(targetPos, ag->targetPos);
            dtPolyRef* res = pathResult_.data();
            const int maxRes = int(pathResult_.size());
            bool valid = true;
            int nres = 0;
            status = pathQueue_.getPathResult(ag->targetPathqRef, res, &nres, maxRes);
            if (dtStatusFailed(status) || !nres) valid = false;
            ag->partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
            // The planned path starts where the request was made: the end of the quick path,
            // which must still be the corridor's end.
            if (valid && path[npath - 1] != res[0]) valid = false;
            if (valid) {
                // The corridor's last polygon is also the first of the result, so only npath - 1
                // polygons go in front: A, B, C with C, D, E gives A, B, C, D, E. If that is too
                // long for the buffer, the far end is cut off.
                if (npath > 1) {
                    // The corridor walked meanwhile goes in front of the planned path.
                    if ((npath - 1) + nres > maxRes) nres = maxRes - (npath - 1);
                    std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * size_t(nres));
                    std::memcpy(res, path, sizeof(dtPolyRef) * size_t(npath - 1));
                    nres += npath - 1;
                    // Without the steps that go straight back.
                    for (int j = 0; j < nres; ++j) {
                        // From A, B, C, B, D the detour over C is removed, leaving A, B, D.
                        // Stepping j back by two lets the loop look again at the place where the
                        // ends were joined.
                        if (j - 1 >= 0 && j + 1 < nres && res[j - 1] == res[j + 1]) {
                            std::memmove(res + (j - 1), res + (j + 1), sizeof(dtPolyRef) * size_t(nres - (j + 1)));
                            nres -= 2;
                            j -= 2;
                        }
                    }
                }
                // The path stops short of the goal, so the corridor aims at the closest point it
                // can reach. Only the local copy changes; ag->targetPos keeps the real goal.
                if (res[nres - 1] != ag->targetRef) {
                    float nearest[3];
                    status = query->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr);
                    if (dtStatusSucceed(status)) dtVcopy(targetPos, nearest);
                    else valid = false;
                }
            }
            if (valid) {
                ag->corridor.setCorridor(targetPos, res, nres);
                ag->boundary.reset();
                ag->targetState = DT_CROWDAGENT_TARGET_VALID;
            } else {
                // Not tried again here. CheckPathValidity asks anew only once the corridor stops
                // being valid or the agent had to be put back on the mesh.
                ag->targetState = DT_CROWDAGENT_TARGET_FAILED;
            }
            ag->targetReplanTime = 0.0f;
        }
    }
}

// Improves the path of one agent per step, the one that has waited longest beyond half a second.
// The others keep counting, so when three are due together they are served over three steps.
void NavCrowd::UpdateTopologyOptimization(float dt) {
    if (active_.empty()) return;
    constexpr float kOptTimeThreshold = 0.5f;  // seconds
    constexpr int kOptMaxAgents = 1;
    dtCrowdAgent* queue[kOptMaxAgents];
    int nqueue = 0;
    for (dtCrowdAgent* ag : active_) {
        if (!Walking(*ag) || NoPath(*ag) || !(ag->params.updateFlags & DT_CROWD_OPTIMIZE_TOPO)) continue;
        ag->topologyOptTime += dt;
        if (ag->topologyOptTime >= kOptTimeThreshold)
            nqueue = AddToQueue(ag, queue, nqueue, kOptMaxAgents,
                                [](const dtCrowdAgent* a) { return a->topologyOptTime; });
    }
    for (int i = 0; i < nqueue; ++i) {
        queue[i]->corridor.optimizePathTopology(workers_[0]->query, FilterOf(*queue[i]));
        queue[i]->topologyOptTime = 0;
    }
}

// How far the agent is pushed out of the neighbours it overlaps in one collision pass. It
// reads only where the others stand, which no agent changes until the pass is applied.
void NavCrowd::CollisionPush(dtCrowdAgent& ag) const {
    constexpr float kResolveFactor = 0.7f;
    // Leaves disp untouched, which does no harm because Update adds it only for walking agents.
    if (!Walking(ag)) return;
    dtVset(ag.disp, 0, 0, 0);
    const int idx0 = Index(&ag);
    float w = 0;
    for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent& nei = agents_[ag.neis[j].idx];
        const int idx1 = ag.neis[j].idx;
        float diff[3];
        dtVsub(diff, ag.npos, nei.npos);
        diff[1] = 0;
        float dist = dtVlenSqr(diff);
        if (dist > dtSqr(ag.params.radius + nei.params.radius)) continue;
        dist = dtMathSqrtf(dist);
        float pen = (ag.params.radius + nei.params.radius) - dist;
        if (dist < 0.0001f) {
            // On top of each other: part sideways, each to its own side.
            if (idx0 > idx1) dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
            else dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
            pen = 0.01f;
        } else {
            // Each agent takes half of the overlap, eased by 0.7. With radii of 0.5 and a distance
            // of 0.8 the overlap is 0.2 and pen is 0.0875; times the 0.8 long diff that is a push
            // of 0.07. Both together close 0.14, so a lone pair keeps 30 percent of its overlap
            // after each pass.
            pen = (1.0f / dist) * (pen * 0.5f) * kResolveFactor;
        }
        dtVmad(ag.disp, ag.disp, diff, pen);
        w += 1.0f;
    }
    // The average and not the sum, so an agent hemmed in by many is not thrown far.
    if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
}

// --- the per-agent phases ----------------------------------------------------------------

void NavCrowd::CheckPathValidity(dtCrowdAgent& agent, Worker& w, float dt) {
    // Polygons ahead that are tested in each step. A blockage farther along is noticed only as the
    // agent gets closer.
    constexpr int kCheckLookahead = 10;
    constexpr float kTargetReplanDelay = 1.0f;  // seconds
    dtNavMeshQuery* query = w.query;
    dtCrowdAgent* ag = &agent;
    if (!Walking(*ag)) return;
    // Serves both as the delay before another replan and as the waiting time that orders the path
    // queue.
    ag->targetReplanTime += dt;
    bool replan = false;
    // Standing somewhere that is gone (a door closed under it): back onto the mesh.
    float agentPos[3];
    dtPolyRef agentRef = ag->corridor.getFirstPoly();
    dtVcopy(agentPos, ag->npos);
    if (!query->isValidPolyRef(agentRef, FilterOf(*ag))) {
        float nearest[3];
        dtVcopy(nearest, agentPos);
        agentRef = 0;
        query->findNearestPoly(ag->npos, placementExtents_, FilterOf(*ag), &agentRef, nearest);
        dtVcopy(agentPos, nearest);
        // No mesh within reach: the corridor is emptied and the state set to invalid, which keeps
        // the later phases off this agent.
        if (!agentRef) {
            ag->corridor.reset(0, agentPos);
            ag->partial = false;
            ag->boundary.reset();
            ag->state = DT_CROWDAGENT_STATE_INVALID;
            return;
        }
        // Only the first polygon is fixed; the replan adjusts the rest of the path.
        ag->corridor.fixPathStart(agentRef, agentPos);
        ag->boundary.reset();
        dtVcopy(ag->npos, agentPos);
        replan = true;
    }
    // Only now, since an agent without a path must also be put back on the mesh.
    if (NoPath(*ag)) return;
    if (ag->targetState != DT_CROWDAGENT_TARGET_FAILED) {
        // The goal's polygon is gone or filtered out, so the goal moves to the nearest one around
        // it.
        if (!query->isValidPolyRef(ag->targetRef, FilterOf(*ag))) {
            float nearest[3];
            dtVcopy(nearest, ag->targetPos);
            ag->targetRef = 0;
            query->findNearestPoly(ag->targetPos, placementExtents_, FilterOf(*ag), &ag->targetRef, nearest);
            dtVcopy(ag->targetPos, nearest);
            replan = true;
        }
        // Nothing near the goal either: the target is dropped. The replan flag may be set by now,
        // which is why the last test looks at the state again.
        if (!ag->targetRef) {
            ag->corridor.reset(agentRef, agentPos);
            ag->partial = false;
            ag->targetState = DT_CROWDAGENT_TARGET_NONE;
        }
    }
    // Looks only at the next kCheckLookahead polygons, to keep the check cheap.
    if (!ag->corridor.isValid(kCheckLookahead, query, FilterOf(*ag))) replan = true;
    // The end of the path is near and it is not the goal.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->targetReplanTime > kTargetReplanDelay &&
        ag->corridor.getPathCount() < kCheckLookahead && ag->corridor.getLastPoly() != ag->targetRef)
        replan = true;
    if (replan && ag->targetState != DT_CROWDAGENT_TARGET_NONE)
        RequestMoveTargetReplan(Index(ag), ag->targetRef, ag->targetPos);
}


// Allows a step to skip the neighbour and corner search. The path must still have the same target
// state, last polygon and target as when the corners were found, so a new goal or a lost one
// forces a fresh search.
bool NavCrowd::MayKeep(const dtCrowdAgent& ag, const Found& found) const {
    // Clear of the next corner by more than a couple of steps' walk: it cannot pass it unseen.
    const float clear = dtMax(ag.params.radius * 2, ag.params.maxSpeed * 0.1f);
    // ncorners is tested before cornerVerts is read, as there may be no corner at all.
    return found.keep && found.valid && ag.ncorners > 0 && found.targetState == ag.targetState &&
           found.lastPoly == ag.corridor.getLastPoly() && dtVequal(found.target, ag.corridor.getTarget()) &&
           dtVdist2DSqr(ag.npos, ag.cornerVerts) > clear * clear;
}

void NavCrowd::FindNeighboursAndCorners(dtCrowdAgent& ag, Worker& w) {
    if (!Walking(ag)) return;
    Found& found = found_[size_t(Index(&ag))];
    if (MayKeep(ag, found)) {
        // The same neighbours, less any that left the crowd meanwhile.
        int n = 0;
        // Packs the list in place and keeps its order: 4, 7, 9 without 7 becomes 4, 9.
        for (int j = 0; j < ag.nneis; ++j)
            if (agents_[ag.neis[j].idx].active) ag.neis[n++] = ag.neis[j];
        ag.nneis = n;
        return;
    }
    // Cleared first, so an agent that leaves early below for want of a path has nothing to keep in
    // the next step.
    found.valid = false;
    // The walls near by, again once it has gone a quarter of its query range or they changed.
    const float updateThreshold = ag.params.collisionQueryRange * 0.25f;
    // With a range of 4 the walls are collected again after one unit of movement.
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(updateThreshold) ||
        !ag.boundary.isValid(w.query, FilterOf(ag)))
        ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, w.query, FilterOf(ag));

    // The nearest agents at about its height, by distance.
    constexpr int kMaxQueried = 32;
    unsigned short ids[kMaxQueried];
    const float range = ag.params.collisionQueryRange;
    // The grid works with boxes and returns positions in active_, so real distance and height are
    // tested in the loop.
    const int nids = grid_->queryItems(ag.npos[0] - range, ag.npos[2] - range, ag.npos[0] + range,
                                       ag.npos[2] + range, ids, kMaxQueried);
    int n = 0;
    for (int i = 0; i < nids; ++i) {
        const dtCrowdAgent* other = active_[ids[i]];
        if (other == &ag) continue;
        float diff[3];
        dtVsub(diff, ag.npos, other->npos);
        // Agents on different floors do not see each other: with heights of 2 and 2, a gap of 2 or
        // more rules the other out.
        if (dtMathFabsf(diff[1]) >= (ag.params.height + other->params.height) / 2.0f) continue;
        diff[1] = 0;
        const float distSqr = dtVlenSqr(diff);
        if (distSqr > dtSqr(range)) continue;
        // The stored dist is the squared distance, which sorts the same way and saves a root.
        n = AddNeighbour(ids[i], distSqr, ag.neis, n, DT_CROWDAGENT_MAX_NEIGHBOURS);
    }
    ag.nneis = n;
    // Positions in active_ hold for this step only, as the list is rebuilt each time. Kept
    // neighbours outlive it, so they are stored as agent slots.
    for (int j = 0; j < ag.nneis; ++j) ag.neis[j].idx = Index(active_[size_t(ag.neis[j].idx)]);

    if (NoPath(ag)) return;
    ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, DT_CROWDAGENT_MAX_CORNERS,
                                          w.query, FilterOf(ag));
    // Notes what the corners were based on, for MayKeep to compare in later steps.
    found.valid = true;
    found.lastPoly = ag.corridor.getLastPoly();
    dtVcopy(found.target, ag.corridor.getTarget());
    found.targetState = ag.targetState;
    // Straight to the corner after next when it is in sight.
    if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0) {
        const float* target = &ag.cornerVerts[dtMin(1, ag.ncorners - 1) * 3];
        ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, w.query, FilterOf(ag));
    }
}

// Sets only dvel and desiredSpeed, the velocity the agent would like; PlanVelocity and Integrate
// decide what it gets.
void NavCrowd::Steer(dtCrowdAgent& ag) {
    if (!Walking(ag) || ag.targetState == DT_CROWDAGENT_TARGET_NONE) return;
    float dvel[3] = {0, 0, 0};
    if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
        // In this state targetPos holds a velocity and not a place.
        dtVcopy(dvel, ag.targetPos);
        ag.desiredSpeed = dtVlen(ag.targetPos);
    } else {
        if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS) SmoothSteerDirection(ag, dvel);
        else StraightSteerDirection(ag, dvel);
        // Slow down over the last two radii of the path.
        const float slowDownRadius = ag.params.radius * 2;
        // Full speed until the end of the path is within two radii, then in proportion: with a
        // radius of 0.5, at 0.25 from the end, a quarter. desiredSpeed itself stays at the
        // maximum.
        const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
        ag.desiredSpeed = ag.params.maxSpeed;
        dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);
    }
    if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
        const float separationDist = ag.params.collisionQueryRange;
        const float invSeparationDist = 1.0f / separationDist;
        const float separationWeight = ag.params.separationWeight;
        float w = 0;
        float disp[3] = {0, 0, 0};
        for (int j = 0; j < ag.nneis; ++j) {
            const dtCrowdAgent& nei = agents_[ag.neis[j].idx];
            float diff[3];
            dtVsub(diff, ag.npos, nei.npos);
            diff[1] = 0;
            const float distSqr = dtVlenSqr(diff);
            // Neighbours at the same spot give no direction and would mean dividing by nearly
            // zero; CollisionPush parts those.
            if (distSqr < 0.00001f || distSqr > dtSqr(separationDist)) continue;
            const float dist = dtMathSqrtf(distSqr);
            // Falls off with the square of the distance: at half the range it is 1 - 0.25 = 0.75
            // of the full weight, at the edge 0. Dividing by dist in the next line makes diff a
            // unit vector.
            const float weight = separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
            dtVmad(disp, disp, diff, weight / dist);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            // The average over the neighbours counted, so the push does not grow with their
            // number.
            dtVmad(dvel, dvel, disp, 1.0f / w);
            // No faster than it wants to go.
            const float speedSqr = dtVlenSqr(dvel);
            const float desiredSqr = dtSqr(ag.desiredSpeed);
            if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
        }
    }
    dtVcopy(ag.dvel, dvel);
}

// Reads the neighbours' vel and dvel, so it has to be a phase of its own: every Steer must be done
// and no Integrate begun, or the outcome would depend on the order of the agents.
void NavCrowd::PlanVelocity(dtCrowdAgent& ag, Worker& w) {
    if (!Walking(ag)) return;
    if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    // The sampler belongs to the thread and still holds the obstacles of the agent before.
    w.avoid->reset();
    for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent& nei = agents_[ag.neis[j].idx];
        w.avoid->addCircle(nei.npos, nei.params.radius, nei.vel, nei.dvel);
    }
    // Only the walls it faces.
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
        const float* s = ag.boundary.getSegment(j);
        if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;
        w.avoid->addSegment(s, s + 3);
    }
    // The slot number can be used directly because SetAgentParams keeps it in range.
    w.avoid->sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                                    &avoidance_[ag.params.obstacleAvoidanceType], nullptr);
}

// Integrate and the collision passes move npos freely, even through walls. This brings it back
// onto the surface and moves the corridor's start along with it.
void NavCrowd::MoveAlongMesh(dtCrowdAgent& ag, Worker& w) {
    if (!Walking(ag)) return;
    // Where it may go along the mesh surface, from where the corridor stands.
    ag.corridor.movePosition(ag.npos, w.query, FilterOf(ag));
    // Reads back where the corridor really ended up, which can be short of where the agent was
    // heading.
    dtVcopy(ag.npos, ag.corridor.getPos());
    // Without a path the corridor is just the polygon under it.
    if (NoPath(ag)) {
        // Otherwise the list of polygons would grow behind an agent that is only being pushed
        // about.
        ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
        ag.partial = false;
    }
}

// --- the step ----------------------------------------------------------------------------

void NavCrowd::Update(float dt, JobPool* jobs) {
    // Nothing to do before Init has made the agents.
    if (!agents_) return;
    active_.clear();
    for (int i = 0; i < maxAgents_; ++i)
        if (agents_[i].active) active_.push_back(&agents_[i]);
    const int n = int(active_.size());

    // Workers are made here, before any phase runs, because adding to workers_ during a parallel
    // phase would not be safe.
    if (jobs) EnsureWorkers(jobs->threads());
    const int threads = jobs ? std::min(jobs->threads(), int(workers_.size())) : 1;
    // One phase over every agent: on the pool when there is one and it has workers enough.
    auto each = [&](auto&& fn) {
        auto body = [&](int begin, int end, int worker) {
            for (int i = begin; i < end; ++i) fn(*active_[size_t(i)], *workers_[size_t(worker)]);
        };
        // The pool's worker number is used directly as an index into workers_, so every pool
        // thread needs a worker of its own. Otherwise everything runs here on worker 0.
        if (jobs && threads == jobs->threads() && threads > 1) jobs->For(n, kGrain, body);
        else body(0, n, 0);
    };
    // An agent's path check touches only its own path and target.
    each([&](dtCrowdAgent& ag, Worker& w) { CheckPathValidity(ag, w, dt); });
    // This and the next call stay on one thread: they use worker 0's query, and the path queue and
    // result buffer are shared by all agents.
    UpdateMoveRequests();
    UpdateTopologyOptimization(dt);

    // Filled only now, because the path check may have moved agents back onto the mesh.
    grid_->clear();
    for (int i = 0; i < n; ++i) {
        const float* p = active_[size_t(i)]->npos;
        const float r = active_[size_t(i)]->params.radius;
        // The id is the agent's place in active_, which FindNeighboursAndCorners turns back into a
        // slot.
        grid_->addItem((unsigned short)i, p[0] - r, p[2] - r, p[0] + r, p[2] + r);
    }
    // Steering reads only the agent's own corners and neighbours and where the others stand,
    // which nothing in this phase moves.
    each([&](dtCrowdAgent& ag, Worker& w) {
        // Steer works with the neighbours and corners this call has just set or kept, so the order
        // is fixed.
        FindNeighboursAndCorners(ag, w);
        Steer(ag);
    });
    each([&](dtCrowdAgent& ag, Worker& w) { PlanVelocity(ag, w); });
    // After all planning, since it changes the velocities and positions the other agents were
    // reading.
    for (dtCrowdAgent* ag : active_)
        if (Walking(*ag)) Integrate(*ag, dt);
    // Four passes push overlapping agents apart; each moves them only once all are measured.
    for (int pass = 0; pass < 4; ++pass) {
        // Uses the neighbours found before the agents moved; only the distances are measured
        // afresh in each pass.
        each([&](dtCrowdAgent& ag, Worker&) { CollisionPush(ag); });
        for (dtCrowdAgent* ag : active_)
            if (Walking(*ag)) dtVadd(ag->npos, ag->npos, ag->disp);
    }
    // Comes last, so that each step ends with the walking agents on the mesh.
    each([&](dtCrowdAgent& ag, Worker& w) { MoveAlongMesh(ag, w); });
}

}  // namespace quill
