// Settings of the simulated ad network (`--ads`): any bytes give settings or one error naming the file.
#include "engine/services/AdNetworkSettings.h"
#include "fuzz/FuzzHarness.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view carries the length, since the input has no terminating zero and may contain zeros.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto settings = ParseAdNetworkSettings(text, "ads.json", error);
    if (!settings) {
        // rfind with position 0 can only match at the start, so this is a prefix test.
        FUZZ_REQUIRE(error.rfind("ads.json", 0) == 0, "the error does not name the file");
        return 0;
    }
    // Both checks are needed: infinity passes v >= 0, and a finite value can still be negative.
    for (double v : {settings->initDelay, settings->loadLatency, settings->loadTimeout, settings->fillRate,
                     settings->timeoutRate, settings->displayFailureRate, settings->interstitialSeconds,
                     settings->rewardedSeconds, settings->closeButtonDelay, settings->viewerCloseDelay,
                     settings->bannerRefresh})
        FUZZ_REQUIRE(std::isfinite(v) && v >= 0, "accepted settings hold a negative or endless value");
    return 0;
}
