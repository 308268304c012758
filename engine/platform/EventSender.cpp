#include "engine/platform/EventSender.h"

#include <algorithm>

std::string EventSender::EventsUrl(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/v1/events";
}

EventSender::Counters EventSender::Read() const {
    return {m_sentLines.load(), m_failures.load(), m_queue.Dropped()};
}

std::chrono::milliseconds EventSender::RetryDelay() {
    const unsigned doublings = std::min(m_failuresInARow - 1, 20u);
    const std::chrono::milliseconds grown = std::min(
        m_options.longestRetry, std::chrono::milliseconds(m_options.firstRetry.count() << doublings));
    // Jitter from half to the whole delay, so that many games coming back after an outage spread
    // their retries.
    m_jitter ^= m_jitter << 13;
    m_jitter ^= m_jitter >> 7;
    m_jitter ^= m_jitter << 17;
    const double share = 0.5 + 0.5 * static_cast<double>(m_jitter % 1000) / 999.0;
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(grown.count()) * share));
}
