#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

/// The engine's own analytics service: custom events with typed values, kept in
/// `analytics/engine.jsonl`.
class EngineAnalytics {
public:
    static void CustomEvent(std::string_view eventName);
    /// `params`: an object of names to numbers, booleans and texts.
    static void CustomEvent(std::string_view eventName, const nlohmann::ordered_json& params);
};
