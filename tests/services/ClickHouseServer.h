#pragma once

#include "TestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <curl/curl.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

/// A loopback port that is free now, with the two after it free too (the server's other ports).
inline int FreeLoopbackPort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is 0, so bind lets the kernel pick one and getsockname reads
        // back which.
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        const int port = ntohs(addr.sin_port);
        // The highest port allowed is 65533, as 65533 + 2 = 65535 is the last there is. A failed
        // bind leaves port 0, which is also turned down here and tried again.
        if (port < 1024 || port > 65533) continue;
        bool allFree = true;
        for (int p = port; p < port + 3 && allFree; ++p) {
            int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(p));
            allFree = ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(probe);
        }
        if (allFree) return port;
    }
    // No run of three free ports was found in 50 tries.
    return 0;
}

// Write callback for libcurl, which may call it several times for one answer, so it appends.
// Returning less than size * count would make libcurl abort the transfer.
inline size_t AppendToString(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

/// POSTs `body` to `url`; the status (0 when no answer) and the answer's body. `user` is
/// "name:password" for basic authentication; `headers` are "Name: value" lines.
inline long HttpPost(const std::string& url, const std::string& body, std::string& answer,
                     long timeoutMs = 10000, const std::string& user = {},
                     const std::vector<std::string>& extraHeaders = {}) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!user.empty()) curl_easy_setopt(easy, CURLOPT_USERPWD, user.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const std::string& h : extraHeaders)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    long status = 0;
    if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return status;
}

/// A ClickHouse server of the test's own, run by scripts/analytics-server on a free loopback port
/// with its data in a temporary folder; stopped (SIGTERM) when the object goes. Queries go as
/// the admin user, with the password the script made (its secrets folder).
class ClickHouseServer {
public:
    static bool Installed() { return RunShell("command -v clickhouse-server").exitCode == 0; }

    explicit ClickHouseServer(int port = 0) : m_port(port ? port : FreeLoopbackPort()) {}
    ~ClickHouseServer() { Stop(); }

    /// Starts the server and waits until it has its tables; false with the script's words.
    bool Start(std::string& error) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return error = "pipe", false;
        const std::string script = std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/../scripts/analytics-server";
        const std::string port = std::to_string(m_port);
        const std::string dir = m_dir.Path().string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // no server left behind by a test that dies
            ::dup2(out[1], 1);
            ::setenv("ARCPARK_CLICKHOUSE_PORT", port.c_str(), 1);
            ::execl(script.c_str(), script.c_str(), dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        ::close(out[0]);
        if (line.rfind("http://", 0) != 0) {
            Stop();
            return error = "scripts/analytics-server printed no address (" + line + ")", false;
        }
        m_url = line.substr(0, line.find('\n'));
        return true;
    }
    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    const std::string& Url() const { return m_url; }
    int Port() const { return m_port; }
    /// The file holding `user`'s password (admin, collector, report).
    std::string PasswordFile(const std::string& user) const {
        return (m_dir.Path() / "secrets" / user).string();
    }
    std::string Password(const std::string& user) const {
        std::ifstream in(PasswordFile(user));
        std::string text;
        std::getline(in, text);
        return text;
    }
    /// The answer of one query in TSV; empty with the error text in `error` when it failed.
    std::string Query(const std::string& sql, std::string* error = nullptr) const {
        std::string answer;
        long status = HttpPost(m_url + "/", sql, answer, 10000, "admin:" + Password("admin"));
        if (status != 200) {
            if (error) *error = "HTTP " + std::to_string(status) + ": " + answer;
            return {};
        }
        return answer;
    }
    long long Count(const std::string& sql) const {
        std::string text = Query(sql);
        return text.empty() ? -1 : std::atoll(text.c_str());
    }

private:
    // Must stay declared before m_url, whose initial value is built from it. The temporary folder
    // goes after the destructor's Stop, when the child has ended.
    int m_port;
    TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_url = "http://127.0.0.1:" + std::to_string(m_port);
};
