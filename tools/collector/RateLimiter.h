#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

/// Token buckets by key (an install id, an address): each key may take `perSecond` rows a second
/// on average and `burst` at once. Keeps at most `keys` buckets; past that the fullest ones, which
/// would allow a burst anyway, are forgotten. A rate of 0 allows everything. Any thread.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double perSecond, double burst, size_t keys = 200000);
    /// Takes `cost` tokens from `key`'s bucket; false (nothing taken) when it has too few, with
    /// the seconds until it would have them in `retryAfter`.
    bool Take(const std::string& key, double cost, Clock::time_point now, double& retryAfter);
    /// Buckets kept now.
    size_t Keys();

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void Prune(Clock::time_point now);

    double m_perSecond, m_burst;
    size_t m_keys;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};
