// The engine's conventions for angles and rotations, and the smoothing operations.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "tests/support/expect.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Pins the engine's math conventions with worked values: rotation order and angle ranges, clamping
// and rounding, number formatting, the transform hierarchy and seeded random numbers. Most checks
// are plain calls on constants and need no setup. The hierarchy test builds two objects in a
// TestWorld and follows one point through parent and child. Comparisons are exact where the
// convention demands an exact result and use a tolerance where rotations bring in rounding.
TEST(Math, EulerIsLeftHandedZXYAndReadsBackInZeroTo360) {
    ExpectNear(Euler(0, 90, 0) * vec3::forward, vec3::right, 1e-4f);    // yaw right
    ExpectNear(Euler(90, 0, 0) * vec3::forward, vec3::down, 1e-4f);     // positive x pitches down
    ExpectNear(Euler(0, 0, 90) * vec3::right, vec3::up, 1e-4f);         // roll
    // Z is applied first, then X, then Y.
    const Quaternion q = Euler(30, 45, 60);
    // In a quaternion product the rightmost factor acts first, so this reads as roll by 60, pitch
    // by 30, then yaw by 45.
    const Quaternion manual = AngleAxis(45, vec3::up) * AngleAxis(30, vec3::right) * AngleAxis(60, vec3::forward);
    EXPECT_NEAR(Angle(q, manual), 0, 1e-3);
    ExpectNear(EulerAngles(q), Vector3(30, 45, 60), 1e-3f);
    // Negative angles come back in the 0 to 360 range: -10 as 350 and -90 as 270.
    ExpectNear(EulerAngles(Euler(-10, -90, 0)), Vector3(350, 270, 0), 1e-3f);
}

TEST(Math, AnglesAndDeltas) {
    // The shorter way round: 10 - 350 is -340, which is the same turn as +20.
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    // A half turn is equally long both ways; the positive one is chosen.
    EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
    // Half of the +20 turn is added to 350, and the result is not wrapped back to 0.
    EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Angle(Vector3(1, 0, 0), Vector3(0, 0, 1)), 90);
    EXPECT_FLOAT_EQ(Angle(Vector3(0), Vector3(0, 0, 1)), 0) << "near-zero vectors give 0";
    EXPECT_FLOAT_EQ(SignedAngle(vec3::forward, vec3::right, vec3::up), 90);
    EXPECT_FLOAT_EQ(SignedAngle(vec3::forward, vec3::left, vec3::up), -90);
    EXPECT_FLOAT_EQ(Remainder(-370, 360), -10) << "C remainder keeps the sign";
    // Wraps into the range from 0 up to 360: -370 + 720 = 350.
    EXPECT_FLOAT_EQ(Repeat(-370, 360), 350);
    // Zero counts as positive, so the result can be used as a factor without wiping out the
    // product.
    EXPECT_EQ(Sign(0), 1);
    // A vector this short has no usable direction and gives zero instead of a unit vector.
    EXPECT_EQ(Normalized(Vector3(1e-6f, 0, 0)), Vector3(0));
}

