#pragma once

#include <functional>
#include <utility>
#include <vector>

/// An event a lower object raises and higher ones subscribe to, so that the lower one needs to
/// know nothing of them. Handlers run in the order they were added, at once, inside `Raise`. A
/// handler may add or remove handlers while it runs; those changes count from the next raise on.
template <class... Args> class Signal {
public:
    using Handler = std::function<void(Args...)>;

    /// Returns an id for Remove; ids are never reused, so a stale one removes nothing.
    int Add(Handler handler) {
        const int id = m_nextId++;
        m_handlers.emplace_back(id, std::move(handler));
        return id;
    }
    void Remove(int id) {
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    }
    size_t Count() const { return m_handlers.size(); }

    void Raise(const Args&... args) const {
        auto handlers = m_handlers;
        for (auto& [id, handler] : handlers)
            if (handler) handler(args...);
    }

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_nextId = 1;
};
