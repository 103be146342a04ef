// Uniform ranges over a 64-bit Mersenne Twister.
#include "engine/core/random.h"

#include "engine/core/world.h"

namespace quill {

float RandomGenerator::value() {
    // 24 random bits over 2^24 - 1 gives [0, 1] with both ends reachable.
    const uint64_t bits = engine_() >> 40;
    return float(double(bits) / double((1u << 24) - 1));
}

float RandomGenerator::range(float a, float b) { return a + (b - a) * value(); }

int RandomGenerator::range(int a, int b) {
    if (b <= a) return a;
    std::uniform_int_distribution<int> d(a, b - 1);
    return d(engine_);
}


RandomGenerator& Random::generator() { return World::current().random; }
float Random::value() { return generator().value(); }
float Random::Range(float a, float b) { return generator().range(a, b); }
int Random::Range(int a, int b) { return generator().range(a, b); }

}  // namespace quill
