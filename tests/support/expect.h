// Assertions on the engine's vector types.
#pragma once

#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace quill {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace quill
