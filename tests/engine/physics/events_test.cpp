// Trigger and contact reports: when they fire, who receives them, which way normals
// point, what is silenced (ignores, sleep) and what never reports an exit.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "tests/engine/physics/physics_probe.h"

namespace quill {
namespace {

// Loads small JSON scenes, lets bodies fly, fall or rest for a set number of physics steps, and
// checks what the PhysicsProbe components recorded. Reports come out of the steps, so a test sets
// velocities and ignores first, steps, and then reads the probe's log, its copied contact reports
// or the values its onEvent handler saved. Tests that loop over variants build a new TestWorld for
// each one, so counts start from zero. The shared floor is 1 thick and centred at y = -0.5, which
// puts its top at y = 0: a ball of radius 0.5 rests with its centre at 0.5.
constexpr const char* kFloor = R"({ "name": "Floor", "transform": { "position": [0, -0.5, 0] },
  "components": [{ "type": "BoxCollider", "size": [40, 1, 40] }, { "type": "PhysicsProbe" }] })";

// Puts the floor in front of the given objects and closes the array. The argument is one or more
// JSON objects separated by commas, without brackets of its own; passing nothing would leave a
// dangling comma.
std::string Scene(const std::string& objects) { return std::string("[") + kFloor + ", " + objects + "]"; }

using Events = PhysicsTest;

TEST_F(Events, TriggerEnterAndExitFireOnceEachAsABodyPassesThrough) {
    // The trigger spans x 4..6; a ball of radius 0.25 at 5 m/s enters at x 3.75, leaves at 6.25.
    Load(R"([{ "name": "Zone", "transform": { "position": [5, 0, 0] },
               "components": [{ "type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true }, { "type": "PhysicsProbe" }] },
             { "name": "Ball", "components": [{ "type": "Rigidbody", "useGravity": false },
                                              { "type": "SphereCollider", "radius": 0.25 }, { "type": "PhysicsProbe" }] }])");
    // The probes are fetched after loading and kept as plain pointers, which is fine as long as
    // the test doesn't destroy their objects.
    auto* zone = Get<PhysicsProbe>("Zone");
    auto* ball = Get<PhysicsProbe>("Ball");
    // -1 stands for "never fired": it is far from both expected positions, so a missing event
    // fails the checks below as well.
    float enteredAt = -1, leftAt = -1;
    // The handler runs while the report is being delivered, so it reads the ball's position in
    // that very step; after the 100 steps only the end position would be left.
    zone->onEvent = [&](const std::string& what, Collider& other) {
        const float x = other.transform().position().x;
        if (what == "TriggerEnter") enteredAt = x;
        if (what == "TriggerExit") leftAt = x;
    };
    Get<Rigidbody>("Ball")->setVelocity({5, 0, 0});
    t.Step(100);
    EXPECT_EQ(zone->Count("TriggerEnter"), 1);
    EXPECT_EQ(zone->Count("TriggerExit"), 1);
    EXPECT_EQ(ball->Count("TriggerEnter"), 1) << "both sides hear it";
    EXPECT_EQ(ball->Count("TriggerExit"), 1);
    // The ball moves 0.1 m per step, so the first step that sees the overlap finds it anywhere
    // from 3.75 to 3.85. The check is centred on that window, 3.8, with half a step plus a little
    // rounding as tolerance.
    EXPECT_NEAR(enteredAt, 3.75f + 0.05f, 0.051f) << "within a step of touching";
    EXPECT_NEAR(leftAt, 6.25f + 0.05f, 0.051f);
    // 2.5 m inside at 0.1 m per step, minus the enter step.
    EXPECT_NEAR(zone->Count("TriggerStay"), 24, 1);
    // Together with the counts of one, first and last place in the log prove that the stays all
    // lie between the enter and the exit.
    EXPECT_EQ(zone->log.front(), "TriggerEnter Ball");
    EXPECT_EQ(zone->log.back(), "TriggerExit Ball");
    // 100 steps of 0.02 s at 5 m/s make 10 m; any push or braking by the trigger would show up as
    // a different end position.
    EXPECT_NEAR(t.Find("Ball")->transform().position().x, 10, 1e-3f) << "triggers never push";
    EXPECT_EQ(ball->Count("Collision"), 0);
}

TEST_F(Events, TriggerStayComesOncePerFixedStepWhateverTheFrameRate) {
    // The fixture's t runs one physics step per frame, which could not tell a report per frame
    // from a report per step, so this test needs a world of its own.
    TestWorld w(0.05f);  // two or three physics steps a frame
    ASSERT_EQ(w.Load(R"([{ "name": "Zone", "components": [{ "type": "SphereCollider", "radius": 3, "isTrigger": true },
                                                          { "type": "PhysicsProbe" }] },
                         { "name": "P", "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "CapsuleCollider" }] }])"),
              "");
    w.Step(10);
    auto* zone = w.Get<PhysicsProbe>("Zone");
    EXPECT_EQ(zone->Count("TriggerEnter"), 1);
    // The first step gives the enter and each later one a stay. The expected number comes from the
    // world's own step counter, since 0.05 s frames don't divide evenly into 0.02 s steps: ten
    // frames are about 25 steps, not a fixed count per frame.
    EXPECT_EQ(zone->Count("TriggerStay"), int(w.world.time.fixedStepCount) - 1);
}

