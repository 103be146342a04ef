// Agents: walking to a goal, braking at the stopping distance, stopping, warping, being
// off the mesh, avoiding each other and doors that close and open.
#include "engine/core/log.h"
#include "tests/engine/nav/nav_fixture.h"

namespace quill {
namespace {

using AgentTest = NavTest;

// Walks from x = -5 to x = 5 with a wall between, so a straight line cannot pass. The stopping
// distance is set before the destination, and the end is checked against it from both sides.
TEST_F(AgentTest, WalksAroundTheWallAndStopsWithinStoppingDistance) {
    ASSERT_TRUE(Bake(WallLevel()));
    NavMeshAgent* a = Agent("Walker", {-5, 0, 0});
    a->stoppingDistance = 0.5f;
    ASSERT_TRUE(a->isOnNavMesh());
    const Vector3 goal(5, 0, 0);
    ASSERT_TRUE(a->SetDestination(goal));
    // The request is answered by a later step, not inside SetDestination: until then the path is
    // pending and the remaining distance reads as infinity. Code that polls for arrival must not
    // take that state for a finished walk.
    EXPECT_TRUE(a->pathPending());
    EXPECT_EQ(a->remainingDistance(), kInfinity);
    t.Step();
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);

    const Transform& tr = a->transform();
    bool turnedToMotion = false;
    for (float s = 0; s < 12; s += t.dt) {
        t.Step();
        const Vector3 p = tr.position();
        // The forbidden band is the wall's half thickness of 0.2 plus half the agent's radius, so
        // brushing the wall a little is tolerated. Both conditions must hold to fail: crossing x =
        // 0 beyond the wall's end at |z| = 5 is the expected way round.
        ASSERT_FALSE(std::abs(p.x) < 0.2f + a->radius * 0.5f && std::abs(p.z) < 5) << "walked into the wall at " << p.z;
        // Headings are compared only above speed 1, because the direction of a nearly resting
        // agent means nothing. One frame within 20 degrees is enough to set the flag.
        if (Magnitude(a->velocity()) > 1 && Angle(tr.forward(), Normalized(a->velocity())) < 20) turnedToMotion = true;
    }
    const Vector3 end = tr.position();
    // With a stopping distance of 0.5 the two bounds leave a ring from 0.4 to 0.55 around the
    // goal. The lower bound catches an agent that walks on to the goal itself.
    EXPECT_LE(Flat(end, goal), a->stoppingDistance + 0.05f);
    EXPECT_GE(Flat(end, goal), a->stoppingDistance - 0.1f) << "braked at the stopping distance, not at the goal";
    EXPECT_NEAR(end.y, 0, 0.2f);
    EXPECT_LT(Magnitude(a->velocity()), 0.05f);
    EXPECT_LE(a->remainingDistance(), a->stoppingDistance + 0.05f);
    EXPECT_TRUE(turnedToMotion) << "the agent faces where it walks";
    // It stays there.
    t.StepSeconds(1);
    EXPECT_LT(Distance(tr.position(), end), 0.02f);
}

TEST_F(AgentTest, RemainingDistanceShrinksSteadilyOnAClearPath) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Runner", {-8, 0, -8});
    ASSERT_TRUE(a->SetDestination({8, 0, 6}));
    t.Step();
    float last = a->remainingDistance();
    // Nothing stands in the way, so the path length should be the straight line: 16 along x and 14
    // along z give about 21.26.
    EXPECT_NEAR(last, Flat({-8, 0, -8}, {8, 0, 6}), 0.3f);
    int frames = 0;
    // The cap of 900 frames keeps an agent that never arrives from hanging the test; the check
    // after the loop then fails on the distance that is left.
    while (a->remainingDistance() > 0.05f && frames++ < 60 * 15) {
        t.Step();
        const float now = a->remainingDistance();
        // Each frame is compared with the one before it, not with the start, so a single jump
        // upwards fails at once. The 1e-3 only absorbs rounding.
        ASSERT_LE(now, last + 1e-3f) << "frame " << frames;
        last = now;
    }
    EXPECT_LE(last, 0.05f);
    EXPECT_LT(Flat(a->transform().position(), {8, 0, 6}), 0.1f);
}

