/*
 * Runs HTTP GET requests one after another through the browser's fetch. Get queues a job and
 * starts it if nothing is under way; the job stays at the front of the queue until Finished
 * removes it, posts the response to the main thread's queue and starts the next. A small shared
 * flag outlives the client, so a response still waiting there is dropped once the client is
 * destroyed.
 */
#include "engine/platform/HttpClient.h"

#include "engine/core/MainThread.h"

#include <deque>
#include <emscripten/fetch.h>
#include <memory>
#include <string>

namespace {

/// The browser's fetch through emscripten's wrapper: asynchronous in the page, answered on the
/// main thread, so no worker is needed. One request at a time, as on the desktop.
class FetchHttpClient final : public HttpClient {
public:
    ~FetchHttpClient() override {
        // Set for callbacks already posted: they hold their own reference to the flag and can read
        // it after this object is gone.
        m_alive->gone = true;
        if (m_current) emscripten_fetch_close(m_current);
    }

    void Get(HttpRequest request, Done done) override {
        m_queue.push_back({std::move(request), std::move(done)});
        if (!m_current) Next();
    }

private:
    struct Job {
        HttpRequest request;
        Done done;
    };
    // Shared between the client and its posted callbacks, which cannot look into a client that may
    // no longer exist.
    struct Alive {
        bool gone = false;
    };

    void Next() {
        if (m_queue.empty()) return;
        // The reference stays valid if Get adds jobs meanwhile, since push_back on a deque does
        // not move its elements.
        Job& job = m_queue.front();
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(job.request.timeout.count());
        // Success and error share one handler, which tells them apart by the status.
        attr.onsuccess = &FetchHttpClient::Finished;
        attr.onerror = &FetchHttpClient::Finished;
        attr.userData = this;
        // "Name: value" lines as the name, value pairs emscripten wants, null-terminated.
        m_headerText.clear();
        for (const std::string& line : job.request.headers) {
            const size_t colon = line.find(':');
            // A line without a colon is left out of the request.
            if (colon == std::string::npos) continue;
            m_headerText.push_back(line.substr(0, colon));
            m_headerText.push_back(line.substr(line.find_first_not_of(' ', colon + 1)));
        }
        m_headers.clear();
        // Pointers are taken only after the last string is in place, because a growing vector
        // moves its strings and would leave earlier pointers dangling.
        for (const std::string& h : m_headerText)
            m_headers.push_back(h.c_str());
        m_headers.push_back(nullptr);
        attr.requestHeaders = m_headers.data();
        m_current = emscripten_fetch(&attr, job.request.url.c_str());
    }

    static void Finished(emscripten_fetch_t* fetch) {
        auto* self = static_cast<FetchHttpClient*>(fetch->userData);
        Job job = std::move(self->m_queue.front());
        self->m_queue.pop_front();
        HttpResponse r;
        r.status = fetch->status;
        // Status 0 means no HTTP answer came. An error such as 404 does have one, so it takes the
        // branches below and keeps its body.
        if (r.status == 0) {
            // A body of exactly maxBytes still passes; one byte more sets tooLarge and leaves the
            // body empty.
            r.failure = "the browser could not fetch it";
        } else if (fetch->numBytes > job.request.maxBytes) {
            r.tooLarge = true;
        } else {
            r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
            const size_t etagLength = emscripten_fetch_get_response_headers_length(fetch);
            // One byte extra for the terminating null that the call below writes.
            std::string headers(etagLength + 1, '\0');
            emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
            r.etag = HeaderValue(headers, "etag");
        }
        // Frees the response data, so body and headers have to be copied before this point.
        emscripten_fetch_close(fetch);
        self->m_current = nullptr;
        // Delivered at the next drain, as the desktop's are; never after the client is gone.
        MainThread::Post([alive = self->m_alive, done = std::move(job.done), r = std::move(r)]() mutable {
            if (!alive->gone) done(std::move(r));
        });
        self->Next();
    }

    /// The value of a header in the raw "Name: value\r\n" block, matched without case.
    static std::string HeaderValue(const std::string& block, const std::string& lowerName) {
        // Walks the block line by line and returns the first match, or an empty string if there is
        // none. For "ETag: \"abc\"\r" the colon is at 4, the length of "etag", the letters match
        // in lower case, and trimming leaves "\"abc\"" with its quotes.
        size_t at = 0;
        while (at < block.size()) {
            size_t end = block.find('\n', at);
            if (end == std::string::npos) end = block.size();
            std::string line = block.substr(at, end - at);
            at = end + 1;
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon != lowerName.size()) continue;
            bool same = true;
            for (size_t i = 0; i < colon && same; ++i)
                same = std::tolower(static_cast<unsigned char>(line[i])) == lowerName[i];
            if (!same) continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' '))
                value.erase(value.begin());
            while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\0'))
                value.pop_back();
            return value;
        }
        return {};
    }

    std::deque<Job> m_queue;
    emscripten_fetch_t* m_current = nullptr;
    std::vector<std::string> m_headerText;
    std::vector<const char*> m_headers;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};

} // namespace

std::unique_ptr<HttpClient> HttpClient::Create() {
    return std::make_unique<FetchHttpClient>();
}
