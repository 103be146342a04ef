// The walker on real physics: speeds and their direction factors, walls, pushable boxes,
// steps, slopes, jumping with its anti-hop guard, falls and fall damage.
#include <gtest/gtest.h>

#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::Box;
using testing_player::WalkerTest;

// Adds nothing to the fixture and only gives these tests a suite name of their own. Tests that
// loop over cases call Build again for each one, which also refreshes the component pointers, and
// unload the scene in between.
class WalkerMovement : public WalkerTest {};

// Holds each button combination until the speed settles, then checks size and direction, and
// finally that letting go brings the player to rest.
TEST_F(WalkerMovement, GroundSpeedFollowsTheDirectionFactors) {
    struct Case {
        // Buttons held together. Two of them make a diagonal.
        std::vector<std::string> held;
        float speed;      // m/s the player settles at
        Vector2 heading;  // normalised x, z of the velocity
    };
    // 1 / sqrt(2), the x and z part of a unit vector at 45 degrees.
    const float d = 0.70710678f;
    // Diagonals are no faster than straight lines: forward and right each give 4 * 0.7071 = 2.83,
    // and together sqrt(2.83^2 + 2.83^2) = 4. Back with left settles at the backward speed of 2.4,
    // without the sideways factor of 0.8.
    const Case cases[] = {
        {{"Forward"}, 4, {0, 1}},
        {{"Back"}, 4 * 0.6f, {0, -1}},
        {{"Right"}, 4 * 0.8f, {1, 0}},
        {{"Left"}, 4 * 0.8f, {-1, 0}},
        {{"Forward", "Right"}, 4, {d, d}},         // each axis scaled by 0.7071
        {{"Back", "Left"}, 4 * 0.6f, {-d, -d}},
    };
    for (const Case& c : cases) {
        Build();
        t.Step(30);
        for (const std::string& b : c.held) t.Hold(b);
        t.StepSeconds(2);
        SCOPED_TRACE(c.held.front() + (c.held.size() > 1 ? "+" + c.held.back() : ""));
        EXPECT_TRUE(walker->grounded);
        EXPECT_NEAR(HorizontalSpeed(), c.speed, 0.15f);
        // The height is removed before normalising, so a small vertical speed from ground contact
        // cannot shorten the heading.
        const Vector3 v = Normalized(body->velocity() * Vector3(1, 0, 1));
        EXPECT_NEAR(v.x, c.heading.x, 0.03f);
        // heading is two-dimensional, so its y holds the world's z.
        EXPECT_NEAR(v.z, c.heading.y, 0.03f);
        EXPECT_TRUE(walker->moving);
        t.ReleaseAll();
        t.StepSeconds(1);
        EXPECT_LT(HorizontalSpeed(), 0.05f) << "stops on release";
        EXPECT_FALSE(walker->moving);
        // The test world outlives each case, so the old level must go before the next Build loads
        // another player.
        t.world.UnloadScene(false);
    }
}

// Turns the view with the mouse, then walks, and compares the direction of travel with the camera
// rig instead of a fixed angle.
TEST_F(WalkerMovement, ForwardIsWhereTheViewLooks) {
    Build();
    t.Step(30);
    t.SetAxis("Mouse X", 1);
    t.Step(20);
    t.SetAxis("Mouse X", 0);
    t.Step(30);
    const Vector3 view = t.Find("CameraRig")->transform().forward();
    // Without a real turn the walk would match the view along +z anyway, and the test would prove
    // nothing.
    ASSERT_GT(std::fabs(view.x), 0.3f) << "the view turned";
    EXPECT_NEAR(walker->transform().eulerAngles().y, t.Find("CameraRig")->transform().eulerAngles().y, 0.01f);
    t.Hold("Forward");
    t.StepSeconds(1.5f);
    const Vector3 v = Normalized(body->velocity() * Vector3(1, 0, 1));
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.99 allows
    // about 8 degrees.
    EXPECT_NEAR(Dot(v, Normalized(view * Vector3(1, 0, 1))), 1, 0.01f);
}