TEST_F(AgentTest, SpeedAccelerationAndStoppedAgentsKeepTheirPath) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Pacer", {-9, 0, 0});
    a->speed = 2;
    // At 100 m/s² the agent reaches 2 m/s in 0.02 s, so the first second serves as run-up and the
    // next one measures steady speed. The goal is 16 m away, about 8 s of walking, which keeps
    // braking out of the measurement.
    a->acceleration = 100;
    ASSERT_TRUE(a->SetDestination({7, 0, 0}));
    t.StepSeconds(1);
    const float x1 = a->transform().position().x;
    t.StepSeconds(1);
    EXPECT_NEAR(a->transform().position().x - x1, 2, 0.1f) << "one second at 2 m/s";
    EXPECT_NEAR(Magnitude(a->velocity()), 2, 0.05f);

    a->setStopped(true);
    // Half a second lets the agent come to rest before its position and remaining distance are
    // taken as the reference. The second after that must change neither, and the path must survive
    // the stop.
    t.StepSeconds(0.5f);
    const Vector3 held = a->transform().position();
    const float left = a->remainingDistance();
    t.StepSeconds(1);
    EXPECT_LT(Distance(a->transform().position(), held), 0.01f);
    EXPECT_LT(Magnitude(a->velocity()), 0.01f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_NEAR(a->remainingDistance(), left, 0.01f);

    a->setStopped(false);
    a->speed = 6;
    // No new destination is given: clearing the stopped flag has to resume the kept path. About 12
    // m are left, some 2 s at the new speed of 6.
    EXPECT_TRUE(StepUntil(5, [&] { return Flat(a->transform().position(), {7, 0, 0}) < 0.05f; }))
        << a->transform().position().x << " " << a->transform().position().z << " v " << Magnitude(a->velocity());
}

TEST_F(AgentTest, UpdateSwitchesLeaveTheObjectAlone) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Puppet", {0, 0, 0});
    a->updatePosition = false;
    a->updateRotation = false;
    // The object is turned a quarter away from its direction of travel, which is +z. An agent that
    // still wrote the rotation would therefore show up clearly.
    a->transform().setRotation(Euler(0, 90, 0));
    ASSERT_TRUE(a->SetDestination({0, 0, 8}));
    t.StepSeconds(1);
    EXPECT_NEAR(a->transform().position().z, 0, 1e-4f);
    EXPECT_LT(Angle(a->transform().rotation(), Euler(0, 90, 0)), 0.01f);
    EXPECT_GT(a->nextPosition().z, 1.5f) << "the simulation still moves";

    // With the position switch back on, the object joins the agent and turns as it goes.
    a->updatePosition = true;
    a->updateRotation = true;
    // Half a second at 720 degrees per second covers 360 degrees, far more than the 90 that the
    // object has to catch up.
    a->angularSpeed = 720;
    t.StepSeconds(0.5f);
    EXPECT_NEAR(a->transform().position().z, a->nextPosition().z, 1e-4f);
    EXPECT_LT(Angle(a->transform().forward(), vec3::forward), 10);
}

// The object starts at y = 1 with its feet on the floor, while the goal is given at floor height.
// Arriving at x = 3 with y still near 1 shows that the offset is applied to the object and not to
// the path.
TEST_F(AgentTest, BaseOffsetRaisesTheObjectAboveTheFeet) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Tall", {0, 1, 0});
    a->baseOffset = 1;
    ASSERT_TRUE(a->SetDestination({3, 0, 0}));
    t.StepSeconds(3);
    EXPECT_NEAR(a->transform().position().y, 1, 0.15f);
    EXPECT_NEAR(a->transform().position().x, 3, 0.1f);
}

TEST_F(AgentTest, WarpResetPathAndOffMeshReports) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Jumper", {0, 0, 0});
    ASSERT_TRUE(a->SetDestination({8, 0, 0}));
    t.StepSeconds(0.5f);
    // The target lies 0.5 above the floor and is still accepted. The agent was walking when
    // warped, so the later half second of steps would carry it away from the new place if the old
    // target had survived.
    EXPECT_TRUE(a->Warp({-6, 0.5f, 4}));
    EXPECT_NEAR(a->transform().position().x, -6, 0.01f);
    EXPECT_NEAR(a->transform().position().y, 0, 0.15f) << "snapped down to the mesh";
    EXPECT_FALSE(a->hasPath()) << "warping clears the path";
    t.StepSeconds(0.5f);
    EXPECT_LT(Distance(a->transform().position(), {-6, 0, 4}), 0.2f);

    ASSERT_TRUE(a->SetDestination({8, 0, 0}));
    t.StepSeconds(0.2f);
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    // A cleared path reads as distance 0, unlike a pending one, which reads as infinity. The
    // velocity is checked only after a further second, which gives the agent time to slow down.
    EXPECT_EQ(a->remainingDistance(), 0);
    t.StepSeconds(1);
    EXPECT_LT(Magnitude(a->velocity()), 0.01f);

    // Warped far from the mesh: off it, and it says so instead of moving.
    Log::ClearCaptured();
    EXPECT_FALSE(a->Warp({50, 0, 50}));
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_TRUE(Log::Contains("is not on the navigation mesh"));
    // The goal itself is on the mesh; the request is refused because the agent is not. Both the
    // return value and the log have to tell the caller.
    EXPECT_FALSE(a->SetDestination({0, 0, 0}));
    EXPECT_TRUE(Log::Contains("SetDestination needs an active agent that is on the navigation mesh"));
}

