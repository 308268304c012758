/*
 * Turns the desktop's arguments into a LaunchSettings. Options are bound to fields of the caller's
 * struct or to locals, the parser fills them in one go, and then a chain of checks refuses
 * combinations that make no sense before any run begins. The option pointers are kept because
 * count() tells a given option from a default value. Some checks rely on fields settled above
 * them, headless above all, so their order matters. A refusal prints one line and returns 2;
 * otherwise the result of SettleFolders, which gets the content folder and scene path, is
 * returned.
 */
#include "engine/app/CommandLine.h"
#include "engine/app/LaunchSettings.h"
#include "engine/app/RunOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

// The desktop's command line, every option and command; the browser's page passes only a few
// (engine/app/web/ParseCommandLine.cpp).

namespace fs = std::filesystem;

namespace {

// Returns the exit code as well as printing, so a check can refuse with a single return statement.
int Usage(const std::string& message) {
    std::fprintf(stderr, "arcpark: %s\n", message.c_str());
    return 2;
}

/// "T,R,B,L" in pixels, none negative.
bool ParseSafeArea(const std::string& text, RunOptions& o) {
    // The separators start at 0, so one that was not read cannot pass for a comma. "47,0,34,0"
    // gives top 47, right 0, bottom 34 and left 0. The numbers go straight into the options, so
    // after a false return some may already be changed; the caller then ends the run. The peek
    // refuses anything after the fourth number.
    char c1 = 0, c2 = 0, c3 = 0;
    std::istringstream in(text);
    if (!(in >> o.safeTop >> c1 >> o.safeRight >> c2 >> o.safeBottom >> c3 >> o.safeLeft) || c1 != ',' ||
        c2 != ',' || c3 != ',' || in.peek() != EOF)
        return false;
    // NaN compares false with both bounds, so it needs the isfinite test of its own. An inset of
    // exactly 4096 still passes.
    for (float v : {o.safeTop, o.safeRight, o.safeBottom, o.safeLeft})
        if (!std::isfinite(v) || v < 0 || v > 4096) return false;
    return true;
}

// Reads "540x960" as w 540, the letter x, h 960; a capital X does as well. Each side must lie
// within 64 to 16384, both included. As in ParseSafeArea, the outputs may be changed even when the
// text is refused.
bool ParseWindowSize(const std::string& text, int& w, int& h) {
    char x = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 || h > 16384)
        return false;
    // Trailing text is refused, so "540x960px" fails although both numbers were read.
    return in.peek() == EOF;
}

// Tells whether two names lead to one file, even if it does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Sees through links, but needs files that exist; a recording may not have been written yet.
    // The comparison below then resolves as much of each path as exists and compares the rest by
    // name, so "a.txt" and "./a.txt" still match. The error codes keep both steps from throwing.
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

} // namespace

