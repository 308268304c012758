#pragma once

#include "tools/collector/Metrics.h"
#include "tools/collector/Spool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Moves the spool's rows into the store (ClickHouse over HTTP) from its own thread: at most one
/// insert every `interval`, each of everything waiting up to `batchRows`, with the collector's own
/// credentials. Rows leave the spool only once the store said 200. A refusal for the rows'
/// shape (the table's columns no longer match) sends the batch to the dead-letter file with one
/// log line; anything else (no answer, too many parts, a replica down) is retried with growing
/// delays.
class StoreWriter {
public:
    struct Options {
        /// http://host:port of the servers to write to (a Distributed table's, on a cluster): the
        /// first, and the next one whenever an insert fails.
        std::vector<std::string> urls;
        std::string user;
        std::string password;
        std::string table = "arcpark.events";
        // Large enough that one insert a second keeps up with a busy collector's intake.
        size_t batchRows = 500000;
        size_t batchBytes = 192u << 20;
        std::chrono::milliseconds interval{1000};
        std::chrono::milliseconds longestRetry{30000};
        std::chrono::milliseconds timeout{60000};
        std::filesystem::path deadLetter; ///< refused rows are appended here
    };
    /// What the store's answer means for the rows.
    enum class Outcome { Stored, Refused, Retry };

    StoreWriter(Spool& spool, Metrics& metrics, Options options);
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    /// Keeps writing for up to `flushFor` while rows wait, then stops the thread.
    void Stop(std::chrono::milliseconds flushFor);
    /// ClickHouse's answer as an outcome: its exception codes for rows it cannot take.
    static Outcome Classify(int status, const std::string& body);

private:
    void Run();
    Outcome Insert(const Spool::Batch& batch, std::string& answer);
    void DeadLetter(const Spool::Batch& batch, const std::string& answer);

    Spool& m_spool;
    Metrics& m_metrics;
    Options m_options;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_deadline;
    size_t m_server = 0; ///< of urls, the one written to now
    std::thread m_thread;
};
