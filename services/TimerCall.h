#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

#include <functional>

/// Runs a callback once after some seconds of real time, for code with no scene object of its
/// own to wait on. The pending calls belong to the component and go with it.
class TimerCall : public Component {
public:
    static TimerCall* Instance() { return _instance.Get(); }

    /// Nothing happens for a missing callback, a negative wait or no component; a wait of 0 calls
    /// back at the next frame.
    static void RunLater(std::function<void()> method, float waitSeconds);

    void Awake() override;
    static void Reflect(TypeBuilder<TimerCall>& t);

private:
    Routine Wait(std::function<void()> method, float waitSeconds);
    static inline Ref<TimerCall> _instance;
};
