#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// One GET of a web document.
struct HttpRequest {
    std::string url;                          ///< http:// or https://; a redirect may not leave the scheme
    std::vector<std::string> headers;         ///< "Name: value" lines
    size_t maxBytes = 1 << 20;                ///< a longer body fails the request as too large
    std::chrono::milliseconds timeout{10000}; ///< for the whole transfer, connecting included
};

struct HttpResponse {
    int status = 0; ///< the HTTP status; 0 when no complete answer came
    std::string body;
    std::string etag;      ///< the ETag header, when the server sent one
    bool tooLarge = false; ///< the body passed maxBytes and was dropped
    std::string failure;   ///< why no answer came (status 0), in a few words
};

/// Fetches web documents without blocking the game; the answer arrives on the main thread (at
/// its next drain of posted work). One implementation per platform: libcurl on a worker thread
/// on the desktop, the browser's fetch in the page. Destroying a client abandons its transfers:
/// their answers are never delivered.
class HttpClient {
public:
    using Done = std::function<void(HttpResponse response)>;

    virtual ~HttpClient() = default;
    /// Requests are answered one at a time, in the order given, each exactly once.
    virtual void Get(HttpRequest request, Done done) = 0;

    /// A new client of this platform.
    static std::unique_ptr<HttpClient> Create();
};
