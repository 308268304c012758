// arcpark-collector-load: many simulated games posting event rows to an arcpark-collector as fast
// as it answers, so that bench/analytics-collector measures the collector and not its client.
//
//   arcpark-collector-load --url http://127.0.0.1:8080 --key KEY --clients 10000 --connections 256
//       [--rows 100] [--seconds 10] [--new-connection]
//
// Each client is an install of its own with its own sequence; the clients are shared out over the
// connections (one thread each, kept alive unless --new-connection, which closes after every post
// as the desktop game's sender does). Prints one JSON line: rows posted and accepted, answers by
// status, seconds.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Settings {
    std::string url = "http://127.0.0.1:8080";
    std::string key;
    int clients = 1;
    int connections = 64;
    int rows = 100;
    double seconds = 10;
    bool newConnection = false;
};

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--new-connection") {
            s.newConnection = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (name == "--url")
            s.url = value;
        else if (name == "--key")
            s.key = value;
        else if (name == "--clients")
            s.clients = std::atoi(value.c_str());
        else if (name == "--connections")
            s.connections = std::atoi(value.c_str());
        else if (name == "--rows")
            s.rows = std::atoi(value.c_str());
        else if (name == "--seconds")
            s.seconds = std::atof(value.c_str());
        else
            return false;
    }
    return !s.key.empty() && s.clients > 0 && s.connections > 0 && s.rows > 0 && s.seconds > 0;
}

/// A batch of `rows` rows of one install from sequence `from`, as the game queues them.
std::string Batch(const char* install, uint64_t from, int rows, long long now) {
    static const char* kSession = "b0b0b0b0b0b0b0b0";
    std::string body;
    body.reserve(static_cast<size_t>(rows) * 330);
    char line[512];
    for (int i = 0; i < rows; ++i) {
        const unsigned long long seq = from + static_cast<unsigned long long>(i);
        const int n = std::snprintf(
            line, sizeof line,
            "{\"event_id\":\"%s-%s-%llu\",\"install_id\":\"%s\",\"session_id\":\"%s\",\"seq\":%llu,"
            "\"time\":%lld,\"sink\":\"engine\",\"event\":\"STAGE_COMPL\",\"level\":3,\"stage\":1,"
            "\"build\":\"bench\",\"platform\":\"linux\",\"params\":\"{\\\"level\\\":3,\\\"stage\\\":1,"
            "\\\"global\\\":9,\\\"day\\\":0}\"}\n",
            install, kSession, seq, install, kSession, seq, now);
        body.append(line, static_cast<size_t>(n));
    }
    return body;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!Parse(argc, argv, s)) {
        std::fputs("usage: arcpark-collector-load --url URL --key KEY [--clients N] [--connections C] "
                   "[--rows R] [--seconds S] [--new-connection]\n",
                   stderr);
        return 2;
    }
    const int threads = std::min(s.connections, s.clients);
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Installs differ from run to run, so that a second run is not merged with the first.
    const unsigned long long run = static_cast<unsigned long long>(now) % 1000000007ull;
    std::atomic<unsigned long long> posted{0}, accepted{0};
    std::mutex statusMutex;
    std::map<int, unsigned long long> statuses;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.seconds);
    const auto started = std::chrono::steady_clock::now();

    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            std::vector<std::string> installs;
            std::vector<uint64_t> next;
            for (int c = w; c < s.clients; c += threads) {
                char id[40];
                std::snprintf(id, sizeof id, "%010llx%022x", run, c);
                installs.emplace_back(id);
                next.push_back(1);
            }
            httplib::Headers headers = {{"X-Arcpark-Key", s.key}};
            auto client = std::make_unique<httplib::Client>(s.url);
            client->set_keep_alive(!s.newConnection);
            client->set_tcp_nodelay(true); // as curl and the browsers do
            client->set_read_timeout(30, 0);
            std::map<int, unsigned long long> mine;
            for (size_t i = 0; std::chrono::steady_clock::now() < stop; ++i) {
                const size_t c = i % installs.size();
                const std::string body = Batch(installs[c].c_str(), next[c], s.rows, now);
                auto answer = client->Post("/v1/events", headers, body, "application/x-ndjson");
                const int status = answer ? answer->status : 0;
                ++mine[status];
                posted += static_cast<unsigned long long>(s.rows);
                if (status == 200) {
                    accepted += static_cast<unsigned long long>(s.rows);
                    next[c] += static_cast<uint64_t>(s.rows);
                } else if (!answer) {
                    client = std::make_unique<httplib::Client>(s.url);
                    client->set_keep_alive(!s.newConnection);
                    client->set_tcp_nodelay(true);
                    client->set_read_timeout(30, 0);
                }
            }
            std::lock_guard lock(statusMutex);
            for (auto [status, count] : mine)
                statuses[status] += count;
        });
    }
    for (auto& t : workers)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string answers;
    for (auto [status, count] : statuses)
        answers += (answers.empty() ? "\"" : ",\"") + std::to_string(status) + "\":" + std::to_string(count);
    std::printf("{\"clients\":%d,\"connections\":%d,\"rows_posted\":%llu,\"rows_accepted\":%llu,"
                "\"seconds\":%.3f,\"answers\":{%s}}\n",
                s.clients, threads, posted.load(), accepted.load(), seconds, answers.c_str());
    return 0;
}
