#pragma once

#include "services/ClickHouseServer.h"

#include <nlohmann/json.hpp>
#include <sys/prctl.h>

/// An arcpark-collector of the test's own on a free loopback port, writing to `store` with the
/// store's collector password, its spool in a folder of its own (kept across Kill and Start, as a
/// collector's disk is). Stopped with SIGTERM when the object goes.
class CollectorProcess {
public:
    /// The shipped build's key, which the game under test sends.
    static std::string BuildKey() {
        std::ifstream in(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/config/build.json");
        return nlohmann::json::parse(in, nullptr, false).value("AnalyticsCollectorKey", "");
    }

    CollectorProcess(const ClickHouseServer& store, std::vector<std::string> extra = {})
        : m_storeUrl(store.Url()), m_passwordFile(store.PasswordFile("collector")),
          m_extra(std::move(extra)) {}
    CollectorProcess(std::string storeUrl, std::string passwordFile, std::vector<std::string> extra = {})
        : m_storeUrl(std::move(storeUrl)), m_passwordFile(std::move(passwordFile)),
          m_extra(std::move(extra)) {}
    ~CollectorProcess() { Stop(); }

    /// Starts it and waits for its "listening on" line; false with what it said.
    bool Start(std::string& error) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return error = "pipe", false;
        std::vector<std::string> args = {ARCPARK_COLLECTOR_EXE, "--port", std::to_string(m_port), "--spool",
                                         (m_dir.Path() / "spool").string(), "--key", BuildKey(),
                                         "--clickhouse", m_storeUrl, "--clickhouse-password-file",
                                         m_passwordFile, "--interval-ms", "200",
                                         // The simulated calendar is in the past; the tests' rows too.
                                         "--max-event-age", "999999999"};
        if (std::find(m_extra.begin(), m_extra.end(), "--allow-origin") == m_extra.end())
            args.insert(args.end(), {"--allow-origin", "*"});
        args.insert(args.end(), m_extra.begin(), m_extra.end());
        const std::string log = (m_dir.Path() / "collector.log").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], 1);
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(err, 2);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        ::close(out[0]);
        const std::string marker = "listening on ";
        const size_t at = text.find(marker);
        if (at == std::string::npos) {
            Kill();
            return error = "arcpark-collector said: " + text + Log(), false;
        }
        m_url = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
        return true;
    }
    /// SIGTERM and wait: the clean stop.
    void Stop() { Signal(SIGTERM); }
    /// SIGKILL and wait: a crash.
    void Kill() { Signal(SIGKILL); }
    bool Running() const { return m_pid > 0; }
    const std::string& Url() const { return m_url; }
    std::filesystem::path Spool() const { return m_dir.Path() / "spool"; }
    /// What it wrote to stderr.
    std::string Log() const {
        std::ifstream in(m_dir.Path() / "collector.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    /// POSTs rows with the test key (or `key`); the status, the answer in `answer`.
    long Post(const std::string& rows, std::string& answer, const std::string& key = BuildKey()) const {
        answer.clear();
        return HttpPost(m_url + "/v1/events", rows, answer, 10000, {},
                        {"X-Arcpark-Key: " + key, "Content-Type: application/x-ndjson"});
    }
    /// One counter of GET /metrics (its whole name with labels), -1 when absent.
    long long Metric(const std::string& name) const {
        CURL* easy = curl_easy_init();
        std::string text;
        const std::string url = m_url + "/metrics";
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendToString);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &text);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
        return -1;
    }

private:
    void Signal(int signal) {
        if (m_pid <= 0) return;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    std::string m_storeUrl, m_passwordFile;
    std::vector<std::string> m_extra;
    TempDir m_dir;
    int m_port = FreeLoopbackPort(); ///< kept across restarts, as a collector's address is
    pid_t m_pid = -1;
    std::string m_url = "http://127.0.0.1:" + std::to_string(m_port);
};
