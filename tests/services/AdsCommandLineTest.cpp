#include "TestSupport.h"
#include "engine/services/Preferences.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The arguments reach the shell as written, so a path containing spaces would have to be quoted by
// the caller.
ShellRun Arcpark(const std::string& args) {
    return RunShell(std::string(ARCPARK_EXE) + " " + args);
}

// Reads one JSON object per line and counts those matching both name and advert type. An event
// without ad_type is treated as having an empty one, and a file that cannot be opened gives 0. A
// line that is not valid JSON, or lacks event or params, throws and fails the test.
int CountEvents(const std::filesystem::path& data, const std::string& name, const std::string& adType) {
    std::ifstream in(data / "analytics" / "engine.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j.at("event") == name && j.at("params").value("ad_type", "") == adType) ++n;
    }
    return n;
}

TEST(AdsCommandLine, AMalformedSettingsFileIsRefusedNamingFileAndKey) {
    TempDir dir;
    dir.Write("ads.json", R"({"fill_rate": 2})");
    const std::string file = (dir.Path() / "ads.json").string();
    ShellRun r = Arcpark("--headless --frames 1 --remote-settings '' --data-dir " +
                         (dir.Path() / "data").string() + " --ads " + file);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find(file + ":/fill_rate: expected a rate from 0 to 1"), std::string::npos)
        << r.output;

    ShellRun missing = Arcpark("--headless --frames 1 --ads " + (dir.Path() / "none.json").string());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("none.json: cannot be read"), std::string::npos) << missing.output;
}

TEST(AdsCommandLine, TheShippedSceneShowsTheBannerAsTheSettingsFileSays) {
    // 3 s of play: the delayed start at 1 s, the SDK's own start and one load.
    const std::pair<double, int> cases[] = {{1.0, 1}, {0.0, 0}};
    for (auto [fillRate, impressions] : cases) {
        SCOPED_TRACE(fillRate);
        TempDir dir;
        dir.Write("ads.json", nlohmann::json{{"init_delay", 0.5},
                                             {"load_latency", 0.5},
                                             {"fill_rate", fillRate},
                                             {"timeout_rate", 0},
                                             {"banner_refresh", 0}}
                                  .dump());
        ShellRun r = Arcpark("--headless --frames 180 --remote-settings '' --data-dir " +
                             (dir.Path() / "data").string() + " --ads " + (dir.Path() / "ads.json").string());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(CountEvents(dir.Path() / "data", "AdImpression", "banner"), impressions) << r.output;
    }
}

TEST(AdsCommandLine, TheBannerCoversDeveloperLineShowsOnlyWithDebug) {
    // --solve builds the scene for every stage; its output stays the solver's own.
    const std::pair<const char*, bool> cases[] = {{"--headless --frames 10", false},
                                                  {"--solve --level 1", false},
                                                  {"--headless --frames 10 --debug", true}};
    for (auto [args, shown] : cases) {
        SCOPED_TRACE(args);
        TempDir dir;
        ShellRun r =
            Arcpark(std::string(args) + " --remote-settings '' --data-dir " + (dir.Path() / "data").string());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Comparing the search result with the flag checks both directions: the text must be
        // present with --debug and absent in the other two runs.
        EXPECT_EQ(r.output.find("DELEGAT NEEDED") != std::string::npos, shown) << r.output;
    }
}

// Counts events that carry no advert type. An event of the same name with a non-empty ad_type is
// left out.
int CountNamed(const std::filesystem::path& data, const std::string& name) {
    return CountEvents(data, name, "");
}

// Level 2: park the first stage, crash in the second, and press the game-over window's continue.
// The first tap is on PLAY, where it is both before and after the banner lifts the menu.
constexpr const char* kCrashAndContinue = R"(1.0 down 305 685
1.1 up 305 685
1.5 down 270 480
1.7 move 236 480
1.9 up 236 480
6.0 down 270 480
6.2 move 470 480
6.4 up 470 480
9.2 down 270 650
9.3 up 270 650
)";

TEST(AdsCommandLine, AContinueAfterACrashPaysOnlyOnceTheVideoHasPlayed) {
    struct Case {
        const char* name;
        const char* mode;
        // Run length at 60 frames a second. 14 * 60 = 840 frames stop at 14 s, before the video
        // ends at 9.2 + 6 = 15.2 s; 19 * 60 = 1140 frames go beyond the close at about 16.2 s.
        int frames;
        int rewarded; ///< continues paid
        int impressions;
    };
    // The video starts at 9.2 s and lasts 6 s; the viewer closes it a second after.
    const Case cases[] = {
        {"release, mid-video", "--no-debug", 14 * 60, 0, 0},
        {"release, after the video", "--no-debug", 19 * 60, 1, 1},
        {"debug: paid at once, no video", "--debug", 14 * 60, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path data = dir.Path() / "data";
        std::filesystem::create_directories(data);
        // The test process writes the starting level itself, then closes the store before the game
        // opens the same directory, so the scripted taps meet the level they were recorded for.
        ASSERT_TRUE(Preferences::Open(data));
        Preferences::SetInt("curr_level", 2);
        Preferences::Close();
        dir.Write("input.txt", kCrashAndContinue);
        dir.Write("ads.json", nlohmann::json{{"init_delay", 0.5},
                                             {"load_latency", 0.3},
                                             {"fill_rate", 1},
                                             {"timeout_rate", 0},
                                             {"rewarded_seconds", 6},
                                             {"viewer_close_delay", 1},
                                             {"banner_refresh", 0}}
                                  .dump());
        ShellRun r =
            Arcpark(std::string("--headless --remote-settings '' ") + c.mode + " --frames " +
                    std::to_string(c.frames) + " --data-dir " + data.string() + " --input " +
                    (dir.Path() / "input.txt").string() + " --ads " + (dir.Path() / "ads.json").string());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // These two must hold before the payment is judged: if the car never crashed or the button
        // was missed, zero continues paid would look correct for the wrong reason.
        ASSERT_EQ(CountNamed(data, "STAGE_FAIL"), 1);
        ASSERT_EQ(CountNamed(data, "CLICK_CONTINUE"), 1);
        EXPECT_EQ(CountNamed(data, "REWARDED_OK_CLICK_CONTINUE"), c.rewarded);
        EXPECT_EQ(CountEvents(data, "AdImpression", "rewarded"), c.impressions);

        // The impression counter is on disk for the next launch.
        ShellRun prefs = Arcpark("--dump-prefs --data-dir " + data.string());
        ASSERT_EQ(prefs.exitCode, 0) << prefs.output;
        auto stored = nlohmann::json::parse(prefs.output);
        // With no impression the key may be missing, which counts as 0. If the entry exists but
        // has no value, -1 is used, which matches none of the expected counts.
        EXPECT_EQ(stored.contains("ad_impr_rewarded") ? stored["ad_impr_rewarded"].value("value", -1) : 0,
                  c.impressions);
    }
}

} // namespace