TEST_F(AgentTest, ReEnablingSnapsToTheMeshOrReportsOffMesh) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Npc", {60, 0, 0});
    EXPECT_FALSE(a->isOnNavMesh());
    t.StepSeconds(0.5f);
    EXPECT_NEAR(a->transform().position().x, 60, 1e-4f) << "an agent off the mesh does not move";

    a->transform().setPosition({2, 0.6f, 2});
    // Toggling the component makes the agent look for the mesh again from where its object now
    // stands, here 0.6 above the floor.
    a->setEnabled(false);
    a->setEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    t.Step();
    EXPECT_NEAR(a->transform().position().y, 0, 0.15f);
    // Moved by someone else while on the mesh: the agent follows its object.
    a->transform().setPosition({-4, 0, -4});
    // No step runs between moving the object and asking for the path, so the agent has to take up
    // the new position by itself.
    ASSERT_TRUE(a->SetDestination({-4, 0, 0}));
    t.StepSeconds(3);
    EXPECT_LT(Flat(a->transform().position(), {-4, 0, 0}), 0.1f);
}

TEST_F(AgentTest, CrossingAgentsDoNotPassThroughEachOther) {
    ASSERT_TRUE(Bake(OpenFloor()));
    // Near the focus (or with none) they avoid fully every frame; far from it less often.
    struct Case { const char* name; bool focus; Vector3 at; };
    for (const Case& c : {Case{"no focus", false, {}}, Case{"near the focus", true, {0, 0, 3}},
                          Case{"far from the focus", true, {0, 0, 500}}}) {
        NavSystem& nav = t.world.GetSystem<NavSystem>();
        // The focus belongs to the navigation system and outlives a case, so each case sets or
        // clears it explicitly.
        if (c.focus) nav.SetFocus(c.at);
        else nav.ClearFocus();
        NavMeshAgent* a = Agent(std::string("A ") + c.name, {-6, 0, 0});
        // The offset of 0.05 in z keeps the meeting from being perfectly head-on, where neither
        // side would be the better one to pass on.
        NavMeshAgent* b = Agent(std::string("B ") + c.name, {6, 0, 0.05f});
        ASSERT_TRUE(a->SetDestination({6, 0, 0}));
        ASSERT_TRUE(b->SetDestination({-6, 0, 0}));
        float closest = kInfinity;
        for (int i = 0; i < 60 * 10; ++i) {
            t.Step();
            // The smallest gap over all frames is what counts, as the final positions look the
            // same for agents that walked through each other.
            closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
        }
        EXPECT_GE(closest, 0.9f * (a->radius + b->radius)) << c.name;
        EXPECT_LT(Flat(a->transform().position(), {6, 0, 0}), 0.3f) << c.name;
        EXPECT_LT(Flat(b->transform().position(), {-6, 0, 0}), 0.3f) << c.name;
        // Both agents go before the next case. A ends at (6, 0, 0), right where the next B starts,
        // and would stand in its way.
        t.world.Destroy(&a->gameObject());
        t.world.Destroy(&b->gameObject());
        t.Step();
    }
}

// Far from the focus an agent looks round only every few frames and steers by the corners it
// found then: it must still take the wall's end like a near one and not cut into the wall.
TEST_F(AgentTest, FarAgentsTakeCornersLikeNearOnes) {
    ASSERT_TRUE(Bake(WallLevel()));
    float walked[2] = {0, 0};
    for (int far = 0; far < 2; ++far) {
        // Only the focus differs between the two rounds: at the agent's start for the near one,
        // 500 away for the far one.
        nav.SetFocus(far ? Vector3(0, 0, 500) : Vector3(-5, 0, 0));
        NavMeshAgent* a = Agent(far ? "Far" : "Near", {-5, 0, 0});
        ASSERT_TRUE(a->SetDestination({5, 0, 0}));
        Vector3 last = a->transform().position();
        for (int i = 0; i < 60 * 12; ++i) {
            t.Step();
            const Vector3 p = a->transform().position();
            ASSERT_FALSE(std::abs(p.x) < 0.2f + a->radius * 0.5f && std::abs(p.z) < 5) << "into the wall, far " << far;
            // Summing the movement of each frame gives the length really walked, so a zigzag or a
            // detour counts even when the agent arrives. A near walk of 15 m would allow the far
            // one to differ by 0.75 m.
            walked[far] += Flat(p, last);
            last = p;
        }
        EXPECT_LT(Flat(last, {5, 0, 0}), 0.3f) << "far " << far;
        t.world.Destroy(&a->gameObject());
        t.Step();
    }
    EXPECT_NEAR(walked[1], walked[0], 0.05f * walked[0]) << "the far agent's way round is as short";
}

