#include "tools/collector/RateLimiter.h"

#include <algorithm>

RateLimiter::RateLimiter(double perSecond, double burst, size_t keys)
    : m_perSecond(perSecond), m_burst(std::max(burst, perSecond)), m_keys(std::max<size_t>(keys, 1)) {}

bool RateLimiter::Take(const std::string& key, double cost, Clock::time_point now, double& retryAfter) {
    retryAfter = 0;
    if (m_perSecond <= 0) return true;
    std::lock_guard lock(m_mutex);
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_keys) Prune(now);
        it = m_buckets.emplace(key, Bucket{m_burst, now}).first;
    }
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(m_burst, b.tokens + std::max(0.0, elapsed) * m_perSecond);
    b.at = std::max(b.at, now);
    // A request larger than the burst could never pass: it passes from a full bucket, into debt.
    const double need = std::min(cost, m_burst);
    if (b.tokens < need) {
        retryAfter = (need - b.tokens) / m_perSecond;
        return false;
    }
    b.tokens -= cost;
    return true;
}

size_t RateLimiter::Keys() {
    std::lock_guard lock(m_mutex);
    return m_buckets.size();
}

void RateLimiter::Prune(Clock::time_point now) {
    // Buckets full again by now are the same as no bucket.
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
        if (it->second.tokens + elapsed * m_perSecond >= m_burst)
            it = m_buckets.erase(it);
        else
            ++it;
    }
    // Still full of busy keys: forget half, so that pruning stays rare.
    if (m_buckets.size() >= m_keys)
        for (auto it = m_buckets.begin(); it != m_buckets.end() && m_buckets.size() > m_keys / 2;)
            it = m_buckets.erase(it);
}
