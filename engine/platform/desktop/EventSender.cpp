#include "engine/platform/EventSender.h"

#include <algorithm>
#include <curl/curl.h>

namespace {

size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

EventSender::EventSender(EventQueue& queue, Options options)
    : m_queue(queue), m_options(std::move(options)), m_insertUrl(EventsUrl(m_options.url)),
      m_jitter(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1) {
    m_thread = std::thread([this] { Run(); });
}

EventSender::~EventSender() {
    Stop(std::chrono::milliseconds(0));
}

void EventSender::Notify() {
    if (m_unnotified.fetch_add(1, std::memory_order_relaxed) + 1 == m_options.batchLines) m_wake.notify_one();
}

void EventSender::Stop(std::chrono::milliseconds flushFor) {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_deadline = std::chrono::steady_clock::now() + flushFor;
        if (flushFor.count() <= 0) m_abort = true;
    }
    m_wake.notify_all();
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait_until(lock, m_deadline, [this] { return m_done; });
        m_abort = true; // an insert still under way is cut off
    }
    m_thread.join();
}

void EventSender::Run() {
    Send();
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_finished.notify_all();
}

void EventSender::Send() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now(); // what an earlier run left goes out at once
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, next, [&] {
                return m_stopping || (m_failuresInARow == 0 && m_unnotified.load() >= m_options.batchLines);
            });
            if (m_abort || (m_stopping && Clock::now() >= m_deadline)) return;
        }
        m_unnotified = 0;
        m_queue.DropOverflow();
        m_queue.PrepareSegment();
        EventQueue::Batch batch = m_queue.Peek(m_options.batchLines);
        if (batch.lines.empty()) {
            if (!(batch.end == EventQueue::Position{})) m_queue.Commit(batch.end); // broken lines passed
            if (m_stopping) return;
            next = Clock::now() + m_options.interval;
            continue;
        }
        if (Post(batch)) {
            m_queue.Commit(batch.end);
            m_sentLines += batch.lines.size();
            m_failuresInARow = 0;
            next = batch.more ? Clock::now() : Clock::now() + m_options.interval;
        } else {
            ++m_failures;
            ++m_failuresInARow;
            if (m_stopping) return;
            next = Clock::now() + RetryDelay();
        }
    }
}

bool EventSender::Post(const EventQueue::Batch& batch) {
    std::string body;
    size_t size = 0;
    for (const std::string& line : batch.lines)
        size += line.size() + 1;
    body.reserve(size);
    for (const std::string& line : batch.lines) {
        body += line;
        body += '\n';
    }
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    long timeoutMs = static_cast<long>(m_options.requestTimeout.count());
    curl_easy_setopt(easy, CURLOPT_URL, m_insertUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 3000L));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &m_abort);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "arcpark/" ARCPARK_VERSION);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip
    const std::string key = "X-Arcpark-Key: " + m_options.key;
    headers = curl_slist_append(headers, key.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    CURLcode result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return result == CURLE_OK && status == 200;
}
