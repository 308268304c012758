/*
 * Runs HTTP GETs one after another on a worker thread and posts their answers to the main thread.
 * Get queues a job and starts the worker on first use; Run takes the jobs in order, lets Transfer
 * drive one curl handle through each, and hands the result to MainThread. The queue and the stop
 * flag are shared under one mutex, in a block that posted answers keep alive, so an answer whose
 * turn comes after the client is destroyed is dropped instead of calling its callback.
 */
#include "engine/platform/HttpClient.h"

#include "engine/core/MainThread.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr long kMaxRedirects = 5;

bool IsHttps(const std::string& url) {
    static const char kPrefix[] = "https://";
    if (url.size() < sizeof kPrefix - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kPrefix; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kPrefix[i]) return false;
    return true;
}

struct Body {
    std::string text;
    size_t maxBytes;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    size_t bytes = size * count;
    // Returning less than given makes curl stop the transfer.
    if (body->text.size() + bytes > body->maxBytes) return 0;
    body->text.append(data, bytes);
    return bytes;
}

/// libcurl on a thread of its own; the multi interface only so that destruction can wake a
/// transfer's wait at once.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient() {
        static std::once_flag curlReady;
        std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_multi = curl_multi_init();
    }

    ~CurlHttpClient() override {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->stop = true;
        }
        m_shared->wake.notify_all();
        // The condition variable reaches a worker waiting for a job, this call one waiting on the
        // network inside curl_multi_poll. The join must come before the cleanup, since the worker
        // uses m_multi until it ends.
        curl_multi_wakeup(m_multi);
        // A worker still running at exit would end the process from std::thread's destructor.
        if (m_worker.joinable()) m_worker.join();
        curl_multi_cleanup(m_multi);
    }

    void Get(HttpRequest request, Done done) override {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->queue.push_back({std::move(request), std::move(done)});
        }
        m_shared->wake.notify_one();
        // The joinable check takes no lock, so Get has to be called from one thread at a time.
        if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
    }

private:
    struct Job {
        HttpRequest request;
        Done done;
    };
    /// What outlives the client in answers already posted to the main thread.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> queue; ///< guarded by `mutex`
        bool stop = false;     ///< guarded by `mutex`
        std::atomic<bool> gone{false};
    };

    void Run() {
        CURL* easy = curl_easy_init();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_shared->mutex);
                m_shared->wake.wait(lock, [&] { return m_shared->stop || !m_shared->queue.empty(); });
                // Stop wins over queued jobs: whatever is still in the queue is discarded
                // unanswered.
                if (m_shared->stop) break;
                job = std::move(m_shared->queue.front());
                m_shared->queue.pop_front();
            }
            HttpResponse response;
            if (easy)
                response = Transfer(easy, job.request);
            else
                response.failure = "cannot start a transfer (curl_easy_init failed)";
            {
                std::lock_guard lock(m_shared->mutex);
                // A transfer cut short by stop comes back as a failure; leaving here keeps it from
                // being posted.
                if (m_shared->stop) break;
            }
            MainThread::Post(
                [shared = m_shared, done = std::move(job.done), r = std::move(response)]() mutable {
                    if (!shared->gone) done(std::move(r));
                });
        }
        // Set before the destructor's join returns, so an answer that runs after destruction sees
        // it.
        m_shared->gone = true;
        if (easy) curl_easy_cleanup(easy);
    }

    bool Stopping() {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->stop;
    }

    HttpResponse Transfer(CURL* easy, const HttpRequest& request) {
        HttpResponse r;
        Body body{{}, request.maxBytes};
        const long timeoutMs = static_cast<long>(request.timeout.count());
        // Clears the last job's options, including pointers to its body and headers, which no
        // longer exist; live connections are kept for reuse.
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // Only the web: no file://, no other scheme, not even through a redirect.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // An https request may be redirected only to https, so it cannot drop to plain http on the
        // way; an http one stays on http.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(request.url) ? "https" : "http");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "arcpark/" ARCPARK_VERSION);
        // Stops early when the server announces a size over the limit; WriteBody catches bodies
        // whose size is not announced.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
        curl_slist* headers = nullptr;
        for (const std::string& h : request.headers)
            headers = curl_slist_append(headers, h.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

        curl_multi_add_handle(m_multi, easy);
        int running = 0;
        CURLMcode mc = curl_multi_perform(m_multi, &running);
        while (mc == CURLM_OK && running > 0 && !Stopping()) {
            // Waits at most a second for network activity. A wakeup sent between the Stopping
            // check and this call is remembered by curl, so the wait still ends at once.
            mc = curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
            if (mc == CURLM_OK) mc = curl_multi_perform(m_multi, &running);
        }
        // Stays in place when no finished message arrives, as after a stop, so the transfer cannot
        // pass for a success.
        CURLcode result = CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_header* etag = nullptr;
        // Request -1 means the last one, so after redirects the tag comes from the final answer.
        // It is copied because the header belongs to the handle.
        if (curl_easy_header(easy, "ETag", 0, CURLH_HEADER, -1, &etag) == CURLHE_OK) r.etag = etag->value;
        curl_multi_remove_handle(m_multi, easy);
        curl_slist_free_all(headers);

        if (mc != CURLM_OK) {
            r.failure = curl_multi_strerror(mc);
        } else if (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED) {
            r.status = static_cast<int>(status);
            r.tooLarge = true;
        } else if (result != CURLE_OK) {
            r.failure = curl_easy_strerror(result);
        } else {
            r.status = static_cast<int>(status);
            r.body = std::move(body.text);
        }
        return r;
    }

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    CURLM* m_multi = nullptr;
    std::thread m_worker;
};

} // namespace

std::unique_ptr<HttpClient> HttpClient::Create() {
    return std::make_unique<CurlHttpClient>();
}
