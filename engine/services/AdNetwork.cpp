/*
 * Holds the process's one ad network and formats its configuration and rewards as text.
 */
#include "engine/services/AdNetwork.h"

#include "engine/services/SimulatedAdNetwork.h"

namespace {
// A function-local static is built on first use, so initialisation order between source files does
// not matter.
std::unique_ptr<AdNetwork>& Slot() {
    static std::unique_ptr<AdNetwork> network;
    return network;
}
} // namespace

std::string AdSdkConfiguration::ToString() const {
    return "{network: " + networkName + ", country: " + countryCode +
           ", consent: " + (consentGiven ? "true" : "false") + "}";
}

std::string AdReward::ToString() const {
    return "{label: " + label + ", amount: " + std::to_string(amount) + "}";
}

AdNetwork& AdNetwork::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<SimulatedAdNetwork>();
    return *slot;
}

// Destroys the former network with its listeners, so references from Current must not be kept
// across this call. After null, Current makes a simulated network.
void AdNetwork::SetCurrent(std::unique_ptr<AdNetwork> network) {
    Slot() = std::move(network);
}
