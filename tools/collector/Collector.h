#pragma once

#include "tools/collector/EventSchema.h"
#include "tools/collector/Metrics.h"
#include "tools/collector/RateLimiter.h"
#include "tools/collector/Spool.h"

#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

/// The HTTP side of the collector. `POST /v1/events` takes a game's batch of event rows (one JSON
/// object a line) with the build's public key in `X-Arcpark-Key`: each row is checked, the rows of
/// the sending install are limited in rate per install and per address, and the answer is 200
/// only once the rows are in the spool on disk, with how many were accepted and how many
/// refused and why (a refused row is the game's fault and would be refused again, so the game
/// drops it).
/// 401: not the build's key; 429: too fast, try again after Retry-After; 503: the spool is full or
/// the disk failed, try again. `OPTIONS` answers the browser's preflight for the allowed origins;
/// `GET /metrics` shows the counters, `GET /health` says "ok".
class Collector {
public:
    struct Options {
        std::vector<std::string> keys;         ///< the builds' public keys
        std::vector<std::string> allowOrigins; ///< for the page; "*" allows any
        size_t maxBodyBytes = 4u << 20;
        size_t maxRows = 5000;
        double installRowsPerSecond = 200, installBurst = 20000;
        double addressRowsPerSecond = 2000, addressBurst = 100000;
        EventSchema::Limits schema;
        int threads = 32;
    };

    Collector(Spool& spool, Metrics& metrics, Options options);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    /// Binds `host:port` (0: any free port); false when it cannot.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const { return m_port; }
    /// Serves until Stop (from any thread).
    void Serve();
    void Stop();

    struct Answer {
        int status = 200;
        std::string body;
        double retryAfter = 0;
    };
    /// One POST's work, without the HTTP around it.
    Answer Take(const std::string& key, const std::string& address, const std::string& body, int64_t now);

private:
    bool KnownKey(const std::string& key) const;
    std::string AllowedOrigin(const std::string& origin) const;

    Spool& m_spool;
    Metrics& m_metrics;
    Options m_options;
    EventSchema m_schema;
    RateLimiter m_installs, m_addresses;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
};