// The sphere sits on the child Part while the Rigidbody sits on the parent Body, so one overlap
// has two receivers on the moving side. Body has no collider of its own, and its report can only
// come through the child.
TEST_F(Events, ReportsReachTheColliderObjectAndItsBodyObjectDisabledOrNot) {
    Load(R"([{ "name": "Zone", "components": [{ "type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true }] },
             { "name": "Body", "transform": { "position": [0, 0, 1] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "PhysicsProbe", "enabled": false }],
               "children": [{ "name": "Part", "components": [{ "type": "SphereCollider" }, { "type": "PhysicsProbe" }] }] }])");
    // A single step gives the enter and no stay yet, so each log can be compared as a whole; that
    // also shows that nobody is told twice.
    t.Step();
    EXPECT_EQ(Get<PhysicsProbe>("Body")->log, std::vector<std::string>{"TriggerEnter Zone"}) << "a disabled component hears too";
    EXPECT_EQ(Get<PhysicsProbe>("Body/Part")->log, std::vector<std::string>{"TriggerEnter Zone"});
}

// Follows one contact from impact through rest to separation and reads it from both sides. The
// ball's lowest point starts at y = 1, so it reaches the floor after about 0.45 s, or 23 steps,
// and the rest of the 40 steps are spent in contact.
TEST_F(Events, ContactsReportPointsNormalsAndTheOtherSide) {
    Load(Scene(R"({ "name": "Ball", "transform": { "position": [0, 1.5, 0] },
                    "components": [{ "type": "Rigidbody", "mass": 2 }, { "type": "SphereCollider", "radius": 0.5 },
                                   { "type": "PhysicsProbe" }] })"));
    t.Step(40);
    auto* ball = Get<PhysicsProbe>("Ball");
    auto* floor = Get<PhysicsProbe>("Floor");
    ASSERT_EQ(ball->Count("CollisionEnter"), 1);
    EXPECT_EQ(floor->Count("CollisionEnter"), 1);
    EXPECT_GT(ball->Count("CollisionStay"), 10);
    // The first stored report is the enter, which describes the impact. The latest one, used
    // further down, describes the ball at rest.
    const Collision& hit = ball->collisions.front();
    EXPECT_EQ(hit.collider, t.Find("Floor")->GetComponent<BoxCollider>());
    // The fields describe the other side of the contact, and the floor has a collider but no
    // Rigidbody.
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.gameObject, t.Find("Floor"));
    EXPECT_EQ(hit.transform, &t.Find("Floor")->transform());
    // Falling 1 m: about 4.4 m/s at impact; the floor comes up at the ball.
    EXPECT_NEAR(hit.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.0f), 0.25f);
    ASSERT_FALSE(hit.contacts.empty());
    for (const ContactPoint& p : ball->collisions.back().contacts) {
        EXPECT_NEAR(p.normal.y, 1, 1e-3f) << "from the floor towards the ball";
        EXPECT_NEAR(p.point.y, 0, 0.01f);
        EXPECT_EQ(p.thisCollider, t.Find("Ball")->GetComponent<SphereCollider>());
        EXPECT_EQ(p.otherCollider, hit.collider);
    }
    EXPECT_GT(hit.impulse.y, 0) << "the floor pushed the ball up";
    // The floor's copy of the same contact is mirrored: the other body is now the ball, and the
    // normal points down, from the ball towards the floor.
    const Collision& seenByFloor = floor->collisions.back();
    EXPECT_EQ(seenByFloor.rigidbody, Get<Rigidbody>("Ball"));
    EXPECT_NEAR(seenByFloor.contacts.front().normal.y, -1, 1e-3f);
    EXPECT_LT(floor->collisions.front().relativeVelocity.y, -4) << "seen from the floor the ball comes down";

    // After 10 steps (0.2 s) gravity has taken only about 2 m/s off the 5 m/s, so the ball is
    // still rising and can't have landed again: one exit, no second touch.
    Get<Rigidbody>("Ball")->AddForce({0, 5, 0}, ForceMode::VelocityChange);
    t.Step(10);
    EXPECT_EQ(ball->Count("CollisionExit"), 1);
    // An exit report carries no contact points, so a handler must not read the first contact
    // without checking that there is one.
    EXPECT_TRUE(ball->collisions.back().contacts.empty());
}

