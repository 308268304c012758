#pragma once

#include "engine/platform/EventQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct emscripten_fetch_t;

/// Posts the lines of an event queue to the studio's analytics collector from its own thread (in
/// the browser, from the page's timers with the browser's fetch), as `POST <url>/v1/events` with
/// the build's key in `X-Arcpark-Key`: when a batch is full, else every `interval`; after a failure
/// (no answer, a key the collector does not know, 429 for too fast, 503 for a full spool, any other
/// status it may take back) it waits an exponentially growing, jittered delay. A batch leaves the
/// queue once the collector has said 200, which it says once the rows are on its disk, so a lost
/// answer means the batch is sent again; the store keeps one row per event id. Rows the collector
/// refuses for good (counted in its 200; a single row answered 413) would be refused again: they
/// leave the queue, are counted, and the first refusal is logged. A 413 halves the batch.
class EventSender {
public:
    struct Options {
        std::string url;                                 ///< the collector's HTTP address
        std::string key;                                 ///< the build's public key
        size_t batchLines = 1000;                        ///< lines per insert at most
        std::chrono::milliseconds interval{2000};        ///< between inserts that are not full
        std::chrono::milliseconds firstRetry{500};       ///< delay after the first failure
        std::chrono::milliseconds longestRetry{60000};   ///< the delays stop growing here
        std::chrono::milliseconds requestTimeout{10000}; ///< one insert gives up after this
    };
    struct Counters {
        uint64_t sentLines = 0;
        uint64_t failures = 0; ///< inserts that failed, over the sender's life
        uint64_t dropped = 0;  ///< lines the queue dropped for room, over its life
        uint64_t refused = 0;  ///< lines the collector refused for good, over the sender's life
    };
    /// What an answer of the collector means for the batch posted.
    struct Answer {
        enum class Kind { Delivered, Refused, TooLarge, Failed } kind = Kind::Failed;
        size_t refused = 0; ///< Delivered: lines of the batch it refused for good
        std::string reason; ///< why it refused, for the log
    };
    /// The collector's answer (`status` 0: none) to a batch of `lines` lines.
    static Answer Understand(long status, std::string_view body, size_t lines);

    /// Starts the thread; the queue must outlive the sender.
    EventSender(EventQueue& queue, Options options);
    /// Stops without waiting for the server (an insert under way is cut off).
    ~EventSender();
    EventSender(const EventSender&) = delete;
    EventSender& operator=(const EventSender&) = delete;

    /// A line was appended: wakes the thread once a batch is full. Cheap, any thread.
    void Notify();
    /// Sends what waits for up to `flushFor`, then stops the thread. Waits at most about that long.
    void Stop(std::chrono::milliseconds flushFor);
    Counters Read() const;

private:
    /// The collector's events address below its base address.
    static std::string EventsUrl(std::string base);
    std::chrono::milliseconds RetryDelay();
    /// Counts what the collector refused for good; logs the first refusal, on the main thread.
    void NoteRefused(size_t lines, const std::string& reason);
    /// At the end: the refusals not logged yet, in one line.
    void LogRefusedTotal();
#if defined(__EMSCRIPTEN__)
    static void Wake(void* ticket);
    static void Answered(emscripten_fetch_t* fetch);
    /// The next step in `after`; an earlier step still waiting is called off.
    void Schedule(std::chrono::milliseconds after);
    /// Posts the next batch, or waits for lines.
    void Step();
#else
    void Run();
    void Send();
    Answer Post(const EventQueue::Batch& batch);
#endif

    EventQueue& m_queue;
    Options m_options;
    std::string m_insertUrl;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    bool m_done = false; ///< the thread has left its loop
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_deadline; ///< with m_stopping: give up sending at this
    std::atomic<bool> m_abort{false};                 ///< cut off the insert under way
    std::atomic<size_t> m_unnotified{0};              ///< lines appended since the last wake-up
    std::atomic<uint64_t> m_sentLines{0};
    std::atomic<uint64_t> m_failures{0};
    std::atomic<uint64_t> m_refused{0};
    uint64_t m_refusedLogged = 0; ///< of m_refused, the lines some log line told of
    size_t m_batchLines;          ///< lines per post now: halved by each 413
    unsigned m_failuresInARow = 0;
    uint64_t m_jitter; ///< state of the jitter's own generator
#if defined(__EMSCRIPTEN__)
    // The page has no threads: the steps run from the browser's timers and fetch answers.
    emscripten_fetch_t* m_fetch = nullptr; ///< the insert under way
    EventQueue::Batch m_posted;            ///< its lines
    std::string m_body;
    uintptr_t m_ticket = 0; ///< of the one step that may run
#else
    std::thread m_thread;
#endif
};
