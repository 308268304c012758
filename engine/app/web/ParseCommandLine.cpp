/*
 * Reads the page's arguments in one pass: --debug stands alone, and every other known option takes
 * the next argument as its value. An unknown option, a missing value, a bad seed or a missing data
 * folder is refused with 2; otherwise SettleFolders decides the result.
 */
#include "engine/app/CommandLine.h"
#include "engine/app/LaunchSettings.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

// The browser's arguments are the few the page makes of its address (web/arcpark.js); the
// desktop's full command line and its parser library stay out of the module.

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "arcpark: %s\n", message.c_str());
    return 2;
}

} // namespace

int ParseCommandLine(int argc, const char* const* argv, LaunchSettings& out) {
    std::string contentDir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--debug") {
            out.debug = true;
            continue;
        }
        // Picks the string that the option's value goes to; null marks an option not known here.
        // The seed is a number, so it goes through a local string and is converted below.
        std::string* value = option == "--content"           ? &contentDir
                             : option == "--data-dir"        ? &out.dataDir
                             : option == "--remote-settings" ? &out.remoteSettings
                             : option == "--analytics-url"   ? &out.analyticsUrl
                             : option == "--input"           ? &out.run.inputScript
                             : option == "--ads"             ? &out.adsSettings
                                                             : nullptr;
        std::string seed;
        if (option == "--seed") value = &seed;
        if (!value) return Usage("the page gave an unknown option " + std::string(option));
        // The next argument is taken whatever it looks like: "--seed --debug" reads "--debug" as
        // the seed and refuses it.
        if (i + 1 >= argc) return Usage(std::string(option) + " needs a value");
        *value = argv[++i];
        if (option == "--remote-settings") out.remoteSettingsGiven = true;
        if (option == "--analytics-url") out.analyticsUrlGiven = true;
        if (option == "--seed") {
            // from_chars stops at the first character that does not fit, so end must reach the end
            // of the text: "12a" is refused instead of becoming 12.
            const auto [end, fault] = std::from_chars(seed.data(), seed.data() + seed.size(), out.seed);
            if (fault != std::errc() || end != seed.data() + seed.size() || seed.empty())
                return Usage("seed expects a whole number from 0 to 4294967295; got '" + seed + "'");
            out.seedGiven = true;
        }
    }
    if (out.dataDir.empty()) return Usage("the page gave no data folder");
    return SettleFolders(contentDir, "", out);
}
