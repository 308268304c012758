/*
 * Parks a waiting coroutine by recording its handle, wait kind, frame and wake time in the shared
 * RoutineState.
 */
#include "engine/core/Routine.h"

#include "engine/core/Time.h"

void detail::WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* s = h.promise().state;
    // Awaited routines share their parent's state, so this is the innermost one, the handle to
    // resume.
    s->leaf = h;
    s->wait = kind;
    s->suspendedFrame = Time::FrameCount();
    switch (kind) {
    case RoutineWait::Seconds:
        s->wakeAt = Time::TimeSinceStartPrecise() + amount;
        break;
    case RoutineWait::RealSeconds:
        s->wakeAt = Time::RealtimeSinceStartup() + amount;
        break;
    default:
        // NextFrame has no deadline; suspendedFrame marks when it parked.
        s->wakeAt = 0;
        break;
    }
}
