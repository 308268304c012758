/*
 * Sends queued event lines over HTTP in batches from a thread of its own. Send peeks at a batch,
 * Post makes one request of it, and the batch is committed only after an answer that settles it,
 * so a failed one stays queued and is tried again after a delay. Notify wakes the thread early
 * once enough lines have gathered. Stop gives it a limited time to flush, then cuts off the
 * running request through m_abort, which curl polls in CheckAbort.
 */
#include "engine/platform/EventSender.h"

#include <algorithm>
#include <curl/curl.h>

namespace {

/// Keeps the first few KB of the answer: the collector's counts, or why it refused.
size_t KeepBody(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    const size_t n = size * count;
    if (body->size() < 4096) body->append(data, std::min(n, 4096 - body->size()));
    // Claims all bytes even when some were dropped, since a smaller number would make curl fail
    // the transfer.
    return n;
}

int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

EventSender::EventSender(EventQueue& queue, Options options)
    : m_queue(queue), m_options(std::move(options)), m_insertUrl(EventsUrl(m_options.url)),
      m_batchLines(std::max<size_t>(1, m_options.batchLines)),
      m_jitter(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1) {
    // Started last, when the members that Run uses are set up.
    m_thread = std::thread([this] { Run(); });
}

EventSender::~EventSender() {
    Stop(std::chrono::milliseconds(0));
}

void EventSender::Notify() {
    // Only the call that reaches the threshold wakes the thread: with batchLines at 100, calls 1
    // to 99 leave the lines to the regular interval.
    if (m_unnotified.fetch_add(1, std::memory_order_relaxed) + 1 == m_options.batchLines) m_wake.notify_one();
}

// Returns once the thread has ended; a second call, such as the destructor's after an explicit
// Stop, does nothing. A flush time of zero aborts at once.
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
    LogRefusedTotal();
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
            // After a failure the number of new lines no longer ends the wait, so a busy game
            // cannot shorten the retry delay. Stopping still does.
            m_wake.wait_until(lock, next, [&] {
                return m_stopping || (m_failuresInARow == 0 && m_unnotified.load() >= m_options.batchLines);
            });
            if (m_abort || (m_stopping && Clock::now() >= m_deadline)) return;
        }
        // Reset before the queue is read, so that lines notified from here on count towards the
        // next wake.
        m_unnotified = 0;
        m_queue.DropOverflow();
        m_queue.PrepareSegment();
        EventQueue::Batch batch = m_queue.Peek(m_batchLines);
        if (batch.lines.empty()) {
            if (!(batch.end == EventQueue::Position{})) m_queue.Commit(batch.end); // broken lines passed
            if (m_stopping) return;
            next = Clock::now() + m_options.interval;
            continue;
        }
        const Answer answer = Post(batch);
        if (answer.kind == Answer::Kind::TooLarge) {
            // Smaller batches at once; a single row still too large is refused for good.
            m_batchLines = std::max<size_t>(1, batch.lines.size() / 2);
            next = Clock::now();
        } else if (answer.kind != Answer::Kind::Failed) {
            m_queue.Commit(batch.end);
            m_sentLines += batch.lines.size() - answer.refused;
            NoteRefused(answer.refused, answer.reason);
            m_failuresInARow = 0;
            next = batch.more ? Clock::now() : Clock::now() + m_options.interval;
        } else {
            ++m_failures;
            ++m_failuresInARow;
            // While stopping, one failure ends the flush; the batch was not committed.
            if (m_stopping) return;
            next = Clock::now() + RetryDelay();
        }
    }
}

EventSender::Answer EventSender::Post(const EventQueue::Batch& batch) {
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
    if (!easy) return {};
    long timeoutMs = static_cast<long>(m_options.requestTimeout.count());
    curl_easy_setopt(easy, CURLOPT_URL, m_insertUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so `body` has to live until the transfer is over.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 3000L));
    std::string answer;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    // curl calls the progress function only with this switched off, and without it m_abort could
    // not cut off a request.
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
    // A failed transfer is passed on as status 0, even if a status line had already arrived.
    return Understand(result == CURLE_OK ? status : 0, answer, batch.lines.size());
}
