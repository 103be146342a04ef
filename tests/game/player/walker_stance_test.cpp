// Stances with their head-room rules and camera heights, the three sprint modes, stamina
// with its refill, and leaning.
#include <gtest/gtest.h>

#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::Box;
using testing_player::WalkerTest;

class WalkerStance : public WalkerTest {
protected:
    // Looked up on each call rather than stored, because tests here unload the scene and build
    // another, and a kept pointer would still refer to the old camera.
    Transform* Camera() const { return &t.Find("CameraRig/Main Camera")->transform(); }
    // Measured from the player's own position, not from the floor, so it can be negative: prone
    // expects -0.2, a camera below that point.
    float CameraHeight() const { return Camera()->position().y - Position().y; }
};

TEST_F(WalkerStance, EachStanceHasItsCapsuleAndCameraHeight) {
    Build();
    t.StepSeconds(1.5f);
    struct Stage { const char* press; bool crouched, prone; float capsule, camera; };
    // The rows form one sequence in a single scene, so their order matters: each press acts on the
    // stance the row before left behind. The first row presses nothing and checks the starting
    // stance.
    const Stage stages[] = {
        {nullptr, false, false, 2, 0.89f},
        {"Crouch", true, false, 1.25f, 0.45f},
        {"Prone", false, true, 1.25f / 1.15f, -0.2f},
        {"Prone", false, false, 2, 0.89f},  // up from prone to standing
    };
    for (const Stage& s : stages) {
        if (s.press) Tap(s.press);
        t.StepSeconds(1.5f);
        SCOPED_TRACE(s.press ? s.press : "start");
        EXPECT_EQ(walker->crouched, s.crouched);
        EXPECT_EQ(walker->prone, s.prone);
        EXPECT_NEAR(capsule->height, s.capsule, 1e-3);
        EXPECT_FLOAT_EQ(walker->midPos, s.camera);
        EXPECT_NEAR(CameraHeight(), s.camera, 0.05f) << "the camera settles at the stance height";
        EXPECT_NEAR(Feet(), 0, 0.06f) << "the capsule rests on the floor";
    }
}

// Full walking speed is 4 m/s, so crouching gives 4 * 0.55 = 2.2 m/s. The prone factor multiplies
// the crouch factor: 4 * 0.55 * 0.45 = 0.99 m/s.
TEST_F(WalkerStance, StanceSlowsTheWalk) {
    struct Case { const char* press; float factor; };
    for (const Case c : {Case{"Crouch", 0.55f}, Case{"Prone", 0.55f * 0.45f}}) {
        Build();
        t.StepSeconds(1);
        Tap(c.press);
        t.StepSeconds(1);
        t.Hold("Forward");
        t.StepSeconds(2);
        SCOPED_TRACE(c.press);
        EXPECT_NEAR(HorizontalSpeed(), 4 * c.factor, 0.1f);
        // Each case goes down from a fresh standing player, so the scene has to go before the next
        // Build.
        t.world.UnloadScene(false);
    }
}

// The table leaves 1.4 m of room: the crouched capsule of 1.25 m and the prone one of about 1.09 m
// fit, the standing one of 2 m does not.
TEST_F(WalkerStance, NoStandingUpUnderATable) {
    // Top from 1.4 to 1.5 m over z 2..6; the player crouches, crawls under, tries to rise.
    Build(Box("Table", {-3, 1.4f, 2}, {6, 0.1f, 4}) + ",");
    t.StepSeconds(1);
    Tap("Crouch");
    t.StepSeconds(1);
    ASSERT_TRUE(walker->crouched);
    t.Hold("Forward");
    // The second argument caps the wait in seconds. At 2.2 m/s the 4 m take about 1.8 s, so a
    // player blocked by the table's edge runs into the cap and fails the position check below.
    StepWhile([&] { return Position().z < 4; }, 4);
    t.Release("Forward");
    t.StepSeconds(0.5f);
    ASSERT_GT(Position().z, 3.5f) << "crouched, the player fits under";
    Tap("Crouch");
    t.StepSeconds(1);
    EXPECT_TRUE(walker->crouched) << "no head room to stand";
    t.Hold("Jump");
    t.StepSeconds(0.5f);
    t.Release("Jump");
    EXPECT_TRUE(walker->crouched);
    EXPECT_NEAR(Feet(), 0, 0.06f) << "no jump while crouched";
    Tap("Prone");
    t.StepSeconds(1);
    ASSERT_TRUE(walker->prone);
    Tap("Crouch");
    t.StepSeconds(1);
    EXPECT_TRUE(walker->crouched) << "prone to crouched fits";
    Tap("Prone");
    t.StepSeconds(1);
    // Pressed while prone, this asks for standing. The request is refused as a whole: the player
    // stays prone and does not stop half way at crouched, although that would fit.
    Tap("Prone");
    t.StepSeconds(1);
    EXPECT_TRUE(walker->prone) << "no head room to stand from prone either";

    t.Hold("Forward");
    // The table ends at z = 6, so 7.5 puts the whole capsule clear of it. Crawling at about 1 m/s
    // needs some 3.5 s, hence the longer cap.
    StepWhile([&] { return Position().z < 7.5f; }, 10);
    t.Release("Forward");
    t.StepSeconds(0.5f);
    Tap("Prone");
    t.StepSeconds(1);
    EXPECT_FALSE(walker->prone) << "in the open the player stands";
    EXPECT_FALSE(walker->crouched);
    EXPECT_NEAR(capsule->height, 2, 1e-3);
}

