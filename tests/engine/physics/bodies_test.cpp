// Rigid bodies: forces in each mode, gravity, drag, freezing, resting, explosions,
// transforms as teleports, kinematic moves, friction and resizing colliders.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigidbody.h"
#include "tests/engine/physics/physics_probe.h"

namespace quill {
namespace {

// The centre at y = -0.5 and a height of 1 put the top at y = 0, so start heights in the scenes
// can be read as heights above the floor. Without a Rigidbody it stays static.
constexpr const char* kFloor = R"({ "name": "Floor", "transform": { "position": [0, -0.5, 0] },
  "components": [{ "type": "BoxCollider", "size": [40, 1, 40] }] })";

// Expects one or more objects separated by commas, without brackets; the floor goes in front of
// them.
std::string Scene(const std::string& objects) { return std::string("[") + kFloor + ", " + objects + "]"; }

using Bodies = PhysicsTest;

// Two pushes of 5 in the same step must add up to 10, take effect at the step and then be cleared.
// A second step without a push shows whether anything was left over.
TEST_F(Bodies, ForceModesChangeVelocityByTheirUnitsAtTheNextStep) {
    Load(R"([{ "name": "B", "components": [{ "type": "Rigidbody", "mass": 2, "useGravity": false, "angularDrag": 0 },
                                           { "type": "BoxCollider" }] }])");
    Rigidbody* b = Get<Rigidbody>("B");
    // dv is the expected change of speed: Force gives 10 * 0.02 / 2 = 0.1, Acceleration 10 * 0.02
    // = 0.2, Impulse 10 / 2 = 5 and VelocityChange the full 10.
    struct Case { ForceMode mode; float dv; };
    // Mass 2 kg, push 10 along x, one 0.02 s step.
    for (const Case& c : {Case{ForceMode::Force, 0.1f}, Case{ForceMode::Acceleration, 0.2f}, Case{ForceMode::Impulse, 5},
                          Case{ForceMode::VelocityChange, 10}}) {
        // Starting each mode from rest keeps the speed gained in the previous one out of the
        // result.
        b->setVelocity(vec3::zero);
        b->AddForce({5, 0, 0}, c.mode);
        b->AddForce({5, 0, 0}, c.mode);
        EXPECT_EQ(b->velocity().x, 0) << "nothing happens before the step";
        t.Step();
        EXPECT_NEAR(b->velocity().x, c.dv, 1e-4f) << int(c.mode);
        t.Step();
        EXPECT_NEAR(b->velocity().x, c.dv, 1e-4f) << "applied once: " << int(c.mode);
    }
    b->setVelocity(vec3::zero);
    b->AddTorque({0, 3, 0}, ForceMode::VelocityChange);
    // The body has not turned yet, so its own z axis is still the world's and the push shows up in
    // world z, even though the torque starts a spin in the same step.
    b->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
    t.Step();
    EXPECT_NEAR(b->angularVelocity().y, 3, 1e-4f);
    EXPECT_NEAR(b->velocity().z, 1, 1e-4f);
}

TEST_F(Bodies, GravityAndDragFollowTheirFormulas) {
    Load(R"([{ "name": "Fall", "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" }] },
             { "name": "Drag", "transform": { "position": [10, 0, 0] },
               "components": [{ "type": "Rigidbody", "drag": 10, "useGravity": false }, { "type": "SphereCollider" }] }])");
    Get<Rigidbody>("Drag")->setVelocity({10, 0, 0});
    t.Step(50);
    EXPECT_NEAR(Get<Rigidbody>("Fall")->velocity().y, -9.81f, 1e-3f) << "one second of free fall";
    // Velocity is updated before position, so step k moves the ball by k * g * dt * dt. Adding k =
    // 1 to 50 gives 1275, or about 5.00 m, where the continuous formula would give 4.91 m.
    EXPECT_NEAR(t.Find("Fall")->transform().position().y, -9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-3f);
    // With drag 10 and a 0.02 s step the divisor is 1.2 per step, which leaves about 0.0011 of the
    // initial 10. An exponential decay would leave about 0.00045, so the tight tolerance tells the
    // two apart.
    EXPECT_NEAR(Get<Rigidbody>("Drag")->velocity().x, 10 / std::pow(1.2f, 50.0f), 1e-5f) << "v / (1 + drag dt) per step";
    // With gravity gone nothing should change the fall speed any more; it has to be kept, not
    // reset.
    Physics::setGravity({0, 0, 0});
    const Vector3 v = Get<Rigidbody>("Fall")->velocity();
    t.Step(5);
    EXPECT_NEAR(Get<Rigidbody>("Fall")->velocity().y, v.y, 1e-4f);
}

