/*
 * Builds arcs from three points A, B and C and compares sampled positions and the fitted 2D
 * profile with values worked out by hand. The constructor or Set fits a profile over the chord
 * from A to C; GetPositionAtLength then turns a length into a distance along that chord plus an
 * offset toward B. Points have to be set before sampling. Points that nearly share one vertical
 * line are handled as a vertical rise and fall, reported by tooClose.
 */
#include "car/Parabola3D.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float eps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

struct ArcCase {
    const char* name;
    Vec3 a, b, c;
    bool close; ///< expected tooClose
    float at;   ///< sample length as a fraction of Length
    Vec3 expect;
};

// The ordinary rows follow y = f(x), with x measured along the chord. For the hop, f(x) = -0.2x^2
// + 2x, so a quarter of the length gives x = 2.5 and y = -1.25 + 5 = 3.75. For the sideways bend,
// f(x) = -0.1875x(x - 10) runs along z, so x = 2 gives 3 and x = 5 gives 4.6875.
const ArcCase kArcs[] = {
    {"hop start", {0, 0, 0}, {5, 5, 0}, {10, 0, 0}, false, 0.0f, {0, 0, 0}},
    {"hop middle is B", {0, 0, 0}, {5, 5, 0}, {10, 0, 0}, false, 0.5f, {5, 5, 0}},
    {"hop end", {0, 0, 0}, {5, 5, 0}, {10, 0, 0}, false, 1.0f, {10, 0, 0}},
    {"hop quarter", {0, 0, 0}, {5, 5, 0}, {10, 0, 0}, false, 0.25f, {2.5f, 3.75f, 0}},
    {"hop along z, moved", {1, 2, 3}, {1, 7, 8}, {1, 2, 13}, false, 0.5f, {1, 7, 8}},
    // Level points: the arc bends in the ground plane and meets B at Length * dA / L.
    {"sideways bend through B", {0, 0, 0}, {2, 0, 3}, {10, 0, 0}, false, 0.2f, {2, 0, 3}},
    {"sideways bend middle", {0, 0, 0}, {2, 0, 3}, {10, 0, 0}, false, 0.5f, {5, 0, 4.6875f}},
    {"B on the chord", {0, 0, 0}, {4, 0, 0}, {10, 0, 0}, false, 0.3f, {3, 0, 0}},
    {"B on the chord, tilted", {0, 0, 0}, {2, 2, 2}, {6, 6, 6}, false, 0.5f, {3, 3, 3}},
    {"close: rises to B", {0, 0, 0}, {0.05f, 5, 0.05f}, {0, 0, 0}, true, 0.5f, {0, 5, 0}},
    {"close: back on A", {0, 0, 0}, {0.05f, 5, 0.05f}, {0, 0, 0}, true, 1.0f, {0, 0, 0}},
    {"close: quarter", {0, 0, 0}, {0, 4, 0}, {0, 0, 0}, true, 0.25f, {0, 3, 0}},
    {"close: stacked ends on C's height",
     {0, 0, 0},
     {0.05f, 4, 0},
     {0.02f, 10, 0.02f},
     true,
     1.0f,
     {0, 10, 0}},
    {"close: stacked passes B's height", {0, 0, 0}, {0.05f, 4, 0}, {0.02f, 10, 0.02f}, true, 0.5f, {0, 4, 0}},
    // 0.1 apart on both pairs is not close: the normal hop passes through B itself.
    {"0.1 apart is not close", {0, 0, 0}, {0, 3, 0.1f}, {0, 0, 0.2f}, false, 0.5f, {0, 3, 0.1f}},
    {"extrapolates before A", {0, 0, 0}, {5, 5, 0}, {10, 0, 0}, false, -0.1f, {-1, -2.2f, 0}},
    {"extrapolates past C", {0, 0, 0}, {5, 5, 0}, {10, 0, 0}, false, 1.1f, {11, -2.2f, 0}},
    {"all three together stay on A", {3, 1, 2}, {3, 1, 2}, {3, 1, 2}, true, 0.5f, {3, 1, 2}},
    {"A and C together stay on A", {3, 1, 2}, {8, 1, 2}, {3, 1, 2}, false, 0.5f, {3, 1, 2}},
};

} // namespace

TEST(Parabola3D, SamplesAlongTheArc) {
    for (const auto& c : kArcs) {
        SCOPED_TRACE(c.name);
        Parabola3D p(c.a, c.b, c.c);
        EXPECT_EQ(p.tooClose, c.close);
        // Length is the two straight legs added up, not the true arc length: 14.14 for the hop,
        // whose chord is 10.
        EXPECT_FLOAT_EQ(p.Length, glm::length(c.a - c.b) + glm::length(c.b - c.c));
        Vec3 got = p.GetPositionAtLength(c.at * p.Length);
        EXPECT_TRUE(Math::IsFinite(got));
        ExpectVec(got, c.expect, 1e-4f);
    }
}

