// The axis-aligned box shared by physics, rendering and game code.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/bounds.h"
#include "tests/support/expect.h"

namespace quill {
namespace {

TEST(Bounds, EmptyUntilSomethingIsEncapsulated) {
    Bounds b;
    EXPECT_FALSE(b.valid());
    b.Expand(5);
    EXPECT_FALSE(b.valid()) << "growing an empty box leaves it empty";
    b.Encapsulate(Bounds{});
    EXPECT_FALSE(b.valid());
    EXPECT_FALSE(b.Contains(vec3::zero));

    b.Encapsulate(Vector3(0.7f, 0.2f, 3.3f));
    ASSERT_TRUE(b.valid());
    EXPECT_EQ(b.size(), Vector3(0)) << "one point is a box of no size";
    b.Encapsulate(Vector3(-0.1f, 1.9f, 3.1f));
    ExpectNear(b.min(), {-0.1f, 0.2f, 3.1f}, 1e-6f);
    ExpectNear(b.max(), {0.7f, 1.9f, 3.3f}, 1e-6f);
    // Kept as centre and half-size, the corners are re-derived at each point: many points
    // inside must not wear the box down.
    for (int i = 0; i < 1000; ++i) b.Encapsulate(Vector3(0.1f * float(i % 7) - 0.05f, 1.3f, 3.2f));
    ExpectNear(b.min(), {-0.1f, 0.2f, 3.1f}, 1e-6f);
    ExpectNear(b.max(), {0.7f, 1.9f, 3.3f}, 1e-6f);

    b.Encapsulate(Bounds{Vector3(0, 0, 10), Vector3(1)});
    ExpectNear(b.min(), {-1, -1, 3.1f}, 1e-6f);
    ExpectNear(b.max(), {1, 1.9f, 11}, 1e-6f);
    b.Expand(0.5f);
    ExpectNear(b.min(), {-1.5f, -1.5f, 2.6f}, 1e-6f);
}

TEST(Bounds, ContainsIntersectsAndDistanceCountTheFaces) {
    const Bounds unit{Vector3(0), Vector3(1)};
    EXPECT_TRUE(unit.Contains({1, -1, 0})) << "a point on a face is inside";
    EXPECT_FALSE(unit.Contains({1.01f, 0, 0}));

    struct Case {
        Bounds other;
        bool intersects;
    };
    const Case cases[] = {
        {{Vector3(2, 0, 0), Vector3(1)}, true},        // touching faces
        {{Vector3(2.01f, 0, 0), Vector3(1)}, false},
        {{Vector3(0.5f, 3, 0), Vector3(0.1f)}, false},  // apart on one axis only
        {{Vector3(0), Vector3(0.1f)}, true},           // inside
        {{}, false},                                   // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "other at " << c.other.center.x << "," << c.other.center.y);
        EXPECT_EQ(unit.Intersects(c.other), c.intersects);
        EXPECT_EQ(c.other.Intersects(unit), c.intersects);
    }

    EXPECT_FLOAT_EQ(unit.SqrDistance({0.5f, 0, 0}), 0);
    EXPECT_FLOAT_EQ(unit.SqrDistance({4, 0, 0}), 9);
    EXPECT_FLOAT_EQ(unit.SqrDistance({2, -3, 1}), 1 + 4);
}

TEST(Bounds, TransformedHoldsTheCarriedBox) {
    const Bounds b{Vector3(1, 0, 0), Vector3(1, 0.5f, 2)};
    // A quarter turn about Y swaps the X and Z half-sizes and carries the centre to -Z.
    const Matrix4 turn = glm::translate(Matrix4(1), Vector3(0, 5, 0)) * glm::mat4_cast(Euler(0, 90, 0));
    const Bounds t = b.Transformed(turn);
    ExpectNear(t.center, {0, 5, -1}, 1e-5f);
    ExpectNear(t.extents, {2, 0.5f, 1}, 1e-5f);
    // An eighth turn widens the box to hold both corners' reach.
    const Bounds d = Bounds{Vector3(0), Vector3(1, 1, 0)}.Transformed(glm::mat4_cast(Euler(0, 0, 45)));
    ExpectNear(d.extents, {std::sqrt(2.0f), std::sqrt(2.0f), 0}, 1e-5f);
    EXPECT_FALSE(Bounds{}.Transformed(turn).valid());
}

}  // namespace
}  // namespace quill
