/*
 * Checks that a bare Scene can create an object without an App.
 */
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

TEST(Smoke, CreatesObject) {
    Scene s;
    EXPECT_NE(s.CreateObject("a"), nullptr);
}
