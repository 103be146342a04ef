// The crowd step against Detour's own crowd, and on several threads against one.
#include <DetourCrowd.h>

#include <cstring>

#include "engine/core/jobs.h"
#include "engine/nav/nav_crowd.h"
#include "tests/engine/nav/nav_fixture.h"

namespace quill {
namespace {

using CrowdTest = NavTest;

// Fields not named here are zero, among them the avoidance type, which the caller sets per agent.
// The ranges follow the radius: 0.4 gives a query range of 4.8 and an optimization range of 12.
dtCrowdAgentParams Params(unsigned char flags) {
    dtCrowdAgentParams p{};
    p.radius = 0.4f;
    p.height = 1.8f;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = flags;
    return p;
}

constexpr unsigned char kAll = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                               DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
// Agents with separation alone take the branches that skip turn anticipation, path optimization
// and avoidance, so both kinds of agent are compared.
constexpr unsigned char kPlain = DT_CROWD_SEPARATION;

// Two files of agents squeezing through one doorway in opposite directions, some of them
// sent elsewhere, stopped and removed on the way: every phase of the step has work.
TEST_F(CrowdTest, StepsExactlyLikeDetoursCrowdOnAnyNumberOfThreads) {
    ASSERT_TRUE(Bake(DoorwayLevel()));
    // All the crowds share this mesh, so a polygon reference found once is valid in each of them.
    dtNavMesh* mesh = nav.detourMesh();
    dtNavMeshQuery* query = nav.detourQuery();
    constexpr int kAgents = 40, kFrames = 420;

    dtCrowd* detour = dtAllocCrowd();
    ASSERT_TRUE(detour->init(kAgents, 1.0f, mesh));
    // Copied from slot 0 and then made coarser for slot 1, so agents with different avoidance
    // quality run side by side.
    dtObstacleAvoidanceParams coarse = *detour->getObstacleAvoidanceParams(0);
    coarse.adaptiveDivs = 5;
    coarse.adaptiveRings = 1;
    coarse.adaptiveDepth = 2;
    detour->setObstacleAvoidanceParams(1, &coarse);
    detour->getEditableFilter(0)->setIncludeFlags(kNavFlagWalk);
    detour->getEditableFilter(0)->setExcludeFlags(kNavFlagBlocked);

    struct Ours {
        NavCrowd crowd;
        JobPool jobs;
        explicit Ours(int threads) : jobs(threads) {}
    };
    std::vector<std::unique_ptr<Ours>> ours;
    for (int threads : {1, 3}) {
        auto& o = ours.emplace_back(std::make_unique<Ours>(threads));
        ASSERT_TRUE(o->crowd.Init(kAgents, 1.0f, mesh));
        o->crowd.SetAvoidance(1, coarse);
        // Copies the filter set up above, so the crowds agree on which polygons may be walked.
        o->crowd.filter(0) = *detour->getFilter(0);
    }

    const float extents[3] = {2, 2, 2};
    auto goal = [&](float x, float z, dtPolyRef& ref, float* pt) {
        const float p[3] = {x, 0, z};
        // The reference stays 0 when no polygon lies within the extents, which is why the callers
        // start it at 0.
        query->findNearestPoly(p, extents, detour->getFilter(0), &ref, pt);
    };
    for (int i = 0; i < kAgents; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        // Even agents start on the left and odd ones on the right, in columns of eight. Agent 13
        // starts at x = 4, z = 1.5 and is sent to x = -8, z = 0.
        const float at[3] = {side * (3 + float(i / 8)), 0, -3.5f + float(i % 8)};
        dtCrowdAgentParams p = Params(i % 5 == 4 ? kPlain : kAll);
        p.obstacleAvoidanceType = i % 3 == 2 ? 1 : 0;
        // Each crowd must hand out the same index, since everything below addresses an agent by i
        // in all of them.
        ASSERT_EQ(detour->addAgent(at, &p), i);
        for (auto& o : ours) ASSERT_EQ(o->crowd.AddAgent(at, p), i);
        dtPolyRef ref = 0;
        float pt[3];
        goal(-side * 8, 4.0f - float(i % 9), ref, pt);
        ASSERT_NE(ref, 0u);
        detour->requestMoveTarget(i, ref, pt);
        for (auto& o : ours) o->crowd.RequestMoveTarget(i, ref, pt);
    }

    int moved = 0;
    for (int f = 0; f < kFrames; ++f) {
        // Requests, stops and removals reach every crowd in the same frame before any update; one
        // frame's difference would make the runs drift apart.
        if (f == 100)
            for (int i = 0; i < kAgents; i += 7) {
                dtPolyRef ref = 0;
                float pt[3];
                goal(0, 8, ref, pt);
                detour->requestMoveTarget(i, ref, pt);
                for (auto& o : ours) o->crowd.RequestMoveTarget(i, ref, pt);
            }
        if (f == 150) {
            detour->resetMoveTarget(3);
            detour->removeAgent(10);
            for (auto& o : ours) {
                o->crowd.ResetMoveTarget(3);
                o->crowd.RemoveAgent(10);
            }
        }
        detour->update(1.0f / 60, nullptr);
        for (auto& o : ours) o->crowd.Update(1.0f / 60, &o->jobs);
        for (int i = 0; i < kAgents; ++i) {
            const dtCrowdAgent* want = detour->getAgent(i);
            // Agent 10 is inactive after its removal at frame 150, and its leftover state is not
            // compared.
            if (!want->active) continue;
            for (auto& o : ours) {
                const dtCrowdAgent* got = o->crowd.agent(i);
                // Bytes are compared without tolerance, so even a change in the order of float
                // additions counts as a difference. Checking every frame names the first one where
                // the runs part.
                ASSERT_EQ(std::memcmp(got->npos, want->npos, sizeof want->npos), 0)
                    << "agent " << i << " frame " << f << " threads " << o->jobs.threads() << ": (" << got->npos[0]
                    << ", " << got->npos[2] << ") against (" << want->npos[0] << ", " << want->npos[2] << ")";
                ASSERT_EQ(std::memcmp(got->vel, want->vel, sizeof want->vel), 0) << "agent " << i << " frame " << f;
                ASSERT_EQ(got->targetState, want->targetState) << "agent " << i << " frame " << f;
                ASSERT_EQ(got->corridor.getPathCount(), want->corridor.getPathCount())
                    << "agent " << i << " frame " << f;
            }
        }
    }
    // The scenario did squeeze them through the doorway.
    for (int i = 0; i < kAgents; ++i) {
        const dtCrowdAgent* a = detour->getAgent(i);
        const float startSide = i % 2 ? 1.0f : -1.0f;
        // A negative product means the agent is now on the other side of x = 0 from its start.
        // Detour's crowd alone is looked at, because the others were just shown to match it, and
        // at least 10 of the 40 must have crossed.
        if (a->active && a->npos[0] * startSide < 0) ++moved;
    }
    EXPECT_GE(moved, kAgents / 4);
    dtFreeCrowd(detour);
}

}  // namespace
}  // namespace quill
