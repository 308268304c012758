/*
 * Follows a remote settings answer from the program's start to the progress store, the event log
 * and the coins in the saved preferences. Some tests run the built program through the shell and
 * read what it left in its data folder; others call its entry point or build the scene in this
 * process, so that Stats can be asked directly. The source is a local file or a small web server,
 * given on the command line or in a changed build configuration. The last test plays a recorded
 * pointer script against many documents at once and compares the payouts.
 */
#include "game/GameSceneFixture.h"
#include "ui/UiSceneFixture.h"

#include "TestHttpServer.h"
#include "engine/app/CommandLine.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/services/AdNetwork.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "persistence/CoreConfig.h"
#include "services/LineFile.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"

#include <algorithm>

#include <chrono>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {

/// Events of one sink file of a data folder, typed ("engine").
std::vector<nlohmann::json> EventsNamed(const fs::path& data, const std::string& name) {
    // Reads the file line by line, one JSON object to a line, and keeps the parameters of the
    // events with the given name in file order. The file grows over launches that share a data
    // folder, so callers compare running totals. A line that is not valid JSON throws and fails
    // the test.
    std::vector<nlohmann::json> out;
    LineFile::FlushAll(); // games run in this process too
    std::ifstream in(data / "analytics" / "engine.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j.at("event") == name) out.push_back(j.at("params"));
    }
    return out;
}

int RunArcpark(const std::string& args, std::string& output) {
    ShellRun run = RunShell(std::string(ARCPARK_EXE) + " " + args);
    // Output is appended, not replaced, so a test with several launches can show all of it on
    // failure; a caller that wants one launch alone clears the string first.
    output += run.output;
    return run.exitCode;
}

/// The shipped content with a build configuration of the test's own.
void ContentWithBuildValues(const TempDir& dir, const std::string& remoteSettingsUrl) {
    // Builds a content folder that links to everything shipped except the configuration, which
    // gets a real file of its own. Writing through a link would change the shipped file. The
    // caller must have made the "content" folder already, since a link cannot be created in a
    // missing parent.
    const fs::path shipped = ARCPARK_SOURCE_CONTENT_DIR;
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "config")
            fs::create_directory_symlink(entry.path(), dir.Path() / "content" / entry.path().filename());
    // The shipped values are read first and one is replaced, so the rest of the build
    // configuration stays as it is.
    nlohmann::json build;
    std::ifstream(shipped / "config" / "build.json") >> build;
    build["RemoteSettingsUrl"] = remoteSettingsUrl;
    dir.Write("content/config/build.json", build.dump());
}

TEST(RemoteSettingsStartUp, AnAnswerInTheFirstFrameStillReachesTheProgressStore) {
    TempDir dir;
    dir.Write("remote.json", R"({"coins_per_rewarded": 45})");
    std::string out;
    ASSERT_EQ(RunArcpark("--headless --frames 60 --data-dir " + (dir.Path() / "data").string() +
                             " --remote-settings " + (dir.Path() / "remote.json").string(),
                         out),
              0)
        << out;
    // The event is the evidence that the store heard the answer: a launch that delivered it before
    // anyone listened and then dropped it would leave no event here.
    auto events = EventsNamed(dir.Path() / "data", "REMOTE_SETTINGS_UPDATED");
    ASSERT_EQ(events.size(), 1u) << out;
    EXPECT_EQ(events[0].value("response", 0), 200);
    EXPECT_EQ(events[0].value("from_server", false), true);
}