// Returns kGoOn when the launch should continue, otherwise the process exit code. The fields of
// out are written during parsing, so they mean nothing after a refusal.
int ParseCommandLine(int argc, const char* const* argv, LaunchSettings& out) {
    CLI::App cli{"Arc Park: drag to bend the arc, let go, park the car."};
    RunOptions& options = out.run;
    std::string scenePath;
    std::string contentDir, windowSize;
    bool version = false, solve = false, checkContent = false, dumpPrefs = false;
    int jobs = 0;
    SimulationRequest& simulation = out.simulation;
    std::string simulationShare;

    cli.add_flag("--headless", options.headless, "Run with no window, renderer or audio device");
    auto* secondsOption =
        cli.add_option("--seconds", options.seconds, "Quit after this many seconds of play");
    auto* framesOption = cli.add_option("--frames", options.frames, "Quit after this many frames");
    cli.add_option("--scene", scenePath,
                   "Scene file to run (default scenes/game.json in the content folder)");
    cli.add_option("--content", contentDir, "Content folder (scenes, prefabs, levels, sounds, fonts)");
    CLI::Option* dataDirOption =
        cli.add_option("--data-dir", out.dataDir, "Where saves, caches and analytics are kept");
    // The callback runs when a value was given, so a seed equal to the default still counts as
    // chosen.
    cli.add_option("--seed", out.seed, "Seed of the random numbers")->each([&](const std::string&) {
        out.seedGiven = true;
    });
    // An empty value is a legal answer here, so the text alone cannot show whether the option was
    // used; count() is read after parsing for that. The analytics address works the same way.
    CLI::Option* remoteOption = cli.add_option(
        "--remote-settings", out.remoteSettings,
        "Remote settings: an http(s) address or a local file (default: the build's; \"\" for none)");
    CLI::Option* analyticsOption = cli.add_option(
        "--analytics-url", out.analyticsUrl,
        "Analytics store to deliver events to, an http(s) address (default: the build's; \"\" for none)");
    cli.add_option("--ads", out.adsSettings, "Settings of the simulated ad network (JSON)");
    CLI::Option* debugOption = cli.add_flag(
        "--debug", out.debug, "Debug build behaviour: log console, developer menu and developer log lines");
    // Giving both --debug and --no-debug is a parse error, reported below like any other.
    cli.add_flag("--no-debug", out.noDebug,
                 "Release build behaviour in a debug build: rewarded videos play, no log console or "
                 "developer menu")
        ->excludes(debugOption);
    cli.add_option("--window", windowSize, "Window size in pixels, WxH (default 540x960)");
    std::string safeArea;
    cli.add_option("--safe-area", safeArea,
                   "Window edges to keep the interface clear of, as a phone's notch and home bar: "
                   "T,R,B,L in pixels");
    cli.add_option("--screenshot", options.screenshotPath,
                   "Write the last rendered frame as PNG (with --frames or --seconds)");
    cli.add_option("--input", options.inputScript, "Replay a script of timed pointer events");
    cli.add_option("--record", options.recordScript, "Record the pointer events of this session");
    auto* frameTimesOption =
        cli.add_option("--frame-times", options.frameTimesPath,
                       "Write each frame's main-thread time to this file: frame number and microseconds");
    cli.add_flag("--dump-prefs", dumpPrefs, "Print every stored preference as JSON and quit");
    cli.add_flag("--version", version, "Print the version and quit");
    cli.add_flag("--check-content", checkContent,
                 "Load every scene, template and level, print each problem and quit");
    cli.add_flag("--solve", solve, "Find a drag that parks every stage, print it and quit (headless)");
    auto* levelOption =
        cli.add_option("--level", out.solveLevel, "With --solve: only this level number (from 1)");
    // One option serves two commands with different defaults and limits, so the number waits in a
    // local until the command is known.
    auto* jobsOption = cli.add_option("--jobs", jobs,
                                      "With --solve: tries at once (default: one per core); with "
                                      "--simulate-players: processes at once (default 1)");
    auto* scriptOption =
        cli.add_option("--script", out.solveScript,
                       "With --solve --level N: write the answers as a pointer script for --input");
    auto* simulateOption =
        cli.add_option("--simulate-players", simulation.players,
                       "Play this many virtual players headless through the game and its analytics");
    auto* daysOption = cli.add_option("--days", simulation.days,
                                      "With --simulate-players: the days they may play on (default 7)");
    auto* solutionOption =
        cli.add_option("--solution", simulation.solution,
                       "With --simulate-players: a file of what --solve printed (default: solve first)");
    auto* shareOption =
        cli.add_option("--simulate-share", simulationShare,
                       "With --simulate-players: play only share K of J (K/J), as --jobs does");
    // CLI11 reports a request for help as an exception too. The help types derive from ParseError,
    // so they must be caught before it, or --help would end as a refused command line. For them
    // cli.exit prints the text and gives the exit code.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // One line like every other refusal; CLI11's own codes start at 100, every wrong command
        // line is one code here.
        return Usage(std::string(e.what()) + " (arcpark --help lists the options)");
    }
    out.remoteSettingsGiven = remoteOption->count() > 0;
    // Leaves before the checks and before the folders are settled, so --version answers even next
    // to options that contradict each other. An unknown option is still refused, since parsing
    // came first.
    if (version) {
        out.command = LaunchSettings::Command::Version;
        return kGoOn;
    }
    // The commands that each make a run of their own do not go together.
    const std::pair<bool, const char*> commandFlags[] = {{dumpPrefs, "--dump-prefs"},
                                                         {checkContent, "--check-content"},
                                                         {solve, "--solve"},
                                                         {simulateOption->count() > 0, "--simulate-players"}};
    // Remembers the first command found, so a second one can be refused by naming both. The names
    // come in table order, not in the order typed: "--solve --check-content" reports
    // --check-content first.
    const char* firstCommand = nullptr;
    for (const auto& [given, name] : commandFlags) {
        if (!given) continue;
        if (firstCommand) return Usage(std::string(firstCommand) + " and " + name + " are separate runs");
        firstCommand = name;
    }
    // An empty folder would quietly mean the default one, the player's own saves.
    if (dataDirOption->count() && out.dataDir.empty())
        return Usage("--data-dir needs a folder; leave the option out for the default one");
    // Checked only when given, so the default is not judged. The isfinite test keeps out infinity
    // and NaN; 0 is allowed.
    if (secondsOption->count() && !(std::isfinite(options.seconds) && options.seconds >= 0))
        return Usage("--seconds expects a number of seconds, 0 or more");
    if (framesOption->count() && options.frames < 0)
        return Usage("--frames expects a number of frames, 0 or more");
    if (levelOption->count() && !solve) return Usage("--level works only with --solve");
    if (levelOption->count() && out.solveLevel < 1) return Usage("--level counts from 1");
    if (jobsOption->count() && !solve && !simulateOption->count())
        return Usage("--jobs works only with --solve or --simulate-players");
    // Only the lower bound for --solve is checked here; the range for simulated players is checked
    // with their other options.
    if (jobsOption->count() && solve && jobs < 1) return Usage("--jobs expects 1 or more");
    // Stays 0 when --jobs was left out, which a typed value cannot be, since anything below 1 was
    // refused above.
    if (solve) out.solveJobs = jobs;
    if (scriptOption->count() && !(solve && levelOption->count()))
        return Usage("--script works only with --solve --level N");
    if (scriptOption->count() && out.solveScript.empty()) return Usage("--script needs a file name");
    // The target is checked now, so that a mistyped folder is reported before the solving starts
    // and not when the answers are to be written.
    if (scriptOption->count()) {
        std::error_code ec;
        // A bare file name has an empty parent path; made absolute first, its parent is the
        // current folder.
        const fs::path folder = fs::absolute(out.solveScript, ec).parent_path();
        if (!fs::is_directory(folder, ec))
            return Usage("--script " + out.solveScript + ": the folder " + folder.string() +
                         " does not exist");
        if (fs::is_directory(out.solveScript, ec))
            return Usage("--script " + out.solveScript + " is a folder");
    }
    if (!simulateOption->count() && (daysOption->count() || solutionOption->count() || shareOption->count()))
        return Usage("--days, --solution and --simulate-share work only with --simulate-players");
    // From here the numbers of the simulation are checked, whether typed or default.
    if (simulateOption->count()) {
        // Copied only when given, so that the 0 of the local does not replace the request's own
        // default.
        if (jobsOption->count()) simulation.jobs = jobs;
        if (simulation.players < 1) return Usage("--simulate-players expects a number of players, 1 or more");
        if (simulation.days < 1 || simulation.days > 3650) return Usage("--days expects 1 to 3650 days");
        if (simulation.jobs < 1 || simulation.jobs > 256) return Usage("--jobs expects 1 to 256 processes");
        // Shares count from 0: with J = 4, K runs from 0 to 3, so "3/4" is the last share and
        // "4/4" is refused. The slash starts at 0 and so fails the test when it was not read.
        if (shareOption->count()) {
            char slash = 0;
            std::istringstream in(simulationShare);
            if (!(in >> simulation.shareIndex >> slash >> simulation.shareCount) || slash != '/' ||
                simulation.shareCount < 1 || simulation.shareIndex < 0 ||
                simulation.shareIndex >= simulation.shareCount)
                return Usage("--simulate-share expects K/J with 0 <= K < J; got '" + simulationShare + "'");
        }
        // Without --seed the simulation keeps the seed its request started with.
        if (out.seedGiven) simulation.seed = out.seed;
        // The request carries the whole command line, the program name in argv[0] included.
        for (int i = 0; i < argc; ++i)
            simulation.command.emplace_back(argv[i]);
        // Set before the screenshot check below, which thereby refuses --screenshot together with
        // simulated players.
        options.headless = true;
    }
    out.analyticsUrlGiven = analyticsOption->count() > 0;
    if (frameTimesOption->count() && (solve || simulateOption->count()))
        return Usage(
            "--frame-times works only with a run of the game, not with --solve or --simulate-players");
    // An empty name must stop here, because the next check takes an empty path to mean that the
    // option was not given.
    if (frameTimesOption->count() && options.frameTimesPath.empty())
        return Usage("--frame-times needs a file name");
    // The frame times may share a file with neither script: --input would lose what it is to
    // replay, --record what it writes.
    for (const std::string* script : {&options.inputScript, &options.recordScript}) {
        if (!options.frameTimesPath.empty() && !script->empty() && SameFile(*script, options.frameTimesPath))
            return Usage("--frame-times names the file of --input or --record: it would be written over");
    }
    // Solving draws nothing, and the screenshot check that follows must already see that.
    if (solve) options.headless = true;
    if (!options.screenshotPath.empty()) {
        if (options.headless)
            return Usage("--screenshot needs a rendered frame, so it cannot go with --headless or --solve; "
                         "without a display set SDL_VIDEODRIVER=offscreen");
        // The picture is of the last frame, so the run needs a limit that decides which one that
        // is.
        if (!framesOption->count() && !secondsOption->count())
            return Usage("--screenshot needs --frames N or --seconds S to know which frame to keep");
    }
    if (!options.inputScript.empty() && !options.recordScript.empty() &&
        SameFile(options.inputScript, options.recordScript))
        return Usage(
            "--record and --input name the same file: recording would erase the script before it is read");
    // Empty text means the option was not used and leaves the default size alone. The safe area
    // below is treated the same way.
    if (!windowSize.empty() && !ParseWindowSize(windowSize, options.windowWidth, options.windowHeight))
        return Usage("--window expects WxH, for example 540x960; got '" + windowSize + "'");
    if (!safeArea.empty() && !ParseSafeArea(safeArea, options))
        return Usage("--safe-area expects top,right,bottom,left in pixels, for example 47,0,34,0; got '" +
                     safeArea + "'");
    // At most one of these conditions holds, since two commands together were refused above, so
    // their order does not matter. With none, the command keeps the value it had.
    if (dumpPrefs) out.command = LaunchSettings::Command::DumpPrefs;
    if (checkContent) out.command = LaunchSettings::Command::CheckContent;
    if (solve) out.command = LaunchSettings::Command::Solve;
    if (simulateOption->count()) out.command = LaunchSettings::Command::Simulate;
    return SettleFolders(contentDir, scenePath, out);
}
