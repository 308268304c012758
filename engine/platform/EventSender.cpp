#include "engine/platform/EventSender.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

#include <algorithm>
#include <nlohmann/json.hpp>

std::string EventSender::EventsUrl(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/v1/events";
}

EventSender::Counters EventSender::Read() const {
    return {m_sentLines.load(), m_failures.load(), m_queue.Dropped(), m_refused.load()};
}

EventSender::Answer EventSender::Understand(long status, std::string_view body, size_t lines) {
    Answer a;
    switch (status) {
    case 200: {
        a.kind = Answer::Kind::Delivered;
        // {"accepted":N,"refused":M,"reasons":{"bad_id":M}}: the refused rows would fail again.
        const auto doc = nlohmann::json::parse(body, nullptr, false);
        if (doc.is_object() && doc.contains("refused") && doc["refused"].is_number_unsigned())
            a.refused = std::min<size_t>(doc["refused"].get<size_t>(), lines);
        if (a.refused > 0 && doc.contains("reasons") && doc["reasons"].is_object())
            for (const auto& [reason, count] : doc["reasons"].items())
                a.reason += (a.reason.empty() ? "" : ", ") + reason.substr(0, 40);
        break;
    }
    case 413:
        a.kind = lines > 1 ? Answer::Kind::TooLarge : Answer::Kind::Refused;
        a.refused = lines > 1 ? 0 : lines;
        a.reason = "HTTP 413: a row too large";
        break;
    default:
        // No answer, 401, 429, 503, and whatever a server that is not the collector says (a
        // proxy's 400, a wrong address's 404): the rows wait for a collector that takes them.
        a.kind = Answer::Kind::Failed;
        break;
    }
    return a;
}

void EventSender::NoteRefused(size_t lines, const std::string& reason) {
    if (lines == 0) return;
    const uint64_t before = m_refused.fetch_add(lines);
    if (before > 0) return; // the first says it; the rest are counted, and told of at the end
    m_refusedLogged = lines;
    const std::string line =
        "Analytics: the collector refused " + std::to_string(lines) + " event rows for good (" +
        (reason.empty() ? std::string("no reason given") : reason) + "); they leave the delivery queue";
#if defined(__EMSCRIPTEN__)
    Log::Write(line);
#else
    MainThread::Post([line] { Log::Write(line); });
#endif
}

void EventSender::LogRefusedTotal() {
    const uint64_t refused = m_refused.load();
    if (refused > m_refusedLogged)
        Log::Write("Analytics: the collector refused " + std::to_string(refused) +
                   " event rows for good in all; they left the delivery queue");
    m_refusedLogged = refused;
}

std::chrono::milliseconds EventSender::RetryDelay() {
    // With firstRetry 500 ms, the third failure in a row gives 500 << 2 = 2000 ms, and jitter
    // makes that 1000 to 2000 ms. The limit of 20 keeps the shift small however long an outage
    // lasts.
    const unsigned doublings = std::min(m_failuresInARow - 1, 20u);
    const std::chrono::milliseconds grown = std::min(
        m_options.longestRetry, std::chrono::milliseconds(m_options.firstRetry.count() << doublings));
    // Jitter from half to the whole delay, so that many games coming back after an outage spread
    // their retries.
    m_jitter ^= m_jitter << 13;
    // The three shifts form a xorshift step, which keeps a zero state at zero, so m_jitter must
    // start nonzero.
    m_jitter ^= m_jitter >> 7;
    m_jitter ^= m_jitter << 17;
    const double share = 0.5 + 0.5 * static_cast<double>(m_jitter % 1000) / 999.0;
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(grown.count()) * share));
}