// Runs the same resting crate twice, once allowed to sleep and once not. The crate starts with its
// underside at y = 0, already on the floor, so there is no fall or bounce to wait out.
TEST_F(Events, RestingBodiesStopReportingOnlyWhenTheyMaySleep) {
    for (bool neverSleep : {false, true}) {
        TestWorld w(0.02f);
        // The bare word true or false is spliced in between two raw strings, which makes it a JSON
        // boolean rather than a quoted string.
        ASSERT_EQ(w.Load(Scene(R"({ "name": "Crate", "transform": { "position": [0, 0.5, 0] },
            "components": [{ "type": "Rigidbody", "neverSleep": )" + std::string(neverSleep ? "true" : "false") +
                               R"( }, { "type": "BoxCollider" }, { "type": "PhysicsProbe" }] })")), "");
        // Four seconds give the crate time to settle and, where it may, fall asleep. Stays logged
        // before that are legitimate, so only those added after this point are counted.
        w.Step(200);
        auto* probe = w.Get<PhysicsProbe>("Crate");
        const int before = probe->Count("CollisionStay");
        w.Step(50);
        const int added = probe->Count("CollisionStay") - before;
        EXPECT_EQ(w.Get<Rigidbody>("Crate")->IsSleeping(), !neverSleep);
        // Awake, the crate reports one stay for each of the 50 extra steps; asleep, it reports
        // none at all.
        EXPECT_EQ(added, neverSleep ? 50 : 0);
        EXPECT_EQ(probe->Count("CollisionExit"), 0) << "sleeping is not leaving";
    }
}

// The crate starts both inside the zone and on the floor, so every action ends a trigger pair and
// a contact pair at once. Neither may be reported as an exit, because nothing moved apart.
TEST_F(Events, DisablingDeactivatingOrDestroyingReportsNoExit) {
    enum Action { DisableCollider, DeactivateObject, DestroyObject, DisableBody };
    for (Action action : {DisableCollider, DeactivateObject, DestroyObject, DisableBody}) {
        TestWorld w(0.02f);
        ASSERT_EQ(w.Load(Scene(R"({ "name": "Zone", "transform": { "position": [0, 0.5, 0] },
            "components": [{ "type": "BoxCollider", "size": [3, 1, 3], "isTrigger": true }, { "type": "PhysicsProbe" }] },
          { "name": "Crate", "transform": { "position": [0, 0.5, 0] },
            "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider" }, { "type": "PhysicsProbe" }] })")), "");
        w.Step(5);
        auto* zone = w.Get<PhysicsProbe>("Zone");
        auto* floor = w.Get<PhysicsProbe>("Floor");
        // Without an established pair the zero exit counts below would prove nothing, so the
        // enters are asserted first.
        ASSERT_EQ(zone->Count("TriggerEnter"), 1);
        ASSERT_EQ(floor->Count("CollisionEnter"), 1);
        GameObject* crate = w.Find("Crate");
        switch (action) {
            case DisableCollider: crate->GetComponent<BoxCollider>()->setEnabled(false); break;
            case DeactivateObject: crate->SetActive(false); break;
            // The crate pointer must not be used after this case; the only later use is in the
            // DisableCollider branch, where the object still exists.
            case DestroyObject: w.world.Destroy(crate); break;
            case DisableBody: crate->GetComponent<Rigidbody>()->setEnabled(false); break;
        }
        w.Step(5);
        EXPECT_EQ(zone->Count("TriggerExit"), 0) << action;
        EXPECT_EQ(floor->Count("CollisionExit"), 0) << action;
        // With the collider switched back on, the crate is still in the zone. The old pair was
        // dropped silently, so the next step treats it as new and the count goes from 1 to 2.
        if (action == DisableCollider) {
            crate->GetComponent<BoxCollider>()->setEnabled(true);
            w.Step();
            EXPECT_EQ(zone->Count("TriggerEnter"), 2) << "back in: a new enter";
        }
    }
}