// The same pushes are applied to a frozen and a free body, each in a world of its own. The free
// run proves that they are strong enough to turn it, without which the frozen result would mean
// little.
TEST_F(Bodies, FrozenRotationKeepsTheHeadingWhenPushedOffCentre) {
    for (bool frozen : {true, false}) {
        TestWorld w(0.02f);
        ASSERT_EQ(w.Load(Scene(R"({ "name": "P", "transform": { "position": [0, 1, 0], "rotation": [0, 30, 0] },
            "components": [{ "type": "Rigidbody", "mass": 80 }, { "type": "CapsuleCollider" }] })")), "");
        auto* rb = w.Get<Rigidbody>("P");
        rb->setFreezeRotation(frozen);
        const Quaternion start = w.Find("P")->transform().rotation();
        for (int i = 0; i < 50; ++i) {
            rb->AddForce({1, 0, 0}, ForceMode::VelocityChange);
            // The arm (0.5, 1, 0) crossed with the impulse (0, 0, 200) gives (200, -100, 0), so
            // the push both tips the body about x and turns it about y. Freezing has to hold
            // against both.
            rb->AddForceAtPosition({0, 0, 200}, rb->position() + Vector3(0.5f, 1, 0), ForceMode::Impulse);
            w.Step();
        }
        const float turned = Angle(start, w.Find("P")->transform().rotation());
        if (frozen) {
            EXPECT_LT(turned, 0.01f);
            EXPECT_GT(w.Find("P")->transform().position().x, 3) << "still moved";
            EXPECT_EQ(rb->angularVelocity(), vec3::zero);
        } else {
            EXPECT_GT(turned, 5) << "the same pushes spin a free body";
        }
    }
}

TEST_F(Bodies, DroppedSphereComesToRestOnTheFloorAndSleeps) {
    Load(Scene(R"({ "name": "Ball", "transform": { "position": [0, 3, 0] },
                    "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 }] })"));
    // Falling 2.5 m takes about 0.71 s, or 36 steps. That leaves some 14 of the 50 steps to settle
    // before the height and speed are checked.
    t.Step(50);
    auto* rb = Get<Rigidbody>("Ball");
    EXPECT_NEAR(t.Find("Ball")->transform().position().y, 0.5f, 0.01f);
    EXPECT_LT(Magnitude(rb->velocity()), 0.05f);
    // Three more seconds at rest, long enough for the body to fall asleep. The position checks
    // that follow make sure it neither sank nor drifted meanwhile.
    t.Step(150);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_NEAR(t.Find("Ball")->transform().position().y, 0.5f, 0.01f);
    EXPECT_NEAR(t.Find("Ball")->transform().position().x, 0, 1e-3f);
    rb->AddForce({0, 2, 0}, ForceMode::VelocityChange);
    // AddForce stores the push without waking the body; the wake-up belongs to the next step. In
    // that step 2 m/s less one step of gravity lifts the ball by about 0.036 m.
    EXPECT_TRUE(rb->IsSleeping());
    t.Step();
    EXPECT_FALSE(rb->IsSleeping()) << "a push wakes it";
    EXPECT_GT(t.Find("Ball")->transform().position().y, 0.5f);
}

TEST_F(Bodies, ExplosionPushesBodiesInsideTheRadiusOnly) {
    Load(R"([{ "name": "Near", "transform": { "position": [2, 0, 0] },
               "components": [{ "type": "Rigidbody", "mass": 3, "useGravity": false }, { "type": "SphereCollider" }] },
             { "name": "Edge", "transform": { "position": [0, 0, 6.5] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider" }] },
             { "name": "Far", "transform": { "position": [10, 0, 0] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider" }] }])");
    // The game's blast: blastForce x mass as an impulse, radius 7, lifted from 3 below.
    for (const char* name : {"Near", "Edge", "Far"}) {
        auto* rb = Get<Rigidbody>(name);
        // Multiplying the force by the mass cancels the division an Impulse makes, so the 3 kg
        // body gets the same speed a 1 kg body would at that distance.
        rb->AddExplosionForce(15 * rb->mass, {0, 0, 0}, 7, 3, ForceMode::Impulse);
    }
    t.Step();
    const Vector3 near = Get<Rigidbody>("Near")->velocity();
    // The lift of 3 alters the direction alone: it points from (0, -3, 0) to the body, while the
    // fall-off uses the true distance of 2. The speed is 15 * 5 / 7 = 10.7, split into about 5.9
    // along x and 8.9 along y.
    const Vector3 expected = Normalized(Vector3(2, 3, 0)) * (15 * (1 - 2 / 7.0f));
    EXPECT_NEAR(near.x, expected.x, 1e-3f);
    EXPECT_NEAR(near.y, expected.y, 1e-3f);
    EXPECT_NEAR(near.z, 0, 1e-4f);
    const Vector3 edge = Get<Rigidbody>("Edge")->velocity();
    // The fall-off is measured to the body's centre at 6.5, not to the sphere's near side: 1 - 6.5
    // / 7 = 0.5 / 7, a speed of about 1.07.
    EXPECT_NEAR(Magnitude(edge), 15 * (0.5f / 7), 1e-3f) << "linear fall-off";
    EXPECT_GT(edge.y, 0);
    EXPECT_EQ(Get<Rigidbody>("Far")->velocity(), vec3::zero);
}

TEST_F(Bodies, TransformWritesTeleportAndKeepVelocity) {
    Load(R"([{ "name": "B", "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "BoxCollider" }] }])");
    auto* rb = Get<Rigidbody>("B");
    rb->setVelocity({1, 0, 0});
    t.Step();
    // The first step left the body at x = 0.02. The write puts it back to 0, so the next step must
    // end at 0.02 again and not at 0.04. Velocity is in world space, so the quarter turn leaves it
    // along x.
    t.Find("B")->transform().setPositionAndRotation({0, 5, 0}, Euler(0, 90, 0));
    t.Step();
    EXPECT_NEAR(t.Find("B")->transform().position().x, 0.02f, 1e-4f);
    EXPECT_NEAR(t.Find("B")->transform().position().y, 5, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
    EXPECT_LT(Angle(rb->rotation(), Euler(0, 90, 0)), 0.01f);
    // Read back without a step in between, unlike the transform write above.
    rb->setPosition({3, 3, 3});
    EXPECT_EQ(rb->position(), Vector3(3, 3, 3)) << "the setter teleports at once";
}

// The platform has a collider but no Rigidbody, and its transform is moved directly. The rider is
// a child with a body of its own, so it has to follow the parent and still rest on the moving
// surface.
TEST_F(Bodies, BodyParentedUnderAMovingPlatformRidesAlong) {
    Load(R"([{ "name": "Platform", "components": [{ "type": "BoxCollider", "size": [6, 1, 6] }],
               "children": [{ "name": "P", "transform": { "position": [0, 1.51, 0] },
                 "components": [{ "type": "Rigidbody", "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true },
                                { "type": "CapsuleCollider" }] }] }])");
    // The capsule starts 0.01 above the platform: top at 0.5 plus half a height of 1 makes 1.5,
    // not 1.51. These steps let it settle, so the drop does not count as movement.
    t.Step(20);
    const Vector3 start = t.Find("Platform/P")->transform().position();
    Transform& platform = t.Find("Platform")->transform();
    for (int i = 0; i < 50; ++i) {
        // Fifty moves of (0.02, 0.01) add up to the 1.0 and 0.5 m expected below.
        platform.setPosition(platform.position() + Vector3(0.02f, 0.01f, 0));
        t.Step();
    }
    const Vector3 end = t.Find("Platform/P")->transform().position();
    EXPECT_NEAR(end.x - start.x, 1.0f, 0.02f);
    EXPECT_NEAR(end.y - start.y, 0.5f, 0.03f) << "stays on top as the platform rises";
}