// The wall's near face is at z = 3 and the body's radius is 0.5, so touching it would put the
// centre at 2.5.
TEST_F(WalkerMovement, AWallStopsForwardInputAtOnceButNotBackward) {
    Build(Box("Wall", {-5, 0, 3}, {10, 3, 1}) + ",");
    t.Step(30);
    t.Hold("Forward");
    t.StepSeconds(2.5f);
    // The forward sweep sees the wall about 0.65 m ahead of the body's centre and drops the
    // input there, so the player halts just short of touching it.
    EXPECT_GT(Position().z, 3 - 0.5f - 0.2f);
    // Together with the check above this keeps the centre between 2.3 and 2.51. Dropping the input
    // about 0.65 m ahead stops it near 2.35.
    EXPECT_LE(Position().z, 3 - 0.5f + 0.01f);
    EXPECT_FLOAT_EQ(walker->inputY, 0) << "blocked ahead";
    // The high rate makes the input fall to 0 almost at once instead of easing out while the
    // player runs into the wall.
    EXPECT_FLOAT_EQ(walker->InputYLerpSpeed, 128);
    EXPECT_LT(HorizontalSpeed(), 0.1f);
    t.Release("Forward");
    t.Hold("Back");
    t.StepSeconds(0.5f);
    // Only the blocked direction is suppressed. Backward input must still get through while the
    // player stands at the wall.
    EXPECT_LT(walker->inputY, 0);
    EXPECT_LT(Position().z, 2.0f) << "backs away";
}

TEST_F(WalkerMovement, ALooseBoxIsPushedNotTreatedAsAWall) {
    Build(R"({ "name": "Crate", "transform": { "position": [0, 0.5, 2.5] },
               "components": [ { "type": "Rigidbody", "mass": 5 }, { "type": "BoxCollider" } ] },)");
    t.StepSeconds(1);  // more than 0.5 s after leaving the ground
    t.Hold("Forward");
    t.StepSeconds(2);
    EXPECT_FLOAT_EQ(walker->inputY, 1) << "a body with a rigid body does not block the input";
    // It started at z = 2.5, so it has to have moved at least 1.5 m.
    EXPECT_GT(t.Find("Crate")->transform().position().z, 4.0f) << "the crate was pushed";
}

// Walks into a box whose front face is at z = 2. The rows put the highest climbable step between
// 0.7 m and 1 m.
TEST_F(WalkerMovement, StepsAreClimbedUpToTheLiftHeight) {
    struct Case { float height; bool climbed; };
    for (const Case c : {Case{0.3f, true}, Case{0.7f, true}, Case{1.0f, false}}) {
        Build(Box("Step", {-3, 0, 2}, {6, c.height, 6}) + ",");
        t.Step(30);
        t.Hold("Forward");
        // Ends when the player is 2 m onto the step or when 3 s have passed, so the blocked row
        // simply runs out the time.
        StepWhile([&] { return Position().z < 4; }, 3);
        SCOPED_TRACE(c.height);
        if (c.climbed) {
            EXPECT_GE(Position().z, 4.0f);
            // Lets the body come to rest on top before its feet are measured.
            t.Step(10);
            EXPECT_NEAR(Feet(), c.height, 0.05f) << "stands on the step";
        } else {
            EXPECT_LT(Position().z, 2.0f) << "stopped in front of it";
            EXPECT_NEAR(Feet(), 0, 0.05f);
        }
        t.world.UnloadScene(false);
    }
}

// A slab tilted about x so that its top face rises from the floor at z = 1 towards +z.
std::string Ramp(float degrees) {
    // length and thick must match the size written into the JSON below.
    const float a = degrees * kDeg2Rad, length = 12, thick = 0.4f;
    // The middle of the top face, half the length up the slope from the foot at z = 1. For 30
    // degrees that is y = 6 * 0.5 = 3 and z = 1 + 6 * 0.866 = 6.2.
    const Vector3 mid(0, length / 2 * std::sin(a), 1 + length / 2 * std::cos(a));
    const Vector3 normal(0, std::cos(a), -std::sin(a));
    // A box is placed by its centre, which lies half the thickness below the top face along the
    // normal. At 30 degrees the centre is near (0, 2.83, 6.3).
    const Vector3 c = mid - normal * (thick / 2);
    // The angle is negated because a positive turn about x would lower the +z end.
    return R"({ "name": "Ramp", "transform": { "position": [)" + FormatNumber(c.x) + ", " + FormatNumber(c.y) + ", " +
           FormatNumber(c.z) + R"(], "rotation": [)" + FormatNumber(-degrees) +
           R"(, 0, 0] }, "components": [ { "type": "BoxCollider", "size": [6, 0.4, 12] } ] },)";
}

