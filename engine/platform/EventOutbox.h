#pragma once

#include "engine/platform/EventQueue.h"
#include "engine/platform/EventSender.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

/// The analytics events of this install on their way to the studio's store. Every event gets a
/// sequence number that never repeats for the install; with a store address set, its row is
/// queued on disk in `analytics/outbox/` of the data folder before `Append` returns and a
/// background sender delivers it. The install id is random, made at the first start and kept in
/// `analytics/install_id`; the session id is random at every start. Follows the data folder.
/// Main thread.
class EventOutbox {
public:
    struct Settings {
        EventQueue::Limits limits;
        EventSender::Options sender; ///< its url: the store; empty keeps events in files only
    };
    /// Delivery to the store at `url` (empty: none) from now on.
    static void Start(const std::string& url);
    /// Start with every setting given (tests, benchmarks).
    static void Start(const Settings& settings);
    /// Gives the sender up to `flushFor` to deliver what waits, then stops it; what is left goes at
    /// the next start.
    static void Shutdown(std::chrono::milliseconds flushFor = std::chrono::seconds(2));
    /// Like Shutdown, but delivery goes on with the same settings at the next event (another
    /// player's folder, in simulations).
    static void Flush(std::chrono::milliseconds flushFor);
    static bool IsDelivering();

    /// The next sequence number of this install, from 1.
    static uint64_t NextSequence();
    static const std::string& InstallId();
    static const std::string& SessionId();
    /// "<install id>-<session id>-<sequence>": unique even across copies of one data folder.
    static std::string EventId(uint64_t sequence);
    /// Queues one row (a JSON object on one line) for the store; nothing without a store address.
    static void Append(std::string_view row);
    /// The sender's counts, zero when none runs.
    static EventSender::Counters Counters();
};