TEST(Parabola3D, HopProfileAndLength) {
    Parabola3D p({0, 0, 0}, {5, 5, 0}, {10, 0, 0});
    EXPECT_NEAR(p.Length, 14.142136f, 1e-5f);
    EXPECT_NEAR(p.parabola2D.a, -0.2f, 1e-6f);
    EXPECT_NEAR(p.parabola2D.b, 2.0f, 1e-6f);
    EXPECT_NEAR(p.parabola2D.c, 0.0f, 1e-6f);
    // The vertex lies at -b / 2a = -2 / -0.4 = 5, where the height is -5 + 10 = 5.
    EXPECT_NEAR(p.parabola2D.E.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.parabola2D.E.y, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.parabola2D.Length, 10.0f);
    ExpectVec(p.h, {0, 5, 0}, 1e-5f);
    // Equal steps of length are equal steps along the chord.
    for (int i = 0; i <= 4; ++i)
        EXPECT_NEAR(p.GetPositionAtLength(p.Length * i / 4.0f).x, 2.5f * i, 1e-5f);
}

TEST(Parabola3D, FlatProfileWhenBIsOnTheChord) {
    Parabola3D p({0, 0, 0}, {4, 0, 0}, {10, 0, 0});
    EXPECT_EQ(p.parabola2D.a, 0.0f);
    EXPECT_EQ(p.parabola2D.b, 0.0f);
    EXPECT_EQ(p.parabola2D.c, 0.0f);
    EXPECT_FALSE(Math::IsFinite(p.h)) << "0/0 direction: sampling must ignore it";
}

TEST(Parabola3D, ProfileNudgesCoincidingXOnce) {
    // B above A (dA = 0): the profile would need two values at x = 0.
    Parabola3D p({0, 0, 0}, {0, 5, 0}, {10, 0, 0});
    EXPECT_FALSE(p.tooClose);
    const double x1 = 0.00001, x2 = 0.00002, x3 = 10.00003;
    // With x2 - x1 = 0.00001 and x2 - x3 about -10, k comes to about -50000, which is why the
    // tolerances on the coefficients are relative.
    const double k = 5.0 / ((x2 - x1) * (x2 - x3)); // f = k (x - x1) (x - x3) through the nudged points
    const auto& q = p.parabola2D;
    EXPECT_NEAR(q.a, k, std::fabs(k) * 1e-3);
    EXPECT_NEAR(q.b, -k * (x1 + x3), std::fabs(k * x3) * 1e-3);
    EXPECT_NEAR(q.c, k * x1 * x3, std::fabs(k * x1 * x3) * 1e-3);
    // The tolerance is half of the 0.00002 by which the nudges lengthen the chord, so a plain 10
    // would fail.
    EXPECT_NEAR(q.Length, x3 - x1, 1e-5) << "length from the nudged x values";
    EXPECT_LT(q.a, -1e4f) << "steep";
    for (float at : {0.0f, 0.5f, 1.0f}) {
        Vec3 s = p.GetPositionAtLength(at * p.Length);
        EXPECT_TRUE(Math::IsFinite(s));
        EXPECT_EQ(s.z, 0.0f) << "stays in the plane of the three points";
    }
}

TEST(Parabola3D, ProfilePassesThroughItsThreePoints) {
    struct ProfileCase {
        Vec2 a, b, c;
    };
    const ProfileCase cases[] = {
        {{0, 0}, {1, 1}, {2, 0}},
        {{0, 1}, {1, 2}, {2, 5}},      // y = x^2 + 1: a constant term of its own
        {{-3, 2}, {0.5f, -1}, {4, 6}}, // nothing at the origin
    };
    for (const auto& k : cases) {
        Parabola3D::Parabola2D q(k.a, k.b, k.c);
        for (Vec2 pt : {k.a, k.b, k.c})
            EXPECT_NEAR(q.f(pt.x), pt.y, 1e-4f) << pt.x;
        // The distance between the end points counts height too: (0, 1) to (2, 5) gives sqrt(20),
        // not 2.
        EXPECT_FLOAT_EQ(q.Length, glm::length(k.c - k.a));
    }
}

TEST(Parabola3D, ProfileFromCoefficients) {
    Parabola3D::Parabola2D q(1, -4, 3, 7);
    EXPECT_FLOAT_EQ(q.E.x, 2.0f);
    EXPECT_FLOAT_EQ(q.E.y, -1.0f);
    EXPECT_FLOAT_EQ(q.Length, 7.0f);
    EXPECT_FLOAT_EQ(q.f(3), 0.0f);
    q.b = 4;
    // b was changed in place, so the vertex has to be derived again: -4 / 2 = -2.
    q.setMetadata();
    EXPECT_FLOAT_EQ(q.E.x, -2.0f);
}

TEST(Parabola3D, RebuildFollowsMovedPoints) {
    Parabola3D p;
    EXPECT_EQ(p.Length, 0.0f);
    p.Set({0, 0, 0}, {5, 5, 0}, {10, 0, 0});
    // The second Set bends along z instead of y; a direction kept from the first would put the
    // middle at (5, 5, 0).
    p.Set({0, 0, 0}, {5, 0, 5}, {10, 0, 0});
    EXPECT_FALSE(p.tooClose);
    ExpectVec(p.GetPositionAtLength(p.Length / 2), {5, 0, 5}, 1e-4f);
    // The arguments are a point on the line, its direction and the point to project: (3, 2, 6) dot
    // (0, 0, 1) = 6, so the foot is 6 along z.
    ExpectVec(Parabola3D::ClosestPointInLine({1, 0, 0}, {0, 0, 1}, {4, 2, 6}), {1, 0, 6}, 1e-6f);
}
