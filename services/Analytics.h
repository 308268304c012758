#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "services/AnalyticsParams.h"

#include <optional>
#include <string_view>

/// The main analytics facade: every event goes to the analytics SDK (values as text) and to the
/// engine's analytics service (typed values). Events with parameters get "day" added. The
/// component in the game scene starts the SDKs before its first frame tick.
class Analytics : public Component {
public:
    /// Starts the analytics SDK once per process; sets up the attribution SDK on every call.
    static void Initialize();
    static bool IsInitialized() { return _isInitialized; }
    static bool IsEnabled() { return true; }

    static void SendEvent(std::string_view eventName);
    static void SendEvent(std::string_view eventName, AnalyticsParams parameters);
    /// Up to six name and value pairs: SendEvent("LEVEL_START", "level", 3).
    template <class... More>
    static void SendEvent(std::string_view eventName, std::string_view param, AnalyticsValue value,
                          More&&... more) {
        static_assert(sizeof...(More) <= 10, "at most six parameters");
        SendEvent(eventName, AnalyticsParams::Of(param, std::move(value), std::forward<More>(more)...));
    }

    void Start() override;
    static void Reflect(TypeBuilder<Analytics>& t);

    /// Name of the scene object that receives the attribution SDK's callbacks.
    static constexpr const char* kAttributionCallbackObject = "Analytics";

private:
    static inline bool _isInitialized = false;
};
