#pragma once

#include <cstdint>

/// The one seedable source of random numbers.
class Random {
public:
    static void Seed(uint32_t seed);
    /// Uniform in [a, b], both ends included.
    static float Range(float a, float b);
    /// Uniform in [a, b): b excluded; a when b <= a.
    static int Range(int a, int b);
    /// Uniform in [0, 1].
    static float Value();
};
