#include "engine/platform/EventSender.h"

#include <algorithm>
#include <cstring>
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <utility>

// The thread's state in the header has no use here.
#pragma clang diagnostic ignored "-Wunused-private-field"

// The page has no threads: each step runs from a browser timer, posts with the browser's fetch and
// the answer schedules the next one, so the frame only ever counts a line. The key's header makes
// the browser ask the collector first (a preflight); the collector answers it for the page's
// origin.

namespace {

/// The one sender of the page; timers and answers that come after it is gone find none.
EventSender* g_sender = nullptr;
uintptr_t g_tickets = 0;

} // namespace

EventSender::EventSender(EventQueue& queue, Options options)
    : m_queue(queue), m_options(std::move(options)), m_insertUrl(EventsUrl(m_options.url)),
      m_batchLines(std::max<size_t>(1, m_options.batchLines)),
      m_jitter(static_cast<uint64_t>(emscripten_get_now() * 1000.0) | 1) {
    g_sender = this;
    Schedule(std::chrono::milliseconds(0)); // what an earlier visit left goes out at once
}

EventSender::~EventSender() {
    Stop(std::chrono::milliseconds(0));
}

void EventSender::Notify() {
    // A full batch goes at the next turn of the page, not inside the caller's frame.
    if (m_unnotified.fetch_add(1, std::memory_order_relaxed) + 1 == m_options.batchLines && !m_fetch &&
        !m_stopping && m_failuresInARow == 0)
        Schedule(std::chrono::milliseconds(0));
}

void EventSender::Stop(std::chrono::milliseconds) {
    // The page cannot wait for an answer: what is not confirmed goes at the next visit.
    if (!m_stopping) LogRefusedTotal();
    m_stopping = true;
    if (g_sender == this) g_sender = nullptr;
    if (emscripten_fetch_t* fetch = std::exchange(m_fetch, nullptr)) {
        fetch->userData = nullptr; // its answer, given while it is closed, is nobody's
        emscripten_fetch_close(fetch);
    }
}

void EventSender::Schedule(std::chrono::milliseconds after) {
    m_ticket = ++g_tickets;
    emscripten_async_call(&EventSender::Wake, reinterpret_cast<void*>(m_ticket),
                          static_cast<int>(after.count()));
}

void EventSender::Wake(void* ticket) {
    EventSender* self = g_sender;
    if (!self || reinterpret_cast<uintptr_t>(ticket) != self->m_ticket || self->m_fetch) return;
    self->Step();
}

void EventSender::Step() {
    m_unnotified = 0;
    m_queue.DropOverflow();
    m_posted = m_queue.Peek(m_batchLines);
    if (m_posted.lines.empty()) {
        if (!(m_posted.end == EventQueue::Position{})) m_queue.Commit(m_posted.end); // broken lines passed
        Schedule(m_options.interval);
        return;
    }
    size_t size = 0;
    for (const std::string& line : m_posted.lines)
        size += line.size() + 1;
    m_body.clear();
    m_body.reserve(size);
    for (const std::string& line : m_posted.lines)
        m_body.append(line).push_back('\n');
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    const char* headers[] = {"Content-Type", "application/x-ndjson", "X-Arcpark-Key", m_options.key.c_str(),
                             nullptr};
    attr.requestHeaders = headers;
    attr.requestData = m_body.data();
    attr.requestDataSize = m_body.size();
    attr.timeoutMSecs = static_cast<unsigned long>(m_options.requestTimeout.count());
    attr.onsuccess = &EventSender::Answered;
    attr.onerror = &EventSender::Answered;
    attr.userData = this;
    m_fetch = emscripten_fetch(&attr, m_insertUrl.c_str());
}

void EventSender::Answered(emscripten_fetch_t* fetch) {
    auto* self = static_cast<EventSender*>(fetch->userData);
    if (!self) return; // closed by Stop, which frees it
    // A failed fetch (no answer, a refused preflight) has status 0.
    const Answer answer =
        Understand(fetch->status, std::string_view(fetch->data, static_cast<size_t>(fetch->numBytes)),
                   self->m_posted.lines.size());
    self->m_fetch = nullptr;
    emscripten_fetch_close(fetch);
    if (self->m_stopping) return;
    if (answer.kind == Answer::Kind::TooLarge) {
        self->m_batchLines = std::max<size_t>(1, self->m_posted.lines.size() / 2);
        self->Schedule(std::chrono::milliseconds(0));
    } else if (answer.kind != Answer::Kind::Failed) {
        // Only a 200 (or a refusal for good) takes the lines out of the queue: a lost answer
        // means they go again, and the table keeps one row per event id.
        self->m_queue.Commit(self->m_posted.end);
        self->m_sentLines += self->m_posted.lines.size() - answer.refused;
        self->NoteRefused(answer.refused, answer.reason);
        self->m_failuresInARow = 0;
        self->Schedule(self->m_posted.more ? std::chrono::milliseconds(0) : self->m_options.interval);
    } else {
        ++self->m_failures;
        ++self->m_failuresInARow;
        self->Schedule(self->RetryDelay());
    }
    self->m_posted = {};
}
