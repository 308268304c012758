// Remote settings documents: any answer is accepted or refused with a reason, never a crash.
#include "engine/services/RemoteSettings.h"
#include "fuzz/FuzzHarness.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    bool ok = RemoteSettings::ValidateDocument(text, error);
    FUZZ_REQUIRE(ok || !error.empty(), "a refused document has no reason");
    return 0;
}
