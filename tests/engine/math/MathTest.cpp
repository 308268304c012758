#include "engine/math/Math.h"
#include "engine/math/Color.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(MathConventions, AxesAndYawSign) {
    // Positive yaw turns +z towards +x.
    ExpectVec(Math::Euler(0, 90, 0) * Math::kForward, Math::kRight);
    // Positive pitch tips forward downwards, positive roll turns +x towards +y.
    ExpectVec(Math::Euler(90, 0, 0) * Math::kForward, -Math::kUp);
    ExpectVec(Math::Euler(0, 0, 90) * Math::kRight, Math::kUp);
    EXPECT_NEAR(Math::Yaw({1, 0, 0}), 90.0f, 1e-4f);
    // Yaw is read as 270, not -90: the same 0 to 360 range as in the Euler read-back below.
    EXPECT_NEAR(Math::Yaw({-1, 0, 0}), 270.0f, 1e-4f);
}

TEST(MathConventions, EulerAppliesZThenXThenY) {
    // Each expectation follows from the single-axis facts above (roll turns +x to +y, pitch turns
    // +z to -y and so +y to +z, yaw turns +z to +x and so +x to -z) applied z, then x, then y; any
    // other order ends elsewhere.
    const float h = std::sqrt(0.5f);
    struct Case {
        Vec3 euler, in, out;
    };
    const Case cases[] = {
        {{90, 90, 0}, Math::kForward, -Math::kUp},     // tipped down first, so the yaw leaves it
        {{90, 0, 90}, Math::kRight, Math::kForward},   // rolled up, then pitched forward
        {{0, 90, 90}, Math::kRight, Math::kUp},        // rolled up, so the yaw leaves it
        {{90, 90, 90}, Math::kRight, Math::kRight},    // up, forward, then yawed to the right
        {{45, 90, 0}, Math::kForward, Vec3{h, -h, 0}}, // half tipped down, then turned right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
        ExpectVec(Math::Euler(c.euler) * c.in, c.out);
    }
}

TEST(MathConventions, EulerReadBackInRange) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{30, 40, 50}, {30, 40, 50}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec3 e = Math::ToEuler(Math::Euler(c.in));
        ExpectVec(e, c.out, 1e-3f);
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
    }
}

TEST(MathConventions, LookRotationKeepsWorldUp) {
    Quat q = Math::LookRotation({1, 0, 1});
    ExpectVec(q * Math::kForward, glm::normalize(Vec3(1, 0, 1)));
    ExpectVec(q * Math::kUp, Math::kUp);
    ExpectVec(q * Math::kRight, glm::normalize(Vec3(1, 0, -1)));
    EXPECT_NEAR(Math::ToEuler(q).y, 45.0f, 1e-3f);
    // Straight up still gives a valid rotation.
    ExpectVec(Math::LookRotation({0, 1, 0}) * Math::kForward, Math::kUp);
}

TEST(ColorHex, ParsesAndRefuses) {
    // Without alpha digits the colour is opaque, so FF is added on the way back.
    EXPECT_EQ(Color::FromHex("#FF0080")->ToHex(), "#FF0080FF");
    // The leading # may be left out; the last two digits are the alpha, 0x80 = 128.
    EXPECT_NEAR(Color::FromHex("00000080")->a, 128.0f / 255.0f, 1e-6f);
    EXPECT_FALSE(Color::FromHex("#12345"));
    EXPECT_FALSE(Color::FromHex("#GG0000"));
}
