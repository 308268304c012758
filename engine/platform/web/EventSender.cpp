#include "engine/platform/EventSender.h"

#include "engine/core/Log.h"

#include <string>

// The thread's state in the header has no use here.
#pragma clang diagnostic ignored "-Wunused-private-field"

// The page has no threads and no curl: delivery would go through the browser's fetch. Until it
// does, the lines wait in the queue on the page's storage, as with a server that never answers.

EventSender::EventSender(EventQueue& queue, Options options)
    : m_queue(queue), m_options(std::move(options)), m_jitter(0) {
    Log::Write("Analytics: no delivery to " + std::to_string(m_options.url.size()) +
               "-character address in the browser yet; events stay in the files");
}

EventSender::~EventSender() = default;

void EventSender::Notify() {}

void EventSender::Stop(std::chrono::milliseconds) {}

EventSender::Counters EventSender::Read() const {
    Counters c;
    c.sentLines = m_sentLines.load();
    c.failures = m_failures.load();
    return c;
}
