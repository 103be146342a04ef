// Baking a loaded scene: which colliders count, the cache across loads, agents placed on
// load, doors authored in the scene.
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "tests/engine/nav/nav_fixture.h"

namespace quill {
namespace {

// A 20 x 20 m floor and a wall across x = 0 from z = -5 to 5, both static, plus things
// standing on the line z = 7 that must not be baked.
std::string Arena(float wallX, const std::string& extra = "") {
    // Each of the three things on z = 7 fails for a reason of its own: the first is a trigger, the
    // second carries a Rigidbody, the third is not marked static. The wall's x is the part callers
    // vary. Text passed as extra lands right behind the last object, so it has to begin with a
    // comma.
    return R"({"settings": {"nav": {"agentRadius": 0.5, "cellSize": 0.2}},
      "objects": [
        {"name": "Floor", "static": true, "transform": {"position": [0, -0.1, 0]},
         "components": [{"type": "BoxCollider", "size": [20, 0.2, 20]}]},
        {"name": "Wall", "static": true, "transform": {"position": [)" +
           std::to_string(wallX) + R"(, 1, 0]},
         "components": [{"type": "BoxCollider", "size": [0.4, 2, 10]}]},
        {"name": "Trigger", "static": true, "transform": {"position": [-6, 1, 7]},
         "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
        {"name": "Crate", "static": true, "transform": {"position": [-2, 0.5, 7]},
         "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
        {"name": "Unmarked", "transform": {"position": [2, 1, 7]},
         "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
        {"name": "Npc", "transform": {"position": [-5, 0, 0]}, "components": [{"type": "NavMeshAgent"}]})" +
           extra + "]}";
}

// Three worlds load in turn and share one cache directory, while the hash of the first bake is
// kept outside the blocks for comparison. NavTest is not used because it turns settings.bake off,
// and here the load itself has to bake.
TEST(NavSceneTest, LoadBakesStaticCollidersAndTheNextLoadUsesTheCache) {
    // Declared outside the blocks so that the files outlive each world. Its constructor empties
    // the directory, which is why the first load has to miss the cache.
    TempCacheDir cache;
    uint64_t hash = 0;
    {
        TestWorld t;
        ASSERT_EQ(t.Load(Arena(0)), "");
        NavSystem& nav = t.world.GetSystem<NavSystem>();
        ASSERT_TRUE(nav.lastBake().baked) << nav.lastBake().error;
        EXPECT_FALSE(nav.lastBake().fromCache);
        hash = nav.lastBake().hash;
        // A box has 6 faces of 2 triangles, so two boxes give 24. One more baked box would make it
        // 36.
        EXPECT_EQ(nav.lastBake().triangles, 2u * 12u) << "floor and wall only";
        // The agent loaded with the scene is on the new mesh and walks round the wall.
        NavMeshAgent* npc = t.Get<NavMeshAgent>("Npc");
        ASSERT_TRUE(npc->isOnNavMesh());
        // The straight way is blocked, so the agent goes by a wall end near |z| = 5.5. That is
        // about 7.4 m to the end and as much again after it, roughly 15 m to cover in the 8
        // seconds.
        ASSERT_TRUE(npc->SetDestination({5, 0, 0}));
        t.StepSeconds(8);
        EXPECT_LT(glm::length(Vector2(npc->transform().position().x - 5, npc->transform().position().z)), 0.2f);
        // Trigger, rigid body and unmarked boxes leave the line z = 7 open.
        NavMeshPath path;
        // The wall ends at z = 5 and the agent radius adds 0.5, so z = 7 is clear of it. A baked
        // box on the line would force a detour and add corners between start and goal.
        ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 7}, {8, 0, 7}, NavMesh::AllAreas, &path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
        EXPECT_EQ(path.corners.size(), 2u) << "a straight line";
    }
    {
        TestWorld t;
        ASSERT_EQ(t.Load(Arena(0)), "");
        // The same scene text has to give the same hash and be served from disk. The agent check
        // shows that a mesh read from the cache is as usable at load as a fresh one.
        EXPECT_TRUE(t.world.GetSystem<NavSystem>().lastBake().fromCache);
        EXPECT_EQ(t.world.GetSystem<NavSystem>().lastBake().hash, hash);
        EXPECT_TRUE(t.Get<NavMeshAgent>("Npc")->isOnNavMesh());
    }
    {
        TestWorld t;
        // Moving the wall by 1 m changes the geometry, so the hash must differ and the stored mesh
        // must not be reused.
        ASSERT_EQ(t.Load(Arena(1)), "");
        EXPECT_FALSE(t.world.GetSystem<NavSystem>().lastBake().fromCache) << "the wall moved";
        EXPECT_NE(t.world.GetSystem<NavSystem>().lastBake().hash, hash);
    }
}

// Each shape stands alone on the floor, and its footprint in the mesh is measured along both axes.
// Box and lying capsule reach differently along x and z, so a swapped axis or an ignored direction
// would show.
TEST(NavSceneTest, EveryColliderShapeCutsTheMesh) {
    struct Case {
        const char* name;
        const char* component;
        float clearance;  // metres along z: the shape's reach from its centre plus the agent radius
        float clearanceX; // the same along x
    };
    // The reach is half the size for a box, the radius for a sphere or across a capsule, and half
    // the height along a capsule: 4 / 2 = 2 for the lying one. The scene below has no settings
    // block, so the added 0.5 relies on the default agent radius.
    const Case cases[] = {
        {"box", R"({"type": "BoxCollider", "size": [2, 2, 3]})", 1.5f + 0.5f, 1.0f + 0.5f},
        {"sphere", R"({"type": "SphereCollider", "radius": 1})", 1.0f + 0.5f, 1.0f + 0.5f},
        {"upright capsule", R"({"type": "CapsuleCollider", "radius": 0.8, "height": 3})", 0.8f + 0.5f, 0.8f + 0.5f},
        {"capsule lying along x", R"({"type": "CapsuleCollider", "radius": 0.6, "height": 4, "direction": 0})",
         0.6f + 0.5f, 2.0f + 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempCacheDir cache;
        TestWorld t;
        ASSERT_EQ(t.Load(std::string(R"({"objects": [
            {"name": "Floor", "static": true, "transform": {"position": [0, -0.1, 0]},
             "components": [{"type": "BoxCollider", "size": [20, 0.2, 20]}]},
            {"name": "Thing", "static": true, "transform": {"position": [0, 0.6, 0]}, "components": [)") +
                         c.component + "]}]}"),
                  "");
        // Probed on the ground along z, beside the shape (its top may be walkable too).
        NavMeshHit hit;
        // The inner probe sits 0.3 m inside the clearance and searches 0.2 m, so it stays 0.1 m
        // short of the mesh. The outer one allows for an edge rounded to cells. For the box along
        // z, with clearance 2.0, the probes are at 1.7 and 2.4.
        EXPECT_FALSE(NavMesh::SamplePosition({0, 0, c.clearance - 0.3f}, &hit, 0.2f, NavMesh::AllAreas));
        EXPECT_TRUE(NavMesh::SamplePosition({0, 0, c.clearance + 0.4f}, &hit, 0.2f, NavMesh::AllAreas));
        EXPECT_FALSE(NavMesh::SamplePosition({c.clearanceX - 0.3f, 0, 0}, &hit, 0.2f, NavMesh::AllAreas));
        EXPECT_TRUE(NavMesh::SamplePosition({c.clearanceX + 0.4f, 0, 0}, &hit, 0.2f, NavMesh::AllAreas));
    }
}

// The same scene is baked with and without collectColliders. The crate should leave a hole in the
// first case and no trace in the second, although neither object is static.
TEST(NavSceneTest, SurfaceBakesItsMeshAndTheCollidersBelowIt) {
    for (bool collect : {true, false}) {
        SCOPED_TRACE(collect ? "collecting colliders" : "mesh only");
        TempCacheDir cache;
        TestWorld t;
        // A 20 x 20 m plane with a 2 m box standing on it; neither is marked static.
        ASSERT_EQ(t.Load(std::string(R"({"objects": [
            {"name": "Ground", "transform": {"scale": [2, 1, 2]},
             "components": [{"type": "NavMeshSurface", "mesh": "primitive:plane", "collectColliders": )") +
                         (collect ? "true" : "false") + R"(}],
             "children": [{"name": "Crate", "transform": {"position": [0, 0.5, 0], "scale": [1, 1, 1]},
                           "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}]}]})"),
                  "");
        NavMeshHit hit;
        ASSERT_TRUE(NavMesh::SamplePosition({6, 0.5f, 6}, &hit, 1, NavMesh::AllAreas)) << "the plane is walkable";
        EXPECT_NEAR(hit.position.y, 0, 0.15f);
        // The crate is 4 x 4 m in the world (its parent's scale); the mesh keeps 0.5 m from it.
        EXPECT_EQ(NavMesh::SamplePosition({0, 0, 2.2f}, &hit, 0.2f, NavMesh::AllAreas), !collect);
        // The crate reaches 2 m from its centre and the radius adds 0.5, so the mesh starts near z
        // = 2.5. This probe covers 2.7 to 3.1 and hits in both cases, while the one at 2.2 ends at
        // 2.4.
        EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 2.9f}, &hit, 0.2f, NavMesh::AllAreas));
    }
}

// The walls leave a gap from z = -1 to 1, which the obstacle on Door fills. Its child Leaf has a
// static collider in the same gap; if that were baked, the doorway would stay shut with the
// obstacle off.
TEST(NavSceneTest, AuthoredDoorOpensAndClosesTheDoorway) {
    TempCacheDir cache;
    TestWorld t;
    ASSERT_EQ(t.Load(R"({"objects": [
        {"name": "Floor", "static": true, "transform": {"position": [0, -0.1, 0]},
         "components": [{"type": "BoxCollider", "size": [20, 0.2, 20]}]},
        {"name": "WallA", "static": true, "transform": {"position": [0, 1, -5.5]},
         "components": [{"type": "BoxCollider", "size": [0.4, 2, 9]}]},
        {"name": "WallB", "static": true, "transform": {"position": [0, 1, 5.5]},
         "components": [{"type": "BoxCollider", "size": [0.4, 2, 9]}]},
        {"name": "Door", "static": true, "transform": {"position": [0, 1, 0]},
         "components": [{"type": "NavMeshObstacle", "size": [0.4, 2, 2]}],
         "children": [{"name": "Leaf", "static": true,
                       "components": [{"type": "BoxCollider", "size": [0.1, 2, 2]}]}]}]})"),
              "");
    GameObject* doorObject = t.Find("Door");
    auto* door = doorObject->GetComponent<NavMeshObstacle>();
    NavMeshPath path;
    // CalculatePath returns true for a partial path too, so the status tells closed from open. No
    // step is taken between a switch and the next query, so the change has to count at once.
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial) << "closed";
    door->setEnabled(false);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete) << "open; the leaf's collider is not baked";
    doorObject->SetActive(false);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The obstacle is enabled while its object is still inactive, then the object is activated.
    // The doorway has to close again once both are on.
    door->setEnabled(true);
    doorObject->SetActive(true);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial) << "closed again";
}

}  // namespace
}  // namespace quill