TEST_F(Bodies, KinematicBodiesMoveByMovePositionAndPushDynamicOnes) {
    Load(Scene(R"({ "name": "Pusher", "transform": { "position": [0, 0.5, 0] },
                    "components": [{ "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" }] },
                  { "name": "Crate", "transform": { "position": [1.5, 0.5, 0] },
                    "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider" }] })"));
    t.Step(10);
    auto* pusher = Get<Rigidbody>("Pusher");
    for (int i = 0; i < 50; ++i) {
        // The target is built from the body's current position, so each step advances it by 0.04
        // and 50 steps make 2 m.
        pusher->MovePosition(pusher->position() + Vector3(0.04f, 0, 0));
        t.Step();
    }
    EXPECT_NEAR(t.Find("Pusher")->transform().position().x, 2.0f, 1e-3f) << "written back to its transform";
    EXPECT_NEAR(pusher->velocity().x, 2.0f, 1e-3f) << "0.04 per 0.02 s step";
    // The pusher's front face ends at x = 2.5, so a crate with a half-width of 0.5 must have its
    // centre near 3.0 or beyond. It started at 1.5 with a gap of 0.5 between the faces.
    EXPECT_GT(t.Find("Crate")->transform().position().x, 2.9f) << "pushed ahead of it";
    // A transform write is a teleport: no velocity.
    t.Find("Pusher")->transform().setPosition({-5, 0.5f, 0});
    t.Step();
    EXPECT_EQ(pusher->velocity(), vec3::zero);
    EXPECT_NEAR(pusher->position().x, -5, 1e-4f);
    pusher->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    t.Step();
    EXPECT_NEAR(pusher->position().y, 0.5f, 1e-4f) << "forces do not move kinematic bodies";
    // Turning the body dynamic would also reveal a push kept from before: a stored 100 m/s would
    // throw it far above the floor, while it should just go on resting at y = 0.5.
    pusher->isKinematic = false;
    t.Step(10);
    EXPECT_LT(pusher->position().y, 0.5f + 1e-3f);
    EXPECT_GT(Get<Rigidbody>("Pusher")->mass, 0);
}

