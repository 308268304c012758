#include "services/EventLog.h"

#include <chrono>

void EventLog::Append(std::string_view eventName, const nlohmann::ordered_json& params) {
    double seconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::ordered_json line = {{"t", seconds}, {"event", eventName}, {"params", params}};
    m_file.Write(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
