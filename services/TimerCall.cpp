/*
 * Runs each accepted request as its own coroutine on the component that woke last, timed by the
 * real clock.
 */
#include "services/TimerCall.h"

REGISTER_TYPE(TimerCall);

void TimerCall::Reflect(TypeBuilder<TimerCall>&) {}

void TimerCall::Awake() {
    // Later requests go to the newest component.
    _instance = this;
}

void TimerCall::RunLater(std::function<void()> method, float waitSeconds) {
    if (!method || waitSeconds < 0) return;
    TimerCall* self = _instance.Get();
    if (!self) return;
    self->StartCoroutine(self->Wait(std::move(method), waitSeconds));
}

Routine TimerCall::Wait(std::function<void()> method, float waitSeconds) {
    co_await WaitForSecondsRealtime(waitSeconds);
    method();
}