// The crate's rule differs from the floor's in three cases and has to win each time. Where the
// crate names none, the average applies: (0 + 0.6) / 2 = 0.3.
TEST_F(Bodies, FrictionCombinesByTheRuleOfHigherRank) {
    struct Case { const char* material; float vAfterHalfSecond; };
    // Floor friction 0.6 (average rule); a crate sliding at 5 m/s decelerates by mu g.
    const Case cases[] = {
        {R"({ "dynamicFriction": 0.01, "staticFriction": 0.01, "frictionCombine": "Minimum" })", 5 - 0.01f * 9.81f * 0.5f},
        {R"({ "dynamicFriction": 0, "staticFriction": 0 })", 5 - 0.3f * 9.81f * 0.5f},
        {R"({ "dynamicFriction": 0.5, "staticFriction": 2, "frictionCombine": "Multiply" })", 5 - 0.3f * 9.81f * 0.5f},
        {R"({ "dynamicFriction": 1, "staticFriction": 1, "frictionCombine": "Maximum" })", 0},
    };
    for (const Case& c : cases) {
        TestWorld w(0.02f);
        // A flat crate, so friction cannot tip it over.
        ASSERT_EQ(w.Load(Scene(std::string(R"({ "name": "Crate", "transform": { "position": [0, 0.125, 0] },
            "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider", "size": [1, 0.25, 1], "material": )") +
                               c.material + "}] }")), "");
        // The crate settles in contact before it gets its speed, so friction acts from the first
        // of the 25 steps, which make up the half second.
        w.Step(5);
        w.Get<Rigidbody>("Crate")->setVelocity({5, 0, 0});
        w.Step(25);
        EXPECT_NEAR(w.Get<Rigidbody>("Crate")->velocity().x, c.vAfterHalfSecond, 0.15f) << c.material;
    }
}

TEST_F(Bodies, StaticFrictionHoldsACrateOnASlopeAtEveryStepLength) {
    // The crate's friction is static 0.8, dynamic 0.1 (the lower of its and the slope's 0.6
    // applies): it holds on 20 degrees (tan 0.36 < 0.6) only while static friction applies,
    // and slides on 40 degrees (tan 0.84 > 0.6) whatever the step.
    struct Case { float degrees, step; bool holds; };
    // Both angles run at a coarse and a fine step, because a hold that worked at just one step
    // length would be an artefact of the solver.
    const Case cases[] = {{20, 0.02f, true}, {20, 0.004f, true}, {40, 0.02f, false}, {40, 0.004f, false}};
    auto vec = [](const Vector3& v) { return "[" + FormatNumber(v.x) + ", " + FormatNumber(v.y) + ", " + FormatNumber(v.z) + "]"; };
    for (const Case& c : cases) {
        // The slope's normal. The slab's centre lies half its thickness below the origin along it
        // and the crate's centre 0.25 above, so the two faces touch at the start at either angle.
        const Vector3 up = Euler(0, 0, c.degrees) * vec3::up;
        const Vector3 start = up * 0.25f;
        const std::string rotation = "[0, 0, " + FormatNumber(c.degrees) + "]";
        TestWorld w(c.step);
        // The step goes into the scene settings as well as into TestWorld, so that both use the
        // same length.
        ASSERT_EQ(w.Load(R"({ "settings": { "physics": { "fixedTimestep": )" + FormatNumber(c.step) + R"( } }, "objects": [
            { "name": "Slope", "transform": { "position": )" + vec(-up * 0.5f) + R"(, "rotation": )" + rotation + R"( },
              "components": [{ "type": "BoxCollider", "size": [20, 1, 4] }] },
            { "name": "Crate", "transform": { "position": )" + vec(start) + R"(, "rotation": )" + rotation + R"( },
              "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider", "size": [0.5, 0.5, 0.5],
                "material": { "staticFriction": 0.8, "dynamicFriction": 0.1, "frictionCombine": "Minimum" } }] } ] })"),
                  "");
        w.StepSeconds(2);
        // The limits lie far from the outcomes. With dynamic friction alone the crate would slide
        // about 5 m in 2 s even on 20 degrees, against the 0.02 m allowed; on 40 degrees it gains
        // about 5.5 m/s per second and is well past 1 m.
        const float slid = Magnitude(w.Find("Crate")->transform().position() - start);
        if (c.holds) EXPECT_LT(slid, 0.02f) << c.degrees << " degrees, step " << c.step << " s";
        else EXPECT_GT(slid, 1.0f) << c.degrees << " degrees, step " << c.step << " s";
    }
}

