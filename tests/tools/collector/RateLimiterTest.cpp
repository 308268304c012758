/*
 * Drives the token bucket that RateLimiter keeps for each key. Times are passed to Take rather
 * than slept through, so refills are exact and the tests run at once. A refused call reports
 * through its last argument how many seconds to wait.
 */
#include "tools/collector/RateLimiter.h"

#include <gtest/gtest.h>

namespace {

using Clock = RateLimiter::Clock;

TEST(RateLimiter, ABurstPassesThenTheRateAndEachKeyHasItsOwn) {
    RateLimiter limiter(100, 1000);
    const auto t0 = Clock::now();
    double wait = 0;
    EXPECT_TRUE(limiter.Take("a", 600, t0, wait));
    EXPECT_TRUE(limiter.Take("a", 400, t0, wait));
    EXPECT_FALSE(limiter.Take("a", 50, t0, wait)) << "the burst is spent";
    EXPECT_NEAR(wait, 0.5, 1e-6) << "50 rows at 100 a second";
    EXPECT_TRUE(limiter.Take("b", 1000, t0, wait)) << "another install's bucket is full";
    // After 400 ms only 40 of the 50 rows are back. The next call passes at 500 ms, which also
    // shows that a refusal takes nothing from the bucket.
    EXPECT_FALSE(limiter.Take("a", 50, t0 + std::chrono::milliseconds(400), wait));
    EXPECT_TRUE(limiter.Take("a", 50, t0 + std::chrono::milliseconds(500), wait));
    // The bucket refills no further than the burst.
    EXPECT_TRUE(limiter.Take("a", 1000, t0 + std::chrono::hours(1), wait));
    EXPECT_FALSE(limiter.Take("a", 1, t0 + std::chrono::hours(1), wait));
}

TEST(RateLimiter, ARequestLargerThanTheBurstPassesOnlyFromAFullBucket) {
    RateLimiter limiter(10, 100);
    const auto t0 = Clock::now();
    double wait = 0;
    EXPECT_TRUE(limiter.Take("a", 500, t0, wait));
    // The first call leaves 100 - 500 = -400. Ten seconds bring it to -300, fifty bring it back to
    // the full 100.
    EXPECT_FALSE(limiter.Take("a", 500, t0 + std::chrono::seconds(10), wait)) << "still in debt";
    EXPECT_TRUE(limiter.Take("a", 500, t0 + std::chrono::seconds(50), wait));
}

TEST(RateLimiter, ManyKeysStayBoundedAndKeysFullAgainGoFirst) {
    RateLimiter limiter(1, 10, 100);
    const auto t0 = Clock::now();
    double wait = 0;
    for (int i = 0; i < 1000; ++i) {
        limiter.Take("k" + std::to_string(i), 1, t0, wait);
        ASSERT_LE(limiter.Keys(), 100u);
    }
    // A minute on every bucket is full again: one new key clears them all.
    ASSERT_TRUE(limiter.Take("busy", 10, t0 + std::chrono::seconds(60), wait));
    for (int i = 0; i < 99; ++i)
        limiter.Take("n" + std::to_string(i), 1, t0 + std::chrono::seconds(60), wait);
    // The bucket was emptied at 60 s and holds 1 by now, so 5 is refused. Had the key been
    // dropped, it would start again with 10 and pass.
    EXPECT_FALSE(limiter.Take("busy", 5, t0 + std::chrono::seconds(61), wait))
        << "the busy key was kept: its bucket is not full";
    RateLimiter off(0, 0);
    EXPECT_TRUE(off.Take("a", 1e12, t0, wait)) << "a rate of 0 limits nothing";
}

} // namespace
