// Scene files and object templates: any bytes either load or give one error naming the file, and
// nothing half-built stays in the scene.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneLoader.h"
#include "fuzz/FuzzHarness.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {
void Check(std::string_view name, std::string_view text) {
    Scene scene(false);
    std::string error;
    bool ok = SceneLoader::LoadSceneText(name, text, scene, error);
    if (ok) return;
    FUZZ_REQUIRE(error.rfind(std::string(name), 0) == 0, "the error does not start with the file name");
    FUZZ_REQUIRE(error.find('\n') == std::string::npos, "the error is not one line");
    FUZZ_REQUIRE(scene.ObjectCount() == 0, "a failed load left objects in the scene");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Log::SetQuiet(true), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Check("scenes/fuzz.json", text);
    // The same bytes as one object tree, the shape of a template file.
    std::string asObject = R"({"objects": [)";
    asObject.append(text);
    asObject += "]}";
    Check("prefabs/fuzz.json", asObject);
    return 0;
}