// The two checks sit at 0.4 s and 0.7 s after the build, on either side of the half second in
// which lean and stance are held back.
TEST_F(WalkerStance, NothingChangesShapeInTheFirstHalfSecond) {
    Build();
    t.Hold("Lean Right");
    t.StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(walker->leanAmt, 0);
    t.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(walker->leanAmt, 0.75f);
    t.world.UnloadScene(false);

    Build();
    // The damage lands inside the held-back time, so the capsule must keep its 2 m at first and
    // drop to the prone height of 1.25 / 1.15, about 1.09 m, afterwards.
    hub->ApplyDamage(200);
    t.StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(capsule->height, 2);
    t.StepSeconds(0.3f);
    EXPECT_NEAR(capsule->height, 1.25f / 1.15f, 1e-4) << "the dead lie down once the level has settled";
}

class Sprint : public WalkerTest {
protected:
    // Walks forward, holds "Sprint" for holdSeconds, then keeps walking for 1 s.
    bool SprintingAfter(float holdSeconds) {
        t.Hold("Forward");
        t.StepSeconds(0.5f);
        t.Hold("Sprint");
        t.StepSeconds(holdSeconds);
        t.Release("Sprint");
        // Forward stays held through this second, so the result shows what the release of Sprint
        // did and not a run that ended for lack of movement.
        t.StepSeconds(1);
        return walker->sprintActive;
    }
};

TEST_F(Sprint, ModesDecideWhatAReleaseDoes) {
    struct Case { const char* mode; float hold; bool afterRelease; };
    const Case cases[] = {
        {"both", 0.2f, true},   // a tap toggles
        {"both", 1.0f, false},  // a long press works as hold
        {"hold", 0.2f, false},
        {"hold", 1.0f, false},
        {"toggle", 0.2f, true},
        {"toggle", 1.0f, true},
    };
    for (const Case& c : cases) {
        // The last argument becomes a JSON object of walker fields, for example {"sprintMode":
        // "both"}. Starting at z = -40 leaves a long straight to run along.
        Build("", {0, 0, -40}, std::string(R"({"sprintMode": ")") + c.mode + "\"}");
        t.Step(30);
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.hold << " s");
        EXPECT_EQ(SprintingAfter(c.hold), c.afterRelease);
        t.world.UnloadScene(false);
    }
}

TEST_F(Sprint, RunningIsFastAndOnlyForward) {
    Build("", {0, 0, -40});
    t.Step(30);
    t.Hold("Forward");
    t.Hold("Sprint");
    t.StepSeconds(2);
    EXPECT_TRUE(walker->canRun);
    EXPECT_NEAR(HorizontalSpeed(), 9, 0.2f);
    // Sprint stays held while the direction changes, so losing Forward is what ends the run.
    // Strafing then goes at 4 * 0.8 = 3.2 m/s.
    t.Release("Forward");
    t.Hold("Right");
    t.StepSeconds(1);
    EXPECT_FALSE(walker->canRun) << "strafing never runs";
    EXPECT_NEAR(HorizontalSpeed(), 4 * 0.8f, 0.2f);
}