TEST(RemoteSettingsStartUp, TheBuildsAddressIsFetchedAndAReturningLaunchAnswers304) {
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    // The quoted "v1" is the document's entity tag, which the second launch has to send back.
    server.SetRoute("/settings.json", {200, R"({"coins_per_rewarded": 45})", "\"v1\"", "", false});
    TempDir dir;
    fs::create_directories(dir.Path() / "content");
    ContentWithBuildValues(dir, server.Url("/settings.json"));
    // Long enough for a local server's answer on a loaded machine: a web answer is not waited for.
    const std::string args = "--headless --frames 600 --content " + (dir.Path() / "content").string() +
                             " --data-dir " + (dir.Path() / "data").string();
    std::string out;
    // Both launches share one data folder, which is how the second can know the tag the first
    // received.
    ASSERT_EQ(RunArcpark(args, out), 0) << out;
    ASSERT_EQ(RunArcpark(args, out), 0) << out;

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << out;
    // With nothing cached, the first request carries no tag; the second carries the stored one and
    // is answered with 304.
    EXPECT_EQ(requests[0].ifNoneMatch, "");
    EXPECT_EQ(requests[1].ifNoneMatch, "\"v1\"");
    auto events = EventsNamed(dir.Path() / "data", "REMOTE_SETTINGS_UPDATED");
    ASSERT_EQ(events.size(), 2u) << out;
    EXPECT_EQ(events[0].value("response", 0), 200);
    EXPECT_EQ(events[1].value("response", 0), 304);
    // A 304 has no body but still counts as an answer from the server, so from_server stays true.
    EXPECT_EQ(events[1].value("from_server", false), true);

    // The command line's address wins; an empty one means none at all.
    out.clear();
    // The shell turns the two quotes into an empty argument, so the option is present with no
    // value. The request count stays at 2, which shows that the build's address was not used
    // instead.
    ASSERT_EQ(RunArcpark(args + " --remote-settings ''", out), 0) << out;
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(RemoteSettingsStartUp, NobodyAtTheBuildsAddressIsOnePlainLineAndThePlayGoesOn) {
    std::string url;
    {
        // A server is started and stopped just to get an address with a port on which nobody is
        // likely to listen. The block ends its life before the launch, and the address is copied
        // out first.
        TestHttpServer gone; // its port is free again once it has stopped
        ASSERT_TRUE(gone.Ok());
        url = gone.Url("/settings.json");
    }
    TempDir dir;
    fs::create_directories(dir.Path() / "content");
    ContentWithBuildValues(dir, url);
    std::string out;
    ASSERT_EQ(RunArcpark("--headless --frames 120 --content " + (dir.Path() / "content").string() +
                             " --data-dir " + (dir.Path() / "data").string(),
                         out),
              0);
    // The complete output is compared, so a second message or a repeated one fails as well.
    EXPECT_EQ(out, "RemoteSettings: no answer from " + url +
                       " (Couldn't connect to server); playing with the built-in values\n");
    auto events = EventsNamed(dir.Path() / "data", "REMOTE_SETTINGS_UPDATED");
    ASSERT_EQ(events.size(), 1u);
    // The fallbacks are the opposite of what is expected: a missing response would read as -1 and
    // a missing from_server as true, and neither could pass for the real value.
    EXPECT_EQ(events[0].value("response", -1), 0);
    EXPECT_EQ(events[0].value("from_server", true), false);
}

/// The program's own entry in this process, so that the progress store can be asked after a
/// launch; each launch starts with a fresh store, as a new process would.
class LaunchInProcess : public ::testing::Test {
protected:
    // A launch changes state that belongs to the whole process, so each piece is put back for the
    // tests that follow. The content root is restored before the configuration is reloaded, so
    // that build values are no longer taken from the temporary folder.
    void TearDown() override {
        Stats::Reset();
        Ads::Reset();
        Content::SetRoot(m_root);
        CoreConfig::Reload();
        DataDir::Set({});
        Time::UseSimulatedRealtime(false);
        Application::SetDebugBuild(true);
    }
    // Runs the program once with the given content folder and returns its exit code. An empty
    // remote leaves the option out, and the address then comes from the configuration.
    int Launch(const std::string& content, const std::string& remote) {
        Stats::Reset();
        Ads::Reset();
        CoreConfig::Reload();
        // The run lasts until the answer has come, however long a loaded machine takes: no frame
        // or time limit. It ends on the main thread's next drain after the completed event; the
        // store, which subscribes in the first frame, has heard the answer by then too.
        Application::ResetQuit();
        // The listener only posts the quit request instead of making it on the spot, which leaves
        // the other listeners of the same event time to run before the loop ends.
        const int listener = RemoteSettings::AddCompletedListener(
            [](bool, bool, int) { MainThread::Post([] { Application::Quit(); }); });
        // A local object does the clean-up, so the listener is removed and the quit request
        // cleared on every way out of this function, an exception included. A request left
        // standing could end the next launch early.
        struct Done {
            int listener;
            ~Done() {
                RemoteSettings::RemoveCompletedListener(listener);
                Application::ResetQuit();
            }
        } done{listener};
        std::vector<std::string> args = {"arcpark", "--headless", "--content", content};
        args.insert(args.end(), {"--data-dir", (m_dir.Path() / "data").string()});
        if (!remote.empty()) args.insert(args.end(), {"--remote-settings", remote});
        // The pointers refer to the buffers of the strings in args, so args must be complete
        // before this point and must not be changed until the run returns.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        GameCommands commands;
        // The address is looked up when the program asks for it, not here, so it comes from the
        // configuration in force at that moment.
        commands.remoteSettingsSource = [] { return CoreConfig::RemoteSettingsUrl(); };
        return RunArcPark(static_cast<int>(argv.size()), argv.data(), commands);
    }
    std::vector<int> Responses() const {
        std::vector<int> out;
        // Each launch of the fixture writes to the same data folder, so the list holds the
        // responses of all launches so far.
        for (const nlohmann::json& e : EventsNamed(m_dir.Path() / "data", "REMOTE_SETTINGS_UPDATED"))
            out.push_back(e.value("response", -1));
        return out;
    }

    TempDir m_dir;
    // Taken when the fixture is constructed, before a launch can move the root, so that TearDown
    // has the original to restore.
    fs::path m_root = Content::Root();
};

TEST_F(LaunchInProcess, EveryAnswerReachesTheStoreHoweverFastItComes) {
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.SetRoute("/settings.json", {200, R"({"coins_per_rewarded": 45})", "\"v1\"", "", false});
    fs::create_directories(m_dir.Path() / "content");
    ContentWithBuildValues(m_dir, server.Url("/settings.json"));
    const std::string content = (m_dir.Path() / "content").string();
    m_dir.Write("remote.json", R"({"coins_per_rewarded": 50})");

    // The expected responses are cumulative, so the cases depend on their order: the third expects
    // {200, 200, 304}, of which only the 304 is its own.
    struct Case {
        const char* name;
        std::string remote; ///< --remote-settings; empty: the build's address
        std::vector<int> responses;
        bool updated;
    };
    const Case cases[] = {
        {"a local file", (m_dir.Path() / "remote.json").string(), {200}, true},
        {"the build's address", "", {200, 200}, true},
        // The cached copy's tag: the server answers 304, which is no update.
        {"the build's address again", "", {200, 200, 304}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Launch(content, c.remote), 0);
        EXPECT_EQ(Responses(), c.responses);
        // Launch resets the store first, so this flag tells of the current launch only; that is
        // why the third case can be false after two that were true.
        EXPECT_EQ(Stats::Instance().IsRemoteSettingsUpdated(), c.updated);
    }
    // Three launches make two requests, because the first one read a local file.
    EXPECT_EQ(server.Requests().size(), 2u);
}

/// The same fault in-process: the answer is in before the progress store exists.
class EarlyAnswer : public GameScene {
protected:
    void TearDown() override {
        GameScene::TearDown();
        RemoteSettings::Shutdown();
        // Work posted to the main thread before the shutdown may still be queued; it is run here
        // so that it does not turn up in the next test.
        MainThread::Drain();
    }
};

TEST_F(EarlyAnswer, ReachesTheStoreOnceWhenItSubscribes) {
    m_data.Write("remote.json", R"({"coins_per_rewarded": 45})");
    RemoteSettings::Start((m_data.Path() / "remote.json").string());
    // The limit of five seconds turns an answer that never comes into a failed check instead of a
    // hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!RemoteSettings::HasKey("coins_per_rewarded") && std::chrono::steady_clock::now() < deadline) {
        // The answer is delivered on the main thread, which is this one, so the wait has to run
        // the queue itself; sleeping alone would never see the key.
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(RemoteSettings::HasKey("coins_per_rewarded")) << "delivered with no one listening yet";

    // Only now is the scene built and the store able to subscribe, after the answer has been
    // delivered.
    Start();
    RunFor(0.5f);
    EXPECT_TRUE(Stats::Instance().IsRemoteSettingsUpdated());
    const std::vector<std::string> names = Names("engine");
    // Exactly one event is wanted: none would mean the early answer was lost, two that it was
    // handed over again.
    EXPECT_EQ(std::count(names.begin(), names.end(), "REMOTE_SETTINGS_UPDATED"), 1);
    // The debug text is a separate listener's view of the answer, so it too must have received the
    // early one.
    EXPECT_NE(UIProc::Instance()->m_txtDebug->GetText().find("RemoteSettings COMPLETED ++ !! resp 200"),
              std::string::npos);
}

/// Remote documents that try to break the economy, through the command line's way in: level 1
/// played and its coins collected, the next level (the interstitial pacing check), then the
/// shop's coins video. Every hostile value is said once and the built-in value is used.
class HostileRemote : public UiScene {
protected:
    /// The pointer script, with the buttons where the shipped scene puts them.
    std::string Script() {
        // The buttons where the runs will have them: no advert fills there, so no banner lifts them.
        AdNetworkSettings noFill;
        // A fill rate of zero means no request for an advert is met.
        noFill.fillRate = 0;
        AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(noFill));
        // The scene is run here only to measure where the buttons are. The shop button is measured
        // before the win window opens, and the window's own buttons after three seconds, when they
        // have had time to reach their places.
        Start();
        RunFor(0.3f);
        const Vec2 shop = CentreOf(Obj("UI/MainMenu/Shop"));
        UIProc::Instance()->ShowWin(2, 30);
        RunFor(3.0f);
        WndGameWin& win = *UIProc::Instance()->m_wndGameWin;
        const Vec2 collect = CentreOf(*win.m_btnCoins);
        const Vec2 noThanks = CentreOf(*win.m_btnNoThanks);
        win.Show(false);
        Tap(Obj("UI/MainMenu/Shop"));
        const Vec2 coinsVideo = CentreOf(Obj("UI/Shop/CoinsVideo"));
        // The scene is taken down once all positions are known; from here on only the text is
        // built.
        m_runner.reset();
        // The first press is held for 0.4 seconds in the middle of the playfield, unlike the later
        // taps of 0.1 seconds.
        std::string script = "0.50 down 270 480\n0.90 up 270 480\n";
        // Writes a press and a release at one point: t = 3.6 at x 100, y 200 gives a "down" line
        // at 3.600000 and an "up" line at 3.700000 with the same position.
        auto tap = [&script](float t, Vec2 p) {
            script += std::to_string(t) + " down " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
            script +=
                std::to_string(t + 0.1f) + " up " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
        };
        // The times have to rise and leave room for each window to appear: collect the coins,
        // decline the offer, open the shop, then press the video button. A tap that came too early
        // would miss its button.
        tap(3.6f, collect);
        tap(7.0f, noThanks);
        tap(7.6f, shop);
        tap(8.4f, coinsVideo);
        return script;
    }
};

