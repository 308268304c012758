#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

using RoutineId = uint64_t;

enum class RoutineWait { None, Seconds, RealSeconds, NextFrame };

/// Where a running routine tree is parked: shared by the routine and the routines it awaits.
struct RoutineState {
    std::coroutine_handle<> leaf;
    RoutineWait wait = RoutineWait::None;
    double wakeAt = 0; ///< seconds on the clock of `wait`
    uint64_t suspendedFrame = 0;
    bool done = false;
};

/// A timed sequence as a C++20 coroutine. Start it with Component::StartCoroutine; inside,
/// `co_await WaitForSeconds(s)`, `co_await WaitForSecondsRealtime(s)`, `co_await NextFrame()`,
/// or `co_await` another Routine to run it to its end.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                promise_type& p = h.promise();
                if (p.continuation) return p.continuation;
                if (p.state) p.state->done = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool IsValid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a routine runs it as a child of the awaiting one.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        m_handle.promise().state = parent.promise().state;
        m_handle.promise().continuation = parent;
        return m_handle;
    }
    void await_resume() const noexcept {}

private:
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait kind;
    double amount;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
} // namespace detail

/// Waits this many seconds of game (scaled) time; at least until the next frame.
inline detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {RoutineWait::Seconds, seconds};
}
/// Waits this many seconds of real time; at least until the next frame.
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {RoutineWait::RealSeconds, seconds};
}
inline detail::WaitAwaiter NextFrame() {
    return {RoutineWait::NextFrame, 0};
}