TEST(Math, RoundingAndSmoothing) {
    // Ties go to the even neighbour, so 2.5 goes down and 3.5 goes up.
    EXPECT_EQ(RoundToInt(2.5f), 2);
    EXPECT_EQ(RoundToInt(3.5f), 4);
    EXPECT_EQ(RoundToInt(-2.5f), -2);
    EXPECT_EQ(Lerp(0, 10, 2), 10) << "the factor is clamped";
    EXPECT_EQ(MoveTowards(0, 10, 3), 3);
    // A full step would land on 12; the move stops at the target.
    EXPECT_EQ(MoveTowards(9, 10, 3), 10);
    // Over a length of 2, the value 3 has gone up to 2 and come back by 1.
    EXPECT_FLOAT_EQ(PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
    // SmoothDamp reaches the target without overshoot and about in its smoothing time.
    float v = 0, x = 0;
    float maxX = 0;
    // 120 steps of 1/60 s make 2 s, more than six smoothing times. The velocity v lives outside
    // the loop because each call continues from the one before.
    for (int i = 0; i < 120; ++i) {
        x = SmoothDamp(x, 1, v, 0.3f, 1.0f / 60);
        maxX = std::max(maxX, x);
    }
    EXPECT_LE(maxX, 1.0f);
    EXPECT_NEAR(x, 1, 0.01);
}

TEST(Math, FormatNumberWritesPlainDigitsThatReadBack) {
    struct Case { float value; const char* text; };
    const Case cases[] = {
        {87.5f, "87.5"}, {-20, "-20"}, {0.1f, "0.1"}, {0, "0"}, {-0.0f, "0"},
        {100000, "100000"}, {2500000, "2500000"}, {-100000, "-100000"}, {123456.5f, "123456.5"},
        {0.0005f, "0.0005"}, {1e-6f, "1e-06"}, {1e20f, "1e+20"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.text;
    // The text must parse back to the very same float, hence the exact comparison. The values
    // include one without a finite decimal form (1/3) and ones close to the ends of the range.
    for (float v : {0.1f, 1.0f / 3, 16777216.0f, 3.4e38f, 1e-30f, -7.25e-3f})
        EXPECT_EQ(std::stof(FormatNumber(v)), v) << FormatNumber(v);
}

TEST(Math, TransformHierarchy) {
    TestWorld t;
    GameObject* parent = t.world.CreateObject("P");
    GameObject* child = t.world.CreateObject("C", &parent->transform());
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setRotation(Euler(0, 90, 0));
    parent->transform().setLocalScale({2, 2, 2});
    child->transform().setLocalPosition({0, 0, 1});
    // Local (0, 0, 1) is doubled to (0, 0, 2), turned by the yaw of 90 to (2, 0, 0), then moved by
    // 10 along x.
    ExpectNear(child->transform().position(), Vector3(12, 0, 0), 1e-4f);
    ExpectNear(child->transform().forward(), vec3::right, 1e-4f);
    ExpectNear(parent->transform().InverseTransformPoint(Vector3(12, 0, 0)), Vector3(0, 0, 1), 1e-4f);
    // A vector takes on the parent's scale and rotation, a direction only the rotation; neither is
    // moved by the parent's position.
    ExpectNear(parent->transform().TransformVector(Vector3(0, 0, 1)), Vector3(2, 0, 0), 1e-4f);
    ExpectNear(parent->transform().TransformDirection(Vector3(0, 0, 1)), Vector3(1, 0, 0), 1e-4f);

    const uint64_t before = child->transform().revision();
    parent->transform().Translate(Vector3(0, 1, 0), Space::World);
    EXPECT_NE(child->transform().revision(), before) << "moving a parent marks its children as moved";

    child->transform().SetParent(nullptr);  // keeps the world pose
    ExpectNear(child->transform().position(), Vector3(12, 1, 0), 1e-4f);
    // The target lies 10 units along z from the child, so forward becomes +z again.
    child->transform().LookAt(Vector3(12, 1, 10));
    ExpectNear(child->transform().forward(), vec3::forward, 1e-4f);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(Random, RangesAndSeeds) {
    RandomGenerator a(42), b(42), c(7);
    bool seen[3] = {};
    bool differs = false;
    for (int i = 0; i < 3000; ++i) {
        const int n = a.range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3) << "the upper bound is excluded";
        seen[n] = true;
        EXPECT_EQ(n, b.range(0, 3)) << "the same seed gives the same sequence";
        differs |= c.range(0, 3) != n;
        const float f = a.range(2.0f, 4.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 4.0f);
        // Keeps b in step with a: both must make the same calls in the same order, or the next
        // integers would come from different places in the sequence.
        b.range(2.0f, 4.0f);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.range(5, 5), 5) << "an empty integer range gives its lower bound";
}

}  // namespace
}  // namespace quill