// The ball's Maximum rule makes its own bounciness of 1 win over any lower value of the floor. The
// run of 2 s covers the fall of about 0.7 s and an equally long rise.
TEST_F(Bodies, BouncinessReturnsAFallingBallUpwards) {
    for (float bounce : {0.0f, 1.0f}) {
        TestWorld w(0.02f);
        ASSERT_EQ(w.Load(Scene(R"({ "name": "Ball", "transform": { "position": [0, 3, 0] },
            "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5,
            "material": { "bounciness": )" + FormatNumber(bounce) + R"(, "bounceCombine": "Maximum" } }] })")), "");
        float highestAfterLanding = 0;
        bool landed = false;
        for (int i = 0; i < 100; ++i) {
            w.Step();
            const float y = w.Find("Ball")->transform().position().y;
            // Heights count from the first sample below 0.6, which is 0.1 above the resting
            // height. Otherwise the start at 3 m would pass for a bounce.
            landed = landed || y < 0.6f;
            if (landed) highestAfterLanding = std::max(highestAfterLanding, y);
        }
        ASSERT_TRUE(landed);
        if (bounce > 0) EXPECT_GT(highestAfterLanding, 2.0f);
        else EXPECT_LT(highestAfterLanding, 0.6f);
    }
}

// The body is kinematic, so gravity does not shift the heights during the steps. The centre lies
// at 2 + 0.5 = 2.5, and each change of height has to move top and bottom alike: 2.5 +/- 1.0 first,
// then 2.5 +/- 0.6.
TEST_F(Bodies, CapsuleHeightChangesAboutItsCentreAndBoundsFollowScale) {
    Load(R"([{ "name": "P", "transform": { "position": [0, 2, 0] },
               "components": [{ "type": "Rigidbody", "isKinematic": true }, { "type": "CapsuleCollider", "center": [0, 0.5, 0] }] }])");
    auto* cap = Get<CapsuleCollider>("P");
    EXPECT_NEAR(cap->bounds().min().y, 1.5f, 1e-5f);
    EXPECT_NEAR(cap->bounds().max().y, 3.5f, 1e-5f);
    RaycastHit hit;
    cap->setHeight(1.2f);
    EXPECT_NEAR(cap->bounds().min().y, 1.9f, 1e-5f);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, vec3::down, &hit, 20)) << "the setter applies at once";
    EXPECT_NEAR(hit.point.y, 3.1f, 2e-3f);
    // Writing the field skips the setter, so the ray is cast after a step. The height cannot
    // shrink the shape below its two caps, which leaves the top at 2.5 + 0.5 = 3.0.
    cap->height = 0.5f;  // shorter than its two caps: a sphere of radius 0.5
    t.Step();
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, vec3::down, &hit, 20));
    EXPECT_NEAR(hit.point.y, 3.0f, 2e-3f) << "a field write lands at the next sync";
    t.Find("P")->transform().setLocalScale({2, 2, 2});
    // Bounds follow the transform without a step, while the ray below needs one. Scale 2 doubles
    // the radius to 1.0 and the offset to 1.0, so the centre is at 3.0 and the top at 4.0.
    EXPECT_NEAR(cap->bounds().extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cap->bounds().center.y, 3.0f, 1e-5f);
    t.Step();
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, vec3::down, &hit, 20));
    EXPECT_NEAR(hit.point.y, 4.0f, 2e-3f) << "sizes scale with the object";
    EXPECT_NEAR(cap->ClosestPoint({0, 10, 0}).y, 4.0f, 1e-4f);
}

