// The plain Detour crowd that the navigation benchmarks measure ours against, set up as
// NavSystem sets up its own: the same avoidance sampling, agent settings and walk filter.
#pragma once

#include <DetourCrowd.h>

namespace quill::bench {

// An agent of the given size and speed that avoids, separates and shortens its path.
dtCrowdAgentParams RawAgentParams(float radius, float height, float speed, float acceleration = 8);
// Walkable polygons, closed doors excluded.
void RawWalkFilter(dtQueryFilter& filter);
// init() for maxAgents on mesh, with our avoidance sampling in slot 0 and the walk filter 0.
bool InitRawCrowd(dtCrowd& crowd, int maxAgents, dtNavMesh* mesh);

}  // namespace quill::bench
