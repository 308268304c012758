#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "services/AnalyticsParams.h"

#include <string_view>

/// The facade of the second analytics SDK, for a smaller set of events. Events with parameters get
/// "day" added.
class EventReporter : public Component {
public:
    static void SendEvent(std::string_view eventName);
    static void SendEvent(std::string_view eventName, AnalyticsParams parameters);
    /// Up to four name and value pairs.
    template <class... More>
    static void SendEvent(std::string_view eventName, std::string_view param, AnalyticsValue value,
                          More&&... more) {
        static_assert(sizeof...(More) <= 6, "at most four parameters");
        SendEvent(eventName, AnalyticsParams::Of(param, std::move(value), std::forward<More>(more)...));
    }

    static void Reflect(TypeBuilder<EventReporter>& t);
};
