// Elevators and platforms move by their transform at 60 steps per second, and carry the player.
#include <gtest/gtest.h>

#include "game/world/movers.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

// Elevators and platforms are stepped frame by frame and their positions compared with the
// distance expected per frame. The first two tests move them alone between their end points, where
// they turn after reaching or just passing the point. The PlatformRide tests put the walker on a
// moving deck and compare how far both travel over the same time, with playerParented telling
// whether the deck carries it.
TEST(Movers, ElevatorStepsScaleWithTheFrameTimeAndTurnAtItsPoints) {
    struct Case { float dt; float perFrame; };
    // Both cases come to 60 units per second: 2 * 30 and 1 * 60.
    for (const Case c : {Case{1.0f / 30, 2.0f}, Case{1.0f / 60, 1.0f}}) {
        TestWorld t(c.dt);
        ASSERT_EQ(t.Load(R"([{ "name": "Bottom", "transform": { "position": [0, -10, 0] } },
            { "name": "Lift", "transform": { "position": [0, 0, 0] },
              "components": [{ "type": "QuillomarMovingElevator", "pointB": "Bottom" }] }])"),
                  "");
        t.Step();  // starts at its upper point moving up for one frame, then turns
        const float top = t.Find("Lift")->transform().position().y;
        EXPECT_NEAR(top, c.perFrame, 1e-4) << c.dt;
        t.Step();
        EXPECT_NEAR(t.Find("Lift")->transform().position().y, top - c.perFrame, 1e-4) << c.dt;
        float lowest = top;
        // Forty frames cover at least 40 units, more than the way down and back up, so the turn at
        // the lower point is certain to be included.
        for (int i = 0; i < 40; ++i) {
            t.Step();
            lowest = std::min(lowest, t.Find("Lift")->transform().position().y);
        }
        EXPECT_GE(lowest, -10 - c.perFrame - 1e-3) << "overshoots the lower point by one step at most";
        EXPECT_LT(lowest, -10 + 1e-3);
    }
}

TEST(Movers, PlatformTravelsTheDiagonalAndTurnsByZ) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "A", "transform": { "position": [50, 0, -1] } },
        { "name": "B", "transform": { "position": [-50, 0, 1] } },
        { "name": "Deck", "components": [{ "type": "QuillomarMovingPlatform", "pointA": "A", "pointB": "B", "speed": 0.05 }] }])"),
              "");
    t.Step();
    const Vector3 p = t.Find("Deck")->transform().position();
    // Both axes move by the full speed each step, only with the sign of the way to B, so the path
    // is a diagonal and not the straight line from A to B.
    EXPECT_NEAR(p.z, 0.05f, 1e-5);
    EXPECT_NEAR(p.x, -0.05f, 1e-5);
    float maxZ = 0;
    for (int i = 0; i < 100; ++i) {
        t.Step();
        maxZ = std::max(maxZ, t.Find("Deck")->transform().position().z);
    }
    // At 0.05 per step z reaches 1 after about 20 steps, while x is only near -1 and far from B's
    // -50.
    EXPECT_NEAR(maxZ, 1.0f, 0.051f) << "turns where its z passes B's z, whatever its x";
}

class PlatformRide : public testing_player::WalkerTest {
protected:
    // The player on a deck that travels from A to B.
    void BuildDeck() {
        // The deck is 0.3 thick around y 0.15, so its top is at 0.3, just where the player starts.
        // At 0.02 per step it covers about 1.2 m in a second and stays well short of B.
        Build(R"({ "name": "A", "transform": { "position": [0, 0, -20] } },
                 { "name": "B", "transform": { "position": [0, 0, 20] } },
                 { "name": "Deck", "transform": { "position": [0, 0.15, 0], "scale": [4, 0.3, 4] },
                   "components": [{ "type": "BoxCollider" },
                                  { "type": "QuillomarMovingPlatform", "pointA": "A", "pointB": "B", "speed": 0.02 }] },)",
              {0, 0.3f, 0});
    }
};

TEST_F(PlatformRide, ThePlayerIsCarriedAndLetGoWhenSteppingOff) {
    BuildDeck();
    t.StepSeconds(1.0f);
    ASSERT_TRUE(walker->playerParented) << "standing on the deck parents the player to it";
    const Vector3 deck0 = t.Find("Deck")->transform().position();
    const Vector3 player0 = Position();
    t.StepSeconds(1.0f);
    const Vector3 moved = t.Find("Deck")->transform().position() - deck0;
    const Vector3 carried = Position() - player0;
    // Without this, a deck that stood still would pass the comparisons below.
    EXPECT_GT(Magnitude(moved), 1.0f);
    EXPECT_NEAR(carried.x, moved.x, 0.15f);
    EXPECT_NEAR(carried.z, moved.z, 0.15f);

    // Walking off the side hands the player back to the rig's own parent.
    t.Hold("Right");
    StepWhile([&] { return walker->playerParented; }, 5.0f);
    t.Release("Right");
    EXPECT_FALSE(walker->playerParented);
    EXPECT_NE(walker->transform().parent(), &t.Find("Deck")->transform());
}

TEST_F(PlatformRide, CrouchingOnTheDeckKeepsThePlayerCarried) {
    BuildDeck();
    t.StepSeconds(1.0f);
    ASSERT_TRUE(walker->playerParented);
    const Vector3 deck0 = t.Find("Deck")->transform().position();
    const Vector3 player0 = Position();
    // The capsule shrinks from 2 to 1.2 m and the body drops onto the deck again and again.
    t.Hold("Crouch");
    int letGo = 0;
    // Each frame is checked, because a brief loss of the deck would be mended by the end and go
    // unnoticed.
    for (int i = 0; i < 90; ++i) {
        t.Step();
        letGo += walker->playerParented ? 0 : 1;
    }
    EXPECT_TRUE(walker->crouched);
    EXPECT_EQ(letGo, 0) << "frames the deck did not carry the crouching player";
    const Vector3 moved = t.Find("Deck")->transform().position() - deck0;
    const Vector3 carried = Position() - player0;
    EXPECT_GT(Magnitude(moved), 1.0f);
    EXPECT_NEAR(carried.x, moved.x, 0.15f);
    EXPECT_NEAR(carried.z, moved.z, 0.15f);
}

}  // namespace
}  // namespace quill
