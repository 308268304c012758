#include "tools/collector/Collector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <httplib.h>
#include <map>

namespace {

/// Compares without stopping at the first difference, so that the time taken tells nothing.
bool SameText(const std::string& a, const std::string& b) {
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

} // namespace

Collector::Collector(Spool& spool, Metrics& metrics, Options options)
    : m_spool(spool), m_metrics(metrics), m_options(std::move(options)), m_schema(m_options.schema),
      m_installs(m_options.installRowsPerSecond, m_options.installBurst),
      m_addresses(m_options.addressRowsPerSecond, m_options.addressBurst),
      m_server(std::make_unique<httplib::Server>()) {
    const int threads = std::max(1, m_options.threads);
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    m_server->set_payload_max_length(m_options.maxBodyBytes);
    m_server->set_read_timeout(10, 0);
    m_server->set_write_timeout(10, 0);
    // The library gives each connection a thread of its own for as long as it is kept open, so
    // an idle connection kept alive (a page between its posts, two seconds apart) would hold a
    // thread: with more pages than threads, the others waited for one to time out. A connection
    // stays only while its next request is already there (a client posting back to back).
    m_server->set_keep_alive_timeout(0);
    m_server->set_keep_alive_max_count(1000);
    // Without it the answer's body waits for the client's delayed acknowledgement of its head.
    m_server->set_tcp_nodelay(true);

    auto cors = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = AllowedOrigin(req.get_header_value("Origin"));
        if (origin.empty()) return;
        res.set_header("Access-Control-Allow-Origin", origin);
        if (origin != "*") res.set_header("Vary", "Origin");
    };
    m_server->Post("/v1/events", [this, cors](const httplib::Request& req, httplib::Response& res) {
        cors(req, res);
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        Answer a = Take(req.get_header_value("X-Arcpark-Key"), req.remote_addr, req.body, now);
        res.status = a.status;
        if (a.retryAfter > 0)
            res.set_header("Retry-After", std::to_string(static_cast<long long>(std::ceil(a.retryAfter))));
        res.set_content(a.body, "application/json");
    });
    m_server->Options("/v1/events", [this, cors](const httplib::Request& req, httplib::Response& res) {
        cors(req, res);
        if (!res.has_header("Access-Control-Allow-Origin")) {
            res.status = 403;
            return;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers", "X-Arcpark-Key, Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });
    m_server->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        m_metrics.Set("spool_bytes", static_cast<double>(m_spool.Pending()));
        res.set_content(m_metrics.Text(), "text/plain; version=0.0.4");
    });
    m_server->Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok\n", "text/plain");
    });
    // A body over the limit is answered 413 by the library; counted with the other answers here.
    m_server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (req.path == "/v1/events")
            m_metrics.Add("requests_total", 1, "status=\"" + std::to_string(res.status) + "\"");
    });
}

Collector::~Collector() = default;

bool Collector::KnownKey(const std::string& key) const {
    bool known = false;
    for (const std::string& k : m_options.keys)
        known = SameText(k, key) || known;
    return known && !key.empty();
}

std::string Collector::AllowedOrigin(const std::string& origin) const {
    for (const std::string& o : m_options.allowOrigins) {
        if (o == "*") return "*";
        if (!origin.empty() && o == origin) return origin;
    }
    return {};
}

Collector::Answer Collector::Take(const std::string& key, const std::string& address, const std::string& body,
                                  int64_t now) {
    if (!KnownKey(key)) return {401, "{\"error\":\"not a key of this game's builds\"}\n"};
    // Behind the store and out of room: said before any row is read, so that games coming back
    // again and again cost the collector little.
    if (!m_spool.HasRoom(body.size())) {
        m_metrics.Add("spool_full_total");
        return {503, "{\"error\":\"cannot keep rows now; try again later\"}\n", 5};
    }
    std::string lines;
    lines.reserve(body.size() + body.size() / 8);
    std::string install;
    size_t accepted = 0, refused = 0, rows = 0;
    std::map<std::string, size_t> reasons;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string_view line(body.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (++rows > m_options.maxRows)
            return {413, "{\"error\":\"more than " + std::to_string(m_options.maxRows) + " rows\"}\n"};
        EventSchema::Checked c = m_schema.Check(line, now);
        // One install per request: the rate limit is the install's own.
        if (c.ok && !install.empty() && c.installId != install) {
            c.ok = false;
            c.reason = "another_install";
        }
        if (!c.ok) {
            ++refused;
            ++reasons[c.reason];
            m_metrics.Add("rows_refused_total", 1, "reason=\"" + c.reason + "\"");
            continue;
        }
        install = c.installId;
        lines += c.row;
        lines += '\n';
        ++accepted;
    }
    if (accepted > 0) {
        const auto clock = RateLimiter::Clock::now();
        double wait = 0;
        if (!m_installs.Take(install, static_cast<double>(accepted), clock, wait) ||
            !m_addresses.Take(address, static_cast<double>(accepted), clock, wait)) {
            m_metrics.Add("rows_limited_total", accepted);
            return {429, "{\"error\":\"too many rows; try again later\"}\n", std::max(wait, 1.0)};
        }
        std::string error;
        if (!m_spool.Append(lines, error)) {
            m_metrics.Add("spool_failures_total");
            std::fprintf(stderr, "arcpark-collector: cannot keep %zu rows (%s); the game sends them again\n",
                         accepted, error.c_str());
            return {503, "{\"error\":\"cannot keep rows now; try again later\"}\n", 5};
        }
        m_metrics.Add("rows_accepted_total", accepted);
    }
    // The game drops the refused rows (they would be refused again) and logs why.
    std::string answer =
        "{\"accepted\":" + std::to_string(accepted) + ",\"refused\":" + std::to_string(refused);
    if (!reasons.empty()) {
        answer += ",\"reasons\":{";
        for (const auto& [reason, count] : reasons)
            answer += (answer.back() == '{' ? "\"" : ",\"") + reason + "\":" + std::to_string(count);
        answer += "}";
    }
    return {200, answer + "}\n"};
}

bool Collector::Bind(const std::string& host, int port, std::string& error) {
    if (port == 0) {
        m_port = m_server->bind_to_any_port(host.c_str());
    } else {
        m_port = m_server->bind_to_port(host.c_str(), port) ? port : -1;
    }
    if (m_port <= 0) return error = "cannot listen on " + host + ":" + std::to_string(port), false;
    return true;
}

void Collector::Serve() {
    m_server->listen_after_bind();
}

void Collector::Stop() {
    m_server->stop();
}