// The Walker carries two probes and the Mine one, so a single overlap has three possible
// listeners. The same handler is given to all three, which keeps the test independent of who is
// told first.
TEST_F(Events, AHandlerThatSwitchesTheOtherSideOffStopsItsReports) {
    Load(R"([{ "name": "Mine", "components": [{ "type": "SphereCollider", "radius": 2, "isTrigger": true }, { "type": "PhysicsProbe" }] },
             { "name": "Walker", "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "CapsuleCollider" },
                                                { "type": "PhysicsProbe" }, { "type": "PhysicsProbe" }] }])");
    auto* mine = Get<PhysicsProbe>("Mine");
    auto walkers = t.Find("Walker")->GetComponents<PhysicsProbe>();
    int heard = 0;
    // Whoever hears first switches both off: the rest must stay silent.
    auto shutDown = [&](const std::string& what, Collider&) {
        // Later event kinds are passed over, so heard counts enters alone.
        if (what != "TriggerEnter") return;
        ++heard;
        // This changes the scene in the middle of delivery: the remaining listeners have to be
        // checked again before each call, not just once when the pair is found.
        t.Find("Walker")->SetActive(false);
    };
    mine->onEvent = shutDown;
    walkers[0]->onEvent = shutDown;
    walkers[1]->onEvent = shutDown;
    t.Step(3);
    EXPECT_EQ(heard, 1);
    // Removing the trigger itself afterwards must not bring out a late exit for the pair that was
    // cut short.
    t.world.Destroy(mine->gameObject().GetComponent<SphereCollider>());
    t.Step(3);
    EXPECT_EQ(mine->Count("TriggerExit"), 0);
}

// Ghost (layer 8) and Solid (layer 9) fall side by side, 3 m apart, through one wide trigger pad
// towards the same floor. Only the layer pairs differ, so Solid shows what Ghost would have done
// without the ignores.
TEST_F(Events, IgnoredLayerPairsNeverCollideOrTrigger) {
    Load(Scene(R"({ "name": "Ghost", "layer": 8, "transform": { "position": [0, 2, 0] },
                    "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" }, { "type": "PhysicsProbe" }] },
                  { "name": "Solid", "layer": 9, "transform": { "position": [3, 2, 0] },
                    "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" }, { "type": "PhysicsProbe" }] },
                  { "name": "Pad", "layer": 5, "transform": { "position": [0, 1, 0] },
                    "components": [{ "type": "BoxCollider", "size": [8, 0.2, 8], "isTrigger": true }, { "type": "PhysicsProbe" }] })"));
    Physics::IgnoreLayerCollision(8, 0);
    Physics::IgnoreLayerCollision(5, 8);
    // Asked with the layers the other way round from the call that set it: the pair has no order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 8));
    t.Step(60);
    // 60 steps are 1.2 s, a free fall of about 7 m from y = 2, which leaves Ghost near -5.
    EXPECT_LT(t.Find("Ghost")->transform().position().y, -3) << "fell through the floor";
    EXPECT_NEAR(t.Find("Solid")->transform().position().y, 0.5f, 0.01f);
    EXPECT_EQ(Get<PhysicsProbe>("Ghost")->log, std::vector<std::string>{});
    // At rest Solid reaches up to y = 1 and the pad starts at 0.9, so they keep overlapping and no
    // second enter can arise.
    EXPECT_EQ(Get<PhysicsProbe>("Pad")->Count("TriggerEnter"), 1) << "only the solid ball";
    // Switching a pair off while touching: the resting ball drops.
    Physics::IgnoreLayerCollision(9, 0);
    t.Step(30);
    EXPECT_LT(t.Find("Solid")->transform().position().y, 0);
    // A third argument of false lifts the ignore again, and the getter must follow.
    Physics::IgnoreLayerCollision(9, 0, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 0));
}

