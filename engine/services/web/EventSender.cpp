#include "engine/services/EventSender.h"

#include <algorithm>
#include <cstring>
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <utility>

// The page has no threads: each step runs from a browser timer, posts with the browser's fetch and
// the answer schedules the next one, so the frame only ever counts a line. The key's header makes
// the browser ask the collector first (a preflight); the collector answers it for the page's
// origin.

namespace {

/// The one sender of the page; timers and answers that come after it is gone find none.
EventSender* g_sender = nullptr;
uintptr_t g_tickets = 0;

} // namespace

struct EventSender::Transport {
    explicit Transport(EventSender& sender) : owner(sender) {}

    static void Wake(void* id);
    static void Answered(emscripten_fetch_t* answered);
    /// The next step in `after`; an earlier step still waiting is called off.
    void Schedule(std::chrono::milliseconds after);
    /// Posts the next batch, or waits for lines.
    void Step();

    EventSender& owner;
    emscripten_fetch_t* fetch = nullptr; ///< the insert under way
    EventQueue::Batch posted;            ///< its lines
    std::string body;
    uintptr_t ticket = 0; ///< of the one step that may run
};

EventSender::EventSender(EventQueue& queue, Options options)
    : m_queue(queue), m_options(std::move(options)), m_insertUrl(EventsUrl(m_options.url)),
      m_batchLines(std::max<size_t>(1, m_options.batchLines)),
      m_jitter(static_cast<uint64_t>(emscripten_get_now() * 1000.0) | 1) {
    m_transport = std::make_unique<Transport>(*this);
    g_sender = this;
    m_transport->Schedule(std::chrono::milliseconds(0)); // what an earlier visit left goes out at once
}

EventSender::~EventSender() {
    Stop(std::chrono::milliseconds(0));
}

void EventSender::Notify() {
    // A full batch goes at the next turn of the page, not inside the caller's frame.
    if (m_unnotified.fetch_add(1, std::memory_order_relaxed) + 1 == m_options.batchLines &&
        !m_transport->fetch && !m_stopping && m_failuresInARow == 0)
        m_transport->Schedule(std::chrono::milliseconds(0));
}

void EventSender::Stop(std::chrono::milliseconds) {
    // The page cannot wait for an answer: what is not confirmed goes at the next visit.
    if (!m_stopping) LogRefusedTotal();
    m_stopping = true;
    if (g_sender == this) g_sender = nullptr;
    if (emscripten_fetch_t* fetch = std::exchange(m_transport->fetch, nullptr)) {
        fetch->userData = nullptr; // its answer, given while it is closed, is nobody's
        emscripten_fetch_close(fetch);
    }
}

void EventSender::Transport::Schedule(std::chrono::milliseconds after) {
    ticket = ++g_tickets;
    emscripten_async_call(&Transport::Wake, reinterpret_cast<void*>(ticket), static_cast<int>(after.count()));
}

void EventSender::Transport::Wake(void* id) {
    EventSender* sender = g_sender;
    if (!sender) return;
    Transport& self = *sender->m_transport;
    if (reinterpret_cast<uintptr_t>(id) != self.ticket || self.fetch) return;
    self.Step();
}

void EventSender::Transport::Step() {
    EventSender& s = owner;
    s.m_unnotified = 0;
    s.m_queue.DropOverflow();
    posted = s.m_queue.Peek(s.m_batchLines);
    if (posted.lines.empty()) {
        if (!(posted.end == EventQueue::Position{})) s.m_queue.Commit(posted.end); // broken lines passed
        Schedule(s.m_options.interval);
        return;
    }
    size_t size = 0;
    for (const std::string& line : posted.lines)
        size += line.size() + 1;
    body.clear();
    body.reserve(size);
    for (const std::string& line : posted.lines)
        body.append(line).push_back('\n');
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    const char* headers[] = {"Content-Type", "application/x-ndjson", "X-Arcpark-Key", s.m_options.key.c_str(),
                             nullptr};
    attr.requestHeaders = headers;
    attr.requestData = body.data();
    attr.requestDataSize = body.size();
    attr.timeoutMSecs = static_cast<unsigned long>(s.m_options.requestTimeout.count());
    attr.onsuccess = &Transport::Answered;
    attr.onerror = &Transport::Answered;
    attr.userData = this;
    fetch = emscripten_fetch(&attr, s.m_insertUrl.c_str());
}

void EventSender::Transport::Answered(emscripten_fetch_t* answered) {
    auto* t = static_cast<Transport*>(answered->userData);
    if (!t) return; // closed by Stop, which frees it
    EventSender* self = &t->owner;
    // A failed fetch (no answer, a refused preflight) has status 0.
    const Answer answer = Understand(
        answered->status, std::string_view(answered->data, static_cast<size_t>(answered->numBytes)),
        t->posted.lines.size());
    t->fetch = nullptr;
    emscripten_fetch_close(answered);
    if (self->m_stopping) return;
    if (answer.kind == Answer::Kind::TooLarge) {
        self->m_batchLines = std::max<size_t>(1, t->posted.lines.size() / 2);
        t->Schedule(std::chrono::milliseconds(0));
    } else if (answer.kind != Answer::Kind::Failed) {
        // Only a 200 (or a refusal for good) takes the lines out of the queue: a lost answer
        // means they go again, and the table keeps one row per event id.
        self->m_queue.Commit(t->posted.end);
        self->m_sentLines += t->posted.lines.size() - answer.refused;
        self->NoteRefused(answer.refused, answer.reason);
        self->m_failuresInARow = 0;
        t->Schedule(t->posted.more ? std::chrono::milliseconds(0) : self->m_options.interval);
    } else {
        ++self->m_failures;
        ++self->m_failuresInARow;
        t->Schedule(self->RetryDelay());
    }
    t->posted = {};
}