TEST_F(Sprint, FiringStopsTheRunUntilSprintIsPressedAgain) {
    Build("", {0, 0, -40});
    t.Step(30);
    t.Hold("Forward");
    t.Hold("Sprint");
    t.StepSeconds(1);
    ASSERT_TRUE(walker->sprintActive);
    // Sprint is held down through the shot and for a second after it, which shows that a key still
    // down does not restart the run.
    t.Hold("Fire");
    t.StepSeconds(0.2f);
    t.Release("Fire");
    t.StepSeconds(1);
    EXPECT_FALSE(walker->sprintActive);
    EXPECT_NEAR(HorizontalSpeed(), 4, 0.2f);
    t.Release("Sprint");
    // These frames let the walker see the key up; without them the next Hold might not count as a
    // new press.
    t.Step(2);
    t.Hold("Sprint");
    t.StepSeconds(1);
    EXPECT_TRUE(walker->canRun);
}

TEST_F(Sprint, StaminaRunsOutAndRefillsAfterTheWait) {
    // Five seconds at 9 m/s cover about 45 m, so the start lies further back than in the other
    // sprint tests.
    Build("", {0, 0, -45});
    t.Step(30);
    t.Hold("Forward");
    t.Hold("Sprint");
    // StepWhile returns the seconds it stepped. A result near 5 also shows that the stamina ran
    // out before the cap of 8 s ended the loop.
    const float ran = StepWhile([&] { return walker->staminaForSprintAmt > 0; }, 8);
    EXPECT_NEAR(ran, 5, 0.15f) << "five seconds of running";
    t.Step(2);
    EXPECT_EQ(Played("breath_heavy"), 1) << "out of breath";
    EXPECT_TRUE(walker->staminaDepleted);
    EXPECT_FALSE(walker->canRun);
    EXPECT_FALSE(walker->sprintActive);
    t.StepSeconds(1);
    EXPECT_NEAR(HorizontalSpeed(), 4, 0.2f) << "back to walking while still holding Sprint";
    t.ReleaseAll();
    // About 2.5 s have passed since the run stopped, counting the second of walking above, so the
    // 3 s wait is not over. The next second takes it to 3.5 s.
    t.StepSeconds(1.5f);
    EXPECT_LE(walker->staminaForSprintAmt, 0) << "no refill before the wait";
    t.StepSeconds(1);
    EXPECT_FLOAT_EQ(walker->staminaForSprintAmt, 5) << "refilled at once, 3 s after the run stopped";
    EXPECT_EQ(Played("breath_heavy"), 1) << "the breath sound plays once per depletion";
}

class Lean : public WalkerTest {};

TEST_F(Lean, LeaningNeedsRoomOnThatSide) {
    // A wall 0.5 m to the left of the capsule's side.
    Build(Box("Wall", {-1.5f, 0, -3}, {0.5f, 3, 6}) + ",");
    t.StepSeconds(1);
    struct Case { std::vector<std::string> held; float lean; };
    // Both keys together cancel out. The wall blocks the left side alone, so Lean Right reaches
    // the full 0.75 while Lean Left stays at 0.
    const Case cases[] = {
        {{"Lean Right"}, 0.75f},
        {{"Lean Left"}, 0},
        {{"Lean Left", "Lean Right"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        t.ReleaseAll();
        for (const std::string& b : c.held) t.Hold(b);
        t.StepSeconds(1);
        SCOPED_TRACE(c.held.empty() ? "none" : c.held.front());
        EXPECT_FLOAT_EQ(walker->leanAmt, c.lean);
        EXPECT_NEAR(walker->leanPos, c.lean, 0.01f) << "the smoothed lean follows";
        // The extra collider covers the body part that leans out, so it must be off whenever the
        // player is upright.
        auto* leanCol = t.Get<CapsuleCollider>("Player/Lean");
        EXPECT_EQ(leanCol->enabled(), c.lean != 0);
    }
    t.ReleaseAll();
    Tap("Prone");
    t.StepSeconds(1);
    // The right side had room for a full lean while standing, so a zero here comes from being
    // prone and not from the wall.
    t.Hold("Lean Right");
    t.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(walker->leanAmt, 0) << "no leaning while prone";
}

}  // namespace
}  // namespace quill
