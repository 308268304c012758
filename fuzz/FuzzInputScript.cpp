// Pointer scripts for --input: any bytes replay or give one error naming the script and line.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "fuzz/FuzzHarness.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Log::SetQuiet(true), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    bool ok = Input::StartReplayText("fuzz.txt", text, error);
    FUZZ_REQUIRE(ok || error.rfind("fuzz.txt:", 0) == 0, "the error does not name the script and line");
    FUZZ_REQUIRE(ok || !Input::IsReplaying(), "a refused script is replayed");
    Input::Reset();
    return 0;
}
