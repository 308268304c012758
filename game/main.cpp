#include "engine/app/CommandLine.h"
#include "game/CommandHooks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

bool Asks(int argc, char** argv, std::string_view option) {
    return std::any_of(argv + 1, argv + argc, [&](const char* arg) { return arg == option; });
}

/// `--solve` and `--simulate-players` belong to the bots' program beside this one, which is
/// started in this process's place with the same command line. A solve gets every symbol bound
/// at start: only then may its tries fork without the libraries they never call. Returns only
/// when that program cannot be started.
int HandOverToBots(char** argv, bool solve) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path bots =
        (ec ? std::filesystem::path(argv[0]) : self).parent_path() / "arcpark-bots";
    if (solve) setenv("LD_BIND_NOW", "1", 1);
    execv(bots.c_str(), argv);
    std::fprintf(stderr, "arcpark: cannot start %s: %s\n", bots.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool solve = Asks(argc, argv, "--solve");
    if (solve || Asks(argc, argv, "--simulate-players")) return HandOverToBots(argv, solve);
    return RunArcPark(argc, argv, CommandHooks::Game());
}