// Root lists its collider before its body, and Arm reaches that body through its parent. Sub has a
// body of its own, which must take its sphere away from Root.
TEST_F(Bodies, CollidersJoinTheNearestBodyWhateverTheOrder) {
    Load(R"([{ "name": "Root", "components": [{ "type": "BoxCollider" }, { "type": "Rigidbody", "useGravity": false }],
               "children": [{ "name": "Arm", "transform": { "position": [2, 0, 0] }, "components": [{ "type": "BoxCollider" }] },
                            { "name": "Sub", "transform": { "position": [0, 3, 0] },
                              "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider" }] }] }])");
    auto* root = Get<Rigidbody>("Root");
    EXPECT_EQ(Get<BoxCollider>("Root")->attachedRigidbody(), root);
    EXPECT_EQ(Get<BoxCollider>("Root/Arm")->attachedRigidbody(), root);
    EXPECT_EQ(Get<SphereCollider>("Root/Sub")->attachedRigidbody(), Get<Rigidbody>("Root/Sub"));
    // The boxes sit at x = 0 and x = 2. Sub's sphere at y = 3 does not count towards this body.
    EXPECT_NEAR(root->centerOfMass().x, 1.0f, 1e-4f) << "between two equal boxes";
    EXPECT_EQ(physics().bodyCount(), 2u);
    root->AddForceAtPosition({0, 0, 1}, root->centerOfMass(), ForceMode::Impulse);
    t.Step();
    EXPECT_LT(Magnitude(root->angularVelocity()), 1e-5f) << "through the centre of mass: no spin";

    // Switching the body off must release the child's collider at once and leave it in the world,
    // where the ray still finds it but reports no body. Switching it on again restores the link.
    root->setEnabled(false);
    EXPECT_EQ(Get<BoxCollider>("Root/Arm")->attachedRigidbody(), nullptr) << "static without its body";
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({2, 5, 0}, vec3::down, &hit, 10));
    EXPECT_EQ(hit.rigidbody, nullptr);
    root->setEnabled(true);
    EXPECT_EQ(Get<BoxCollider>("Root/Arm")->attachedRigidbody(), root);
}

TEST_F(Bodies, ContinuousDetectionStopsFastBodiesAtThinWalls) {
    for (bool continuous : {false, true}) {
        TestWorld w(0.02f);
        ASSERT_EQ(w.Load(R"([{ "name": "Wall", "transform": { "position": [5, 0, 0] },
                                "components": [{ "type": "BoxCollider", "size": [0.1, 4, 4] }] },
                              { "name": "Shot", "components": [{ "type": "Rigidbody", "useGravity": false,
                                "collisionDetectionMode": ")" + std::string(continuous ? "Continuous" : "Discrete") +
                               R"(" }, { "type": "SphereCollider", "radius": 0.05 }] }])"), "");
        // At 150 m/s a step covers 3 m, so the positions sampled are 3 and then 6. The wall spans
        // 4.95 to 5.05 and lies between them, where a check at the end of each step finds no
        // overlap.
        w.Get<Rigidbody>("Shot")->setVelocity({150, 0, 0});
        w.Step(10);
        const float x = w.Find("Shot")->transform().position().x;
        if (continuous) EXPECT_LT(x, 5) << "stopped in front of the wall";
        else EXPECT_GT(x, 5) << "tunnels through without it";
    }
}

TEST_F(Bodies, TimeScaleZeroStopsThePhysics) {
    Load(R"([{ "name": "Ball", "transform": { "position": [0, 3, 0] }, "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" }] }])");
    t.Step(5);
    const float y = t.Find("Ball")->transform().position().y;
    // The ball is in mid-fall here. The comparison after 20 steps is exact, since no physics may
    // run at all, and the last step shows that the fall resumes once the scale is back at 1.
    t.world.time.timeScale = 0;
    t.Step(20);
    EXPECT_EQ(t.Find("Ball")->transform().position().y, y);
    t.world.time.timeScale = 1;
    t.Step();
    EXPECT_LT(t.Find("Ball")->transform().position().y, y);
}

}  // namespace
}  // namespace quill
