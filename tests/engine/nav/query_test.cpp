// Mesh queries: nearest point, paths (complete, partial, none) and rays along the surface.
#include "tests/engine/nav/nav_fixture.h"

namespace quill {
namespace {

using QueryTest = NavTest;

TEST_F(QueryTest, SamplePositionFindsTheFloorWithinTheDistanceOnly) {
    ASSERT_TRUE(Bake(OpenFloor()));
    struct Case {
        const char* name;
        Vector3 source;
        float maxDistance;
        bool found;
        Vector3 expected;  // when found
    };
    const Case cases[] = {
        {"1 m above, allowed 1.5", {2, 1, 3}, 1.5f, true, {2, 0, 3}},
        {"1 m above, allowed 0.5", {2, 1, 3}, 0.5f, false, {}},
        // The mesh stops about agentRadius (0.5, rounded up to cells) short of the edge at x = 10.
        {"beside the floor, allowed 4", {12, 0, 0}, 4, true, {9.3f, 0, 0}},
        {"beside the floor, allowed 1", {12, 0, 0}, 1, false, {}},
        {"far below", {0, -10, 0}, 5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.source, &hit, c.maxDistance, NavMesh::AllAreas), c.found);
        EXPECT_EQ(hit.hit, c.found);
        if (!c.found) continue;
        EXPECT_NEAR(hit.position.x, c.expected.x, 0.25f);
        EXPECT_NEAR(hit.position.y, c.expected.y, 0.15f);
        EXPECT_NEAR(hit.position.z, c.expected.z, 0.25f);
        EXPECT_NEAR(hit.distance, Distance(hit.position, c.source), 1e-4f);
        EXPECT_LE(hit.distance, c.maxDistance);
    }
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 3}, &hit, 1, 0)) << "an empty area mask matches nothing";
}

TEST_F(QueryTest, PathGoesAroundTheWallEnd) {
    ASSERT_TRUE(Bake(WallLevel()));
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -5, 0.01f);
    EXPECT_NEAR(path.corners.back().x, 5, 0.01f);
    // Round one end of the wall (|z| >= 5 + radius), never through it.
    float widest = 0;
    for (const Vector3& c : path.corners) widest = std::max(widest, std::abs(c.z));
    EXPECT_GT(widest, 5.3f);
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        if ((a.x < 0) != (b.x < 0)) {
            const float z = a.z + (b.z - a.z) * (0 - a.x) / (b.x - a.x);
            EXPECT_GT(std::abs(z), 5.0f) << "segment crosses the wall";
        }
    }
    EXPECT_GT(path.Length(), 10.5f);
    EXPECT_LT(path.Length(), 17.0f);
}

TEST_F(QueryTest, GoalOffTheMeshGivesPartialPathToNearestReachablePoint) {
    // A closed 4 x 4 m room in the corner of the floor: its inside is an island.
    Level level = OpenFloor();
    level.Wall(5, 3, 4.4f, 0.4f).Wall(5, 7, 4.4f, 0.4f).Wall(3, 5, 0.4f, 4.4f).Wall(7, 5, 0.4f, 4.4f);
    ASSERT_TRUE(Bake(level));
    struct Case {
        const char* name;
        Vector3 goal;
        Vector3 nearest;  // where the partial path should end, roughly
        float tolerance;
    };
    const Case cases[] = {
        // Just outside one of its walls (outer face 2.8 m from the centre, plus the radius).
        {"inside the closed room", {5, 0, 5}, {5, 0, 5}, 3.4f},
        {"out in the air past the edge", {25, 0, -4}, {9.5f, 0, -4}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, -5}, c.goal, NavMesh::AllAreas, &path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
        ASSERT_FALSE(path.corners.empty());
        EXPECT_LT(Flat(path.corners.back(), c.nearest), c.tolerance)
            << path.corners.back().x << ", " << path.corners.back().z;
    }
    // A start far from the mesh gives no path at all.
    NavMeshPath none;
    none.corners.push_back({1, 2, 3});
    EXPECT_FALSE(NavMesh::CalculatePath({40, 0, 40}, {0, 0, 0}, NavMesh::AllAreas, &none));
    EXPECT_EQ(none.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(none.corners.empty());
}

TEST_F(QueryTest, RaycastStopsAtTheWallAndPassesOnClearGround) {
    ASSERT_TRUE(Bake(WallLevel()));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::Raycast({-5, 0, 0}, {5, 0, 0}, &hit, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    // The wall's face is at x = -0.2; the mesh keeps the agent radius (0.5) from it.
    EXPECT_NEAR(hit.position.x, -0.7f, 0.25f);
    EXPECT_NEAR(hit.distance, 5 - 0.7f, 0.25f);
    EXPECT_LT(hit.normal.x, -0.9f) << "the normal faces back along the ray";

    EXPECT_FALSE(NavMesh::Raycast({-5, 0, 7}, {5, 0, 7}, &hit, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    EXPECT_NEAR(hit.position.x, 5, 0.01f);
}

}  // namespace
}  // namespace quill