// Both ignores are set while the ball is active, and it is then switched off and on, so they have
// to outlast its leaving and rejoining the simulation.
TEST_F(Events, IgnoredColliderPairsStayIgnoredThroughDeactivation) {
    Load(Scene(R"({ "name": "Shelf", "transform": { "position": [0, 2, 0] },
                    "components": [{ "type": "BoxCollider", "size": [4, 0.2, 4] }] },
                  { "name": "Sensor", "transform": { "position": [0, 3, 0] },
                    "components": [{ "type": "BoxCollider", "size": [4, 0.5, 4], "isTrigger": true }, { "type": "PhysicsProbe" }] },
                  { "name": "Ball", "transform": { "position": [0, 4, 0] },
                    "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.3 }] })"));
    auto* ball = Get<SphereCollider>("Ball");
    auto* shelf = Get<BoxCollider>("Shelf");
    Physics::IgnoreCollision(*ball, *shelf);
    Physics::IgnoreCollision(*ball, *Get<BoxCollider>("Sensor"));
    GameObject* ballObject = t.Find("Ball");
    ballObject->SetActive(false);
    ballObject->SetActive(true);
    EXPECT_TRUE(Physics::GetIgnoreCollision(*shelf, *ball));
    t.Step(60);
    // The floor is 3.7 m below the ball's starting centre, less the radius's share already counted
    // in 0.3; that fall takes about 0.87 s, so 60 steps are enough to land and settle.
    EXPECT_NEAR(t.Find("Ball")->transform().position().y, 0.3f, 0.01f) << "through the shelf onto the floor";
    EXPECT_EQ(Get<PhysicsProbe>("Sensor")->log, std::vector<std::string>{}) << "the ignore silences the trigger too";
    Physics::IgnoreCollision(*ball, *shelf, false);
    // The ball is now below the shelf and has to be lifted above it to land. Its top is at y =
    // 2.1, so a ball of radius 0.3 comes to rest at 2.4. The ignore against the sensor stays in
    // force.
    t.Find("Ball")->transform().setPosition({0, 3, 0});
    t.Step(60);
    EXPECT_NEAR(t.Find("Ball")->transform().position().y, 2.4f, 0.01f) << "lands on the shelf again";
}

TEST_F(Events, DetectCollisionsOffPassesThroughButCastsStillHit) {
    Load(Scene(R"({ "name": "Zone", "transform": { "position": [0, 1, 0] },
                    "components": [{ "type": "BoxCollider", "size": [4, 0.5, 4], "isTrigger": true }, { "type": "PhysicsProbe" }] },
                  { "name": "Ball", "transform": { "position": [0, 3, 0] },
                    "components": [{ "type": "Rigidbody", "detectCollisions": false }, { "type": "SphereCollider" },
                                   { "type": "PhysicsProbe" }] })"));
    t.Step(60);
    EXPECT_LT(t.Find("Ball")->transform().position().y, -1) << "through the floor";
    EXPECT_EQ(Get<PhysicsProbe>("Ball")->log, std::vector<std::string>{});
    EXPECT_EQ(Get<PhysicsProbe>("Zone")->log, std::vector<std::string>{});
    RaycastHit hit;
    // By now the ball is several metres below the floor's underside, so a level ray from 5 m to
    // its side can meet nothing else on layer 0.
    const Vector3 at = t.Find("Ball")->transform().position();
    ASSERT_TRUE(Physics::Raycast(at + Vector3(5, 0, 0), vec3::left, &hit, 10, 1u));
    EXPECT_EQ(hit.gameObject()->name, "Ball");
    Get<Rigidbody>("Ball")->detectCollisions = true;
    Get<Rigidbody>("Ball")->setPosition({0, 3, 0});
    // After 1.2 s of free fall the ball moves at nearly 12 m/s. Clearing that makes the second
    // drop start from rest, like the first.
    Get<Rigidbody>("Ball")->setVelocity(vec3::zero);
    t.Step(60);
    EXPECT_NEAR(t.Find("Ball")->transform().position().y, 0.5f, 0.01f) << "switched back on, it lands";
    // The zone spans y 0.75 to 1.25 and the resting ball reaches up to 1, so it stays inside and
    // enters just once.
    EXPECT_EQ(Get<PhysicsProbe>("Zone")->Count("TriggerEnter"), 1);
}

// Static box, floor and Lift all reach into the 3 m zone, whose lower edge is at y = -1.5. Only
// Lift has a Rigidbody, so the exact log shows which of the three overlaps count.
TEST_F(Events, OnlyPairsWithABodyReport) {
    Load(Scene(R"({ "name": "Static", "components": [{ "type": "BoxCollider" }, { "type": "PhysicsProbe" }] },
                  { "name": "Zone", "components": [{ "type": "BoxCollider", "size": [3, 3, 3], "isTrigger": true },
                                                   { "type": "PhysicsProbe" }] },
                  { "name": "Lift", "transform": { "position": [0, 1, 0] },
                    "components": [{ "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" }, { "type": "PhysicsProbe" }] })"));
    t.Step(3);
    // Three steps give one enter and two stays. Comparing the whole list also rules out an entry
    // naming Static or Floor.
    EXPECT_EQ(Get<PhysicsProbe>("Zone")->log, (std::vector<std::string>{"TriggerEnter Lift", "TriggerStay Lift", "TriggerStay Lift"}))
        << "a static trigger hears the kinematic body, not the static box or floor";
    EXPECT_EQ(Get<PhysicsProbe>("Static")->Count("Collision"), 0) << "kinematic against static makes no contact";
    EXPECT_EQ(Get<PhysicsProbe>("Floor")->log, std::vector<std::string>{});
}

}  // namespace
}  // namespace quill
