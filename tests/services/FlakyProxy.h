/*
 * Stands between a client and an HTTP server on loopback and breaks the exchange on command. One
 * thread accepts a connection, reads one request, deals with it and closes, so requests are served
 * one after another and a held one keeps later ones in the listen queue. The test's thread steers
 * it through the atomic mode and reads the atomic counters while it runs.
 */
#pragma once

#include "services/ClickHouseServer.h"

#include <atomic>
#include <mutex>

/// An HTTP server in front of the real one that, as told, forwards each request, answers 500, or
/// reads the request and holds it unanswered until told otherwise.
class FlakyProxy {
public:
    enum class Mode { Forward, Fail, Hang };

    explicit FlakyProxy(std::string upstream) : m_upstream(std::move(upstream)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the kernel picks a free one; getsockname reads it back before the
        // constructor returns, and Url can be used at once.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FlakyProxy() {
        // An idle thread, or one holding a request, sees the flag within about 20 ms; a request
        // being read or forwarded must first finish or time out. The socket is closed after the
        // join because Serve polls it until then.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void SetMode(Mode mode) { m_mode = mode; }
    int Failed() const { return m_failed; }
    int Forwarded() const { return m_forwarded; }
    /// Requests read and held unanswered right now.
    int Hanging() const { return m_hanging; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Handle(fd);
            ::close(fd);
        }
    }
    bool ReadRequest(int fd, std::string& path, std::string& body, std::string& key) {
        std::string data;
        size_t headEnd = std::string::npos, length = 0;
        while (true) {
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                // Lowering changes no offsets, so a position found in this copy also holds in
                // data, from which the key is taken with its case kept.
                std::string lower = data.substr(0, headEnd);
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (size_t h = lower.find("content-length:"); h != std::string::npos)
                    length = std::strtoul(lower.c_str() + h + 15, nullptr, 10);
                if (size_t h = lower.find("x-arcpark-key:"); h != std::string::npos) {
                    const size_t from = data.find_first_not_of(' ', h + 14);
                    key = data.substr(from, data.find("\r\n", from) - from);
                }
            }
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return false;
            char buf[65536];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            data.append(buf, static_cast<size_t>(n));
        }
        size_t sp1 = data.find(' ');
        // For "POST /v1/events HTTP/1.1" the spaces are at 4 and 15, which leaves the 10
        // characters of "/v1/events".
        path = data.substr(sp1 + 1, data.find(' ', sp1 + 1) - sp1 - 1);
        body = data.substr(headEnd + 4, length);
        return true;
    }
    void Handle(int fd) {
        std::string path, body, key;
        if (!ReadRequest(fd, path, body, key)) return;
        if (m_mode == Mode::Hang) {
            ++m_hanging;
            char buf[256];
            while (!m_stop && m_mode == Mode::Hang) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) break; // client gave up
            }
            --m_hanging;
            // A held request gets no answer even when the mode changes to Forward: the client only
            // sees its connection close.
            return;
        }
        long status = 500;
        std::string answer = "failing on purpose";
        if (m_mode == Mode::Forward) {
            answer.clear();
            status = HttpPost(m_upstream + path, body, answer, 10000, {},
                              key.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{"X-Arcpark-Key: " + key,
                                                                     "Content-Type: application/x-ndjson"});
            // Counted whatever status came back, and before the reply is sent, so a client that
            // has its answer finds the count already raised.
            ++m_forwarded;
        } else {
            ++m_failed;
        }
        std::string reply = "HTTP/1.1 " + std::to_string(status ? status : 502) +
                            " Status\r\nContent-Length: " + std::to_string(answer.size()) +
                            "\r\nConnection: close\r\n\r\n" + answer;
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    std::string m_upstream;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<Mode> m_mode{Mode::Forward};
    std::atomic<int> m_failed{0}, m_forwarded{0}, m_hanging{0};
    std::thread m_thread;
};
