#pragma once

#include <cstdio>
#include <cstdlib>

/// A harness's own check on what the code under test returned: a broken promise is a crash, so
/// that libFuzzer and the replay both report it with the input.
#define FUZZ_REQUIRE(condition, what)                                                                        \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz: %s\n", what);                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