TEST_F(HostileRemote, NumbersOutsideTheirRangeAreClampedWrongTypesIgnoredEachSaidOnce) {
    // One expected log line in parts. The value is kept as the log spells it, so a text keeps its
    // quotes and 1e300 reads "1e+300".
    struct Said {
        const char* verb; ///< "clamped" or "ignored"
        std::string key;
        std::string value; ///< as said
    };
    struct Case {
        const char* name;
        std::string document;
        int videoPays; ///< coins the shop's video paid
        std::vector<Said> said;
    };
    // The first case must be the one with nothing to say, because it supplies the level's own
    // coins for the others. For the video, -1000 is clamped to 0, 2147483647 to 10000, and the
    // text "1000" is ignored in favour of the built-in 30. The day's interval of 2147483647 is
    // exactly its upper end and so has no expected line.
    const Case cases[] = {
        {"in range", R"({"coins_per_rewarded": 45, "coins_finish_bonus_add": 0})", 45, {}},
        {"negative",
         R"({"coins_per_rewarded": -1000, "coins_finish_bonus_add": -1000, "ad_interstitial_interval_day_x": -1000})",
         0,
         {{"clamped", "coins_per_rewarded", "-1000"},
          {"clamped", "coins_finish_bonus_add", "-1000"},
          {"clamped", "ad_interstitial_interval_day_x", "-1000"}}},
        {"largest int",
         R"({"coins_per_rewarded": 2147483647, "coins_finish_bonus_add": 2147483647,
             "ad_interstitial_interval_day0": 2147483647})",
         10000,
         {{"clamped", "coins_per_rewarded", "2147483647"},
          {"clamped", "coins_finish_bonus_add", "2147483647"}}},
        {"smallest int",
         R"({"coins_per_rewarded": -2147483648, "coins_finish_bonus_add": -2147483648,
             "ad_interstitial_interval_day_x": -2147483648})",
         0,
         {{"clamped", "coins_per_rewarded", "-2147483648"},
          {"clamped", "coins_finish_bonus_add", "-2147483648"},
          {"clamped", "ad_interstitial_interval_day_x", "-2147483648"}}},
        {"beyond 32 bits",
         R"({"coins_per_rewarded": 4294967326, "coins_finish_bonus_add": 1e300,
             "ad_interstitial_interval_day0": -9007199254740993})",
         10000,
         {{"clamped", "coins_per_rewarded", "4294967326"},
          {"clamped", "coins_finish_bonus_add", "1e+300"},
          {"clamped", "ad_interstitial_interval_day0", "-9007199254740993"}}},
        {"wrong types",
         R"({"coins_per_rewarded": "1000", "coins_finish_bonus_add": 12.5, "ad_interstitial_interval_day_x": true,
             "url_instargam": 7})",
         30,
         {{"ignored", "coins_per_rewarded", "\"1000\""},
          {"ignored", "coins_finish_bonus_add", "12.5"},
          {"ignored", "ad_interstitial_interval_day_x", "true"}}},
    };
    m_data.Write("play.txt", Script());
    // No advert fills, so nothing covers the taps; the pacing check runs all the same.
    m_data.Write("ads.json", R"({"fill_rate": 0.0})");
    std::vector<std::future<ShellRun>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Every run has its own folder for preferences and its remote document, so the runs can go
        // on side by side; the script and the advert settings are shared and only read.
        const std::string dir = (m_data.Path() / ("run" + std::to_string(i))).string();
        nlohmann::json doc = nlohmann::json::parse(cases[i].document);
        // The same start value goes into every document, so that the pacing check is reached alike
        // in each and only the listed values differ.
        doc["ad_interstitial_start_at"] = 0;
        m_data.Write("run" + std::to_string(i) + "/remote.json", doc.dump());
        const std::string command =
            std::string(ARCPARK_EXE) + " --headless --debug --frames 570 --data-dir " + dir +
            "/data --remote-settings " + dir + "/remote.json --ads " + (m_data.Path() / "ads.json").string() +
            " --input " + (m_data.Path() / "play.txt").string();
        // The launch policy asks for a thread at once; without it the runs could be put off until
        // get is called and follow one another. The command is copied into the lambda because the
        // local string ends with this pass of the loop.
        runs.push_back(std::async(std::launch::async, [command] { return RunShell(command); }));
    }
    int levelCoins = -1;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Waits for this run to finish, so the preferences are read only after the program has
        // written them and gone.
        ShellRun run = runs[i].get();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ShellRun dump = RunShell(std::string(ARCPARK_EXE) + " --dump-prefs --data-dir " +
                                 (m_data.Path() / ("run" + std::to_string(i)) / "data").string());
        // Parsing without exceptions turns unreadable output into a value that is not an object,
        // and the next check can then show the output itself.
        nlohmann::json prefs = nlohmann::json::parse(dump.output, nullptr, false);
        ASSERT_TRUE(prefs.is_object()) << dump.output;
        // The fallbacks for the coins, the level and the advert counter differ from what is
        // expected, so a missing entry fails. The skin's fallback equals the expected 1, because
        // an absent entry also means nothing was paid off.
        const int coins = prefs.value("/num_coins2/value"_json_pointer, -1);
        EXPECT_EQ(prefs.value("/curr_level/value"_json_pointer, 0), 2) << "level 1 was played";
        EXPECT_EQ(prefs.value("/skin_to_open/value"_json_pointer, 1), 1) << "no car was paid off";
        EXPECT_EQ(prefs.value("/ad_counter/value"_json_pointer, 0), 1) << "the pacing check ran";
        if (c.said.empty()) {
            // What is left after the video's 45 coins is the level's share: a total of 75 would
            // leave 30. The later cases expect the same share whatever finish bonus their document
            // asks for.
            levelCoins = coins - c.videoPays;
            EXPECT_GT(levelCoins, 0) << "the document's own value paid the video";
            EXPECT_EQ(run.output.find("RemoteSettings: ignored"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("RemoteSettings: clamped"), std::string::npos) << run.output;
            continue;
        }
        EXPECT_EQ(coins, levelCoins + c.videoPays) << "what the video paid";
        for (const Said& said : c.said) {
            // The space at the end closes the value, so "-1000" does not also match a longer
            // number that begins the same way.
            const std::string line =
                std::string("RemoteSettings: ") + said.verb + " " + said.key + " = " + said.value + " ";
            size_t count = 0;
            // Counts every occurrence by searching again one character past the last hit; a plain
            // search could not tell one line from a repeated one.
            for (size_t at = run.output.find(line); at != std::string::npos;
                 at = run.output.find(line, at + 1))
                ++count;
            EXPECT_EQ(count, 1u) << line << "\n" << run.output;
        }
    }
}

} // namespace
