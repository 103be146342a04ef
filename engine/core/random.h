// The seedable random generator of a world, with the game's uniform ranges.
#pragma once

#include <cstdint>
#include <random>

namespace quill {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 1) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform float in [a, b], both ends included.
    float range(float a, float b);
    // Uniform integer in [a, b), the upper bound excluded; a when b <= a.
    int range(int a, int b);

private:
    std::mt19937_64 engine_;
};

// Static access to the current world's generator.
class Random {
public:
    static float value();
    static float Range(float a, float b);
    static int Range(int a, int b);
    static RandomGenerator& generator();
};

}  // namespace quill
