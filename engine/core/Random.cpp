/*
 * Draws its numbers from one Mersenne Twister with a fixed first seed, so a run that never calls
 * Seed repeats the same sequence.
 */
#include "engine/core/Random.h"

#include <random>

namespace {
std::mt19937& Engine() {
    static std::mt19937 engine(12345u);
    return engine;
}
} // namespace

void Random::Seed(uint32_t seed) {
    Engine().seed(seed);
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 reaches 1.0 exactly, so both ends are included.
    uint32_t bits = Engine()() >> 8;
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float a, float b) {
    return a + (b - a) * Value();
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // The distribution includes both its ends, hence b - 1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(a, b - 1);
    return d(Engine());
}
