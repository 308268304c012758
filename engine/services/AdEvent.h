#pragma once

#include <functional>
#include <utility>
#include <vector>

/// One callback of an ad network with any number of listeners, called in the order they were
/// added. A listener may add or remove listeners while it runs; those changes count from the
/// next call on.
template <class... Args> class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Returns an id for Remove; ids are never reused, so a stale one removes nothing.
    int Add(Handler handler) {
        int id = NextId()++;
        m_handlers.emplace_back(id, std::move(handler));
        return id;
    }
    void Remove(int id) {
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() { m_handlers.clear(); }
    size_t Count() const { return m_handlers.size(); }

    void Invoke(const Args&... args) const {
        auto handlers = m_handlers;
        for (auto& [id, handler] : handlers)
            if (handler) handler(args...);
    }

private:
    static int& NextId() {
        static int next = 1;
        return next;
    }
    std::vector<std::pair<int, Handler>> m_handlers;
};
