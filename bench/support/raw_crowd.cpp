// The plain Detour crowd of the navigation benchmarks.
#include "bench/support/raw_crowd.h"

#include "engine/nav/nav_bake.h"

namespace quill::bench {

// Sets up a plain Detour crowd from agent parameters, a polygon filter and an initialised crowd
// that uses that filter in slot 0. The query and path ranges scale with the radius: 0.5 gives 6
// and 15.
dtCrowdAgentParams RawAgentParams(float radius, float height, float speed, float acceleration) {
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = acceleration;
    p.maxSpeed = speed;
    p.collisionQueryRange = radius * 12;
    p.pathOptimizationRange = radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    return p;
}

void RawWalkFilter(dtQueryFilter& filter) {
    filter.setIncludeFlags(kNavFlagWalk);
    filter.setExcludeFlags(kNavFlagBlocked);
}

bool InitRawCrowd(dtCrowd& crowd, int maxAgents, dtNavMesh* mesh) {
    if (!crowd.init(maxAgents, 1.0f, mesh)) return false;
    // Start from a copy of what init() put in slot 0, so that the fields not set below keep their
    // values; this has to come after init().
    dtObstacleAvoidanceParams avoid = *crowd.getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    crowd.setObstacleAvoidanceParams(0, &avoid);
    RawWalkFilter(*crowd.getEditableFilter(0));
    return true;
}

}  // namespace quill::bench
