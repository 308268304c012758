/*
 * Posts queued event lines over HTTP from a background thread. The thread peeks at a batch, posts
 * it, and commits it to the queue only once the answer settles it, so lines from a failed post
 * stay queued for a later try. Notify wakes the thread early when a full batch has gathered. Stop
 * gives it until a deadline to empty the queue, then cuts off the transfer and joins.
 */
#include "engine/services/EventSender.h"

#include <algorithm>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <thread>

namespace {

/// Keeps the first few KB of the answer: the collector's counts, or why it refused.
size_t KeepBody(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    const size_t n = size * count;
    // With 4000 bytes kept and 500 arriving, 96 are added. The full count is returned all the
    // same, since libcurl takes a smaller one as a write error and fails the transfer.
    if (body->size() < 4096) body->append(data, std::min(n, 4096 - body->size()));
    return n;
}

// A non-zero return makes libcurl end the transfer with an error.
int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

/// A thread of its own posts with libcurl; Stop waits for it up to the flush's deadline.
struct EventSender::Transport {
    explicit Transport(EventSender& sender) : owner(sender) {}

    void Run();
    void Send();
    Answer Post(const EventQueue::Batch& batch);

    EventSender& owner;
    // Guards done and deadline, and is held while m_stopping is set.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    bool done = false;                              ///< the thread has left its loop
    std::chrono::steady_clock::time_point deadline; ///< with m_stopping: give up sending at this
    std::atomic<bool> abort{false};                 ///< cut off the insert under way
    std::thread thread;
};

EventSender::EventSender(EventQueue& queue, Options options)
    : m_queue(queue), m_options(std::move(options)), m_insertUrl(EventsUrl(m_options.url)),
      m_batchLines(std::max<size_t>(1, m_options.batchLines)),
      m_jitter(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1) {
    m_transport = std::make_unique<Transport>(*this);
    // Started last, since the thread reaches its work through m_transport.
    m_transport->thread = std::thread([this] { m_transport->Run(); });
}

EventSender::~EventSender() {
    Stop(std::chrono::milliseconds(0));
}

void EventSender::Notify() {
    // Equality, not "at least", gives one wake per batch: with 50 lines to a batch the 50th wakes
    // the thread and the 51st does not. Fewer lines wait for the interval.
    if (m_unnotified.fetch_add(1, std::memory_order_relaxed) + 1 == m_options.batchLines)
        m_transport->wake.notify_one();
}

void EventSender::Stop(std::chrono::milliseconds flushFor) {
    Transport& t = *m_transport;
    // After the first Stop the thread is joined, so later calls, such as the destructor's, return
    // here.
    if (!t.thread.joinable()) return;
    {
        std::lock_guard lock(t.mutex);
        m_stopping = true;
        t.deadline = std::chrono::steady_clock::now() + flushFor;
        if (flushFor.count() <= 0) t.abort = true;
    }
    t.wake.notify_all();
    {
        std::unique_lock lock(t.mutex);
        // The wait releases the mutex, which Run needs in order to set done.
        t.finished.wait_until(lock, t.deadline, [&t] { return t.done; });
        t.abort = true; // an insert still under way is cut off
    }
    t.thread.join();
    LogRefusedTotal();
}

void EventSender::Transport::Run() {
    Send();
    std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
}

void EventSender::Transport::Send() {
    using Clock = std::chrono::steady_clock;
    EventSender& s = owner;
    auto next = Clock::now(); // what an earlier run left goes out at once
    while (true) {
        {
            std::unique_lock lock(mutex);
            // After a failure a full batch no longer ends the wait; otherwise steady new lines
            // would cut the retry delay short.
            wake.wait_until(lock, next, [&] {
                return s.m_stopping ||
                       (s.m_failuresInARow == 0 && s.m_unnotified.load() >= s.m_options.batchLines);
            });
            if (abort || (s.m_stopping && Clock::now() >= deadline)) return;
        }
        // Reset before the peek, so lines added during the post count towards the next wake.
        s.m_unnotified = 0;
        s.m_queue.DropOverflow();
        s.m_queue.PrepareSegment();
        EventQueue::Batch batch = s.m_queue.Peek(s.m_batchLines);
        if (batch.lines.empty()) {
            if (!(batch.end == EventQueue::Position{})) s.m_queue.Commit(batch.end); // broken lines passed
            if (s.m_stopping) return;
            next = Clock::now() + s.m_options.interval;
            continue;
        }
        // Posted without holding the mutex, so Stop can take it and set the abort flag meanwhile.
        const Answer answer = Post(batch);
        // Nothing is committed here: 100 lines are tried again as 50, then 25. The smaller size
        // stays for later batches.
        if (answer.kind == Answer::Kind::TooLarge) {
            // Smaller batches at once; a single row still too large is refused for good.
            s.m_batchLines = std::max<size_t>(1, batch.lines.size() / 2);
            next = Clock::now();
        } else if (answer.kind != Answer::Kind::Failed) {
            s.m_queue.Commit(batch.end);
            // Of 100 lines with 3 refused, 97 count as sent; all 100 have left the queue.
            s.m_sentLines += batch.lines.size() - answer.refused;
            s.NoteRefused(answer.refused, answer.reason);
            s.m_failuresInARow = 0;
            next = batch.more ? Clock::now() : Clock::now() + s.m_options.interval;
        } else {
            ++s.m_failures;
            ++s.m_failuresInARow;
            // While stopping, one failure ends the flush, as there is no time for a retry delay.
            if (s.m_stopping) return;
            next = Clock::now() + s.RetryDelay();
        }
    }
}

EventSender::Answer EventSender::Transport::Post(const EventQueue::Batch& batch) {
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
    long timeoutMs = static_cast<long>(owner.m_options.requestTimeout.count());
    curl_easy_setopt(easy, CURLOPT_URL, owner.m_insertUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so body must stay unchanged until the transfer is over.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    // A request limit of 10 seconds allows 3 for connecting; a limit of 2 seconds allows 2.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 3000L));
    std::string answer;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    // Progress reports are off by default, and CheckAbort would not be called without this.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &abort);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "arcpark/" ARCPARK_VERSION);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip
    const std::string key = "X-Arcpark-Key: " + owner.m_options.key;
    headers = curl_slist_append(headers, key.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    CURLcode result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Freed only after the transfer, because libcurl uses the list without copying it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    // A transfer that broke off counts as status 0, even if a status line had already arrived.
    return Understand(result == CURLE_OK ? status : 0, answer, batch.lines.size());
}