// Tries one slope on each side of the limit, both starting at z = 1, and tells them apart by how
// far up the player gets within 4 s.
TEST_F(WalkerMovement, SlopesSteeperThanTheLimitCannotBeWalkedUp) {
    struct Case { float degrees; bool walkable; };
    for (const Case c : {Case{30, true}, Case{50, false}}) {
        Build(Ramp(c.degrees));
        t.Step(30);
        t.Hold("Forward");
        StepWhile([&] { return Position().z < 6; }, 4);
        SCOPED_TRACE(c.degrees);
        if (c.walkable) {
            EXPECT_GE(Position().z, 6.0f);
            // The ramp's height at the player's z: at z = 6 on 30 degrees it is 5 * 0.577 = 2.9 m.
            // The tolerance covers the rounded capsule, which touches the slope beside its lowest
            // point.
            EXPECT_NEAR(Feet(), (Position().z - 1) * std::tan(c.degrees * kDeg2Rad), 0.4f) << "on the ramp";
        } else {
            EXPECT_LT(Position().z, 2.5f);
            EXPECT_LT(Feet(), 1.0f) << "held near the foot of the slope";
            EXPECT_TRUE(walker->rayTooSteep);
        }
        t.world.UnloadScene(false);
    }
}

// Measures the apex from the capsule's lowest point and also checks that the jump and the landing
// each play their sound once.
TEST_F(WalkerMovement, JumpRisesToHalfTheRescaledJumpHeight) {
    Build();
    t.Step(60);
    ASSERT_TRUE(walker->grounded);
    const float start = Feet();
    t.Press("Jump");
    t.Step();
    EXPECT_TRUE(walker->jumping);
    EXPECT_EQ(Played("jump"), 1);
    float apex = start;
    // The condition records the highest point as a side effect each time it is tested, and ends
    // the loop once the feet drop below the starting level.
    StepWhile([&] { apex = std::max(apex, Feet()); return Feet() >= start - 0.01f && t.world.time.time < 4; }, 2);
    // sqrt(2 * 4 / 1.12 * g) up against twice the gravity: 4 / 1.12 / 2 = 1.79 m.
    EXPECT_NEAR(apex - start, 4 / 1.12f / 2, 0.12f);
    t.StepSeconds(1);
    EXPECT_FALSE(walker->jumping) << "landed";
    EXPECT_TRUE(walker->grounded);
    EXPECT_EQ(Played("land_dirt"), 1) << "the landing sound";
}

// Two separate guards are checked in turn: the button must be let go between jumps, and 0.35 s
// must pass after a landing.
TEST_F(WalkerMovement, AnotherJumpNeedsAReleaseAndTheAntiHopWait) {
    Build();
    t.Step(60);
    t.Hold("Jump");
    t.Step();
    ASSERT_TRUE(walker->jumping);
    StepWhile([&] { return walker->jumping; }, 3);  // held through the landing
    // Longer than the 0.35 s wait, so only the button still being held can be preventing another
    // jump here.
    t.StepSeconds(0.6f);
    EXPECT_NEAR(Feet(), 0, 0.05f) << "holding the button does not hop again";
    EXPECT_FALSE(walker->jumpBtn);

    t.Release("Jump");
    t.Step();
    t.Press("Jump");
    t.Step();
    ASSERT_TRUE(walker->jumping) << "a fresh press after a long wait jumps";
    StepWhile([&] { return walker->jumping; }, 3);
    t.Step(6);  // pressed again 0.1 s after landing: nothing
    // Makes sure the press really falls inside the wait. Otherwise a refusal would say nothing
    // about it.
    ASSERT_LT(t.world.time.time - walker->landStartTime, 0.35f);
    t.Press("Jump");
    t.Step();
    EXPECT_FALSE(walker->jumping) << "too soon after landing";
    // Added to the 0.1 s already gone, this passes the 0.35 s limit.
    t.StepSeconds(0.4f);
    t.Press("Jump");
    t.Step();
    EXPECT_TRUE(walker->jumping) << "after the wait a new press jumps";
}

