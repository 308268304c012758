/*
 * Answers HTTP requests from a table of paths, so a test can check what a client asks for and how
 * it takes the reply. The constructor starts a thread that reads one request per connection,
 * records it, looks up its route, replies and closes. The test sets routes and reads the record
 * from its own thread, so both sit behind one mutex, while the stop flag and the connection count
 * are atomic.
 */
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

/// A small HTTP/1.1 server on 127.0.0.1 that serves one connection at a time from its own thread.
class TestHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string etag;     ///< sent with the answer; a matching If-None-Match gets 304
        std::string location; ///< Location header, for redirects
        bool stall = false;   ///< read the request, then never answer
    };
    struct Request {
        std::string path;
        std::string ifNoneMatch;
    };

    TestHttpServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one; getsockname below reads back which, for Url.
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return;
        }
        m_port = ntohs(addr.sin_port);
        // Started last, with the port known and the socket listening, so a client can connect as
        // soon as the constructor returns.
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestHttpServer() {
        // The thread must end before its socket is closed. It sees the flag within about 20 ms
        // while idle or stalling, but a client that sends no full request can hold it for 2 s a
        // read.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
    }
    bool Ok() const { return m_listen >= 0; }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }
    void SetRoute(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    /// Connections accepted, whether or not an HTTP request came over them.
    int Connections() const { return m_connections; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The short wait is there to look at m_stop again; accept alone would block the
            // destructor's join.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++m_connections;
            Handle(fd);
            ::close(fd);
        }
    }

    void Handle(int fd) {
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        Request r;
        size_t sp1 = request.find(' ');
        size_t sp2 = request.find(' ', sp1 + 1);
        // Needs the two spaces of a request line: "GET /a HTTP/1.1" gives the path /a.
        if (sp1 == std::string::npos || sp2 == std::string::npos) return;
        r.path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        // Header names have no fixed case, so the search runs on a lower-case copy; the value is
        // cut from the original at the same offsets, as ETags are case-sensitive.
        std::string lower = request;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (size_t h = lower.find("\r\nif-none-match:"); h != std::string::npos) {
            size_t start = request.find_first_not_of(' ', h + 16);
            r.ifNoneMatch = request.substr(start, request.find("\r\n", start) - start);
        }
        Route route;
        {
            // The lock covers only the record and a copy of the route, so a stalled reply does not
            // block SetRoute or Requests. Unknown paths are recorded too.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(r);
            auto it = m_routes.find(r.path);
            route = it != m_routes.end() ? it->second : Route{404, "no such route", "", "", false};
        }
        if (route.stall) {
            // Hold the connection until the client gives up or the server stops.
            char buf[256];
            while (!m_stop) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
            }
            return;
        }
        std::string head;
        std::string body = route.body;
        // A match wins over the route's status and sends no body.
        if (!route.etag.empty() && r.ifNoneMatch == route.etag) {
            head = "HTTP/1.1 304 Not Modified\r\nETag: " + route.etag + "\r\n";
            body.clear();
        } else {
            head = "HTTP/1.1 " + std::to_string(route.status) +
                   " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
            if (!route.etag.empty()) head += "ETag: " + route.etag + "\r\n";
            if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
        }
        std::string reply = head + "Connection: close\r\n\r\n" + body;
        for (size_t sent = 0; sent < reply.size();) {
            // send may take only part of the reply; MSG_NOSIGNAL turns a client that has gone into
            // an error return instead of a SIGPIPE.
            ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::vector<Request> m_requests;
};
