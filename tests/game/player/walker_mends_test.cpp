// What a player found wrong with the walker: the dead acting, floating after a ladder, and
// the first prone press after a load being refused.
#include <gtest/gtest.h>

#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::WalkerTest;

TEST_F(WalkerTest, TheDeadNeitherJumpNorCrouchNorGoProne) {
    Build();
    t.StepSeconds(1.5f);
    hub->hitPoints = 0;
    t.StepSeconds(0.5f);  // the body settles into its dead height
    const float start = body->position().y;
    Tap("Jump");
    float highest = start;
    for (int i = 0; i < 40; ++i) {
        t.Step();
        highest = std::max(highest, body->position().y);
    }
    EXPECT_LT(highest - start, 0.05f);
    for (const char* stance : {"Crouch", "Prone"}) {
        Tap(stance);
        t.StepSeconds(1.0f);
    }
    EXPECT_FALSE(walker->crouched);
    EXPECT_FALSE(walker->prone);
}

TEST_F(WalkerTest, GravityComesBackWhenAClimbEnds) {
    Build("", {0, 2, 0});
    t.StepSeconds(0.5f);
    walker->climbing = true;
    t.StepSeconds(0.2f);
    EXPECT_FALSE(body->useGravity);
    walker->climbing = false;
    t.StepSeconds(0.1f);
    EXPECT_TRUE(body->useGravity);
    t.StepSeconds(1.5f);
    EXPECT_NEAR(Feet(), 0, 0.06f) << "the player falls back to the floor instead of floating";
}

TEST_F(WalkerTest, TheFirstPronePressAfterALoadGoesProne) {
    Build();
    t.StepSeconds(0.3f);  // grounded, long before the 0.8 s between stance changes
    Tap("Prone");
    t.Step();
    EXPECT_TRUE(walker->prone);
}

}  // namespace
}  // namespace quill