TEST_F(AgentTest, AgentsTurnAtTheirAngularSpeedFromWhereverTheyWereTurned) {
    ASSERT_TRUE(Bake(OpenFloor()));
    NavMeshAgent* a = Agent("Turner", {0, 0, -6});
    a->angularSpeed = 90;
    a->acceleration = 100;
    Transform& tr = a->transform();
    tr.setRotation(Euler(0, 180, 0));  // facing away from where it will walk
    ASSERT_TRUE(a->SetDestination({0, 0, 6}));
    t.StepSeconds(0.5f);
    // The object started out facing back, so the angle from back is the amount turned: 90 degrees
    // per second for 0.5 s is 45.
    const float turned = Angle(tr.forward(), vec3::back);
    EXPECT_NEAR(turned, 45, 3) << "90 degrees per second";
    EXPECT_NEAR(tr.up().y, 1, 1e-5f) << "about the vertical only";

    // Someone else turns it: it carries on from there, not from its own last heading.
    tr.setRotation(Euler(0, 90, 0));
    t.Step();
    // One frame may turn it by at most 90 * dt degrees from the heading just set. An agent that
    // went on from its own last heading would be about 45 degrees or more away.
    EXPECT_LT(Angle(tr.forward(), vec3::right), 90 * t.dt + 0.5f);
    t.StepSeconds(1.5f);
    EXPECT_LT(Angle(tr.forward(), vec3::forward), 1) << "it ends facing its motion";

    // A tilted object is turned upright towards its motion as well.
    a->angularSpeed = 360;
    // The object is now pitched by 30 degrees as well as facing sideways, so the turn has to
    // remove the tilt and not just change the heading.
    tr.setRotation(Euler(30, 90, 0));
    ASSERT_TRUE(a->SetDestination({0, 0, -6}));
    t.StepSeconds(1);
    EXPECT_LT(Angle(tr.forward(), Normalized(a->velocity())), 5);
    EXPECT_NEAR(tr.up().y, 1, 1e-4f);
}

TEST_F(AgentTest, ClosedDoorBlocksAndOpenDoorLetsThrough) {
    GameObject* door = t.world.CreateObject("Door");
    door->transform().setPosition({0, 1, 0});
    auto* obstacle = door->AddComponent<NavMeshObstacle>();
    obstacle->size = {0.4f, 2, 2};
    Level level = DoorwayLevel();
    // The door goes in twice: its shape into the geometry and the component into Bake. Nothing is
    // baked again below, so opening and closing must work on the finished mesh.
    obstacle->AddTo(level.g);
    ASSERT_TRUE(Bake(level, {obstacle}));

    // Closed (the obstacle is enabled): no way through.
    NavMeshPath path;
    // A partial path still returns true, so callers have to read the status to learn whether the
    // goal can be reached.
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    NavMeshAgent* a = Agent("Guest", {-5, 0, 0});
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    t.StepSeconds(6);
    // The door is 0.4 thick around x = 0, so its near face is at -0.2 and the waiting agent must
    // stay before it.
    EXPECT_LT(a->transform().position().x, -0.2f);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);

    // Opened: the waiting agent goes through.
    obstacle->setEnabled(false);
    // No step has run since the obstacle was switched off, so a direct query must see the change
    // at once. The agent gets no new destination either and has to notice the opening itself.
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_TRUE(StepUntil(8, [&] { return Flat(a->transform().position(), {5, 0, 0}) < 0.1f; }));

    // Closed again behind it: the way back is shut.
    obstacle->setEnabled(true);
    ASSERT_TRUE(NavMesh::CalculatePath({5, 0, 0}, {-5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    std::vector<NavSystem::DebugLine> lines;
    nav.DebugLines(lines);
    // The door is recognised by colour alone: one line with green below 0.5 is enough.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const NavSystem::DebugLine& l) { return l.color.g < 0.5f; }))
        << "the closed door shows in the debug view";
}

}  // namespace
}  // namespace quill