// Forward is never released, so the standstill can only come from the restart. The mouse look is
// switched off as well.
TEST_F(WalkerMovement, ARestartFreezesThePlayer) {
    Build();
    t.Step(30);
    t.Hold("Forward");
    t.StepSeconds(1);
    ASSERT_GT(HorizontalSpeed(), 3.5f);
    hub->RestartMap();
    t.StepSeconds(1);
    EXPECT_FLOAT_EQ(walker->inputY, 0);
    EXPECT_LT(HorizontalSpeed(), 0.1f) << "held buttons no longer move the player";
    auto* look = t.Get<QuillomarSmoothMouseLook>("CameraRig");
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->enabled());
}

// The player walks off a ledge of the given height.
class FallDamage : public WalkerTest {
protected:
    // Returns the damage taken, assuming a start at 100 hit points. The ledge ends at z = 1 and
    // the player starts at z = -2, so about 3 m of walking leads over the edge.
    float Fall(float height, const std::string& walkerFields = "{}") {
        Build(Box("Ledge", {-3, 0, -3}, {6, height, 4}) + ",", {0, height, -2}, walkerFields);
        t.Step(30);
        t.Hold("Forward");
        StepWhile([&] { return walker->grounded; }, 3);
        t.Release("Forward");
        // Waits for both the ground contact and the end of the falling state, since the two may
        // not change in the same frame.
        StepWhile([&] { return !walker->grounded || walker->falling; }, 5);
        t.Step(5);
        return 100 - hub->hitPoints;
    }
};

TEST_F(FallDamage, ShortFallsHurtNothingLongFallsTwicePerMetre) {
    // Damage is given as a range because the measured fall ends slightly above the floor. For 10 m
    // it is 2 * 9.4 = 18.8 up to 2 * 10.05 = 20.1.
    struct Case { float height; float minDamage, maxDamage; int landingSounds; const char* fields; };
    const Case cases[] = {
        {1.5f, 0, 0, 0, "{}"},                           // 2 m or less lands quietly
        {3, 0, 0, 1, "{}"},
        {5, 0, 0, 1, "{}"},                              // under the 5.5 m threshold
        {10, 2 * (10 - 0.6f), 2 * 10.05f, 1, "{}"},      // the fall is measured to the first grounded step
        {10, 0, 0, 1, R"({"fallDamageMultiplier": 0})"},
    };
    for (const Case& c : cases) {
        // The count covers everything played in this world, including earlier rows, so only the
        // difference belongs to this fall.
        const int landings = Played("land_dirt");
        const float damage = Fall(c.height, c.fields);
        SCOPED_TRACE(::testing::Message() << c.height << " m " << c.fields);
        EXPECT_GE(damage, c.minDamage);
        EXPECT_LE(damage, c.maxDamage);
        EXPECT_TRUE(walker->grounded);
        // The distance must be back at 0 after landing, or the next fall would start with metres
        // already counted.
        EXPECT_FLOAT_EQ(walker->fallingDistance, 0);
        EXPECT_EQ(Played("land_dirt") - landings, c.landingSounds);
        t.world.UnloadScene(false);
    }
}

// 15 hit points are fewer than the 18.8 or more that a 10 m fall costs, so the landing kills.
// Forward stays held, which shows that death and not a release stops the walk.
TEST_F(FallDamage, DyingLaysThePlayerDownAndStopsTheWalk) {
    Build(Box("Ledge", {-3, 0, -3}, {6, 10, 4}) + ",", {0, 10, -2}, "{}", R"({"hitPoints": 15})");
    t.Step(30);
    t.Hold("Forward");
    t.StepSeconds(5);
    EXPECT_LT(hub->hitPoints, 1);
    EXPECT_NEAR(capsule->height, 1.25f / 1.15f, 1e-4) << "the prone capsule";
    EXPECT_FLOAT_EQ(walker->midPos, walker->proneCamHeight);
    EXPECT_LT(HorizontalSpeed(), 0.1f) << "the dead do not walk";
    auto* look = t.Get<QuillomarSmoothMouseLook>("CameraRig");
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->enabled());
}

}  // namespace
}  // namespace quill
