#include "game/GameSceneFixture.h"

#include "TestHttpServer.h"
#include "engine/core/MainThread.h"
#include "engine/platform/RemoteSettings.h"
#include "ui/UIProc.h"

#include <algorithm>

#include <array>
#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

/// Events of one sink file of a data folder, typed ("engine").
std::vector<nlohmann::json> EventsNamed(const fs::path& data, const std::string& name) {
    std::vector<nlohmann::json> out;
    std::ifstream in(data / "analytics" / "engine.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j.at("event") == name) out.push_back(j.at("params"));
    }
    return out;
}

int RunArcpark(const std::string& args, std::string& output) {
    FILE* p = popen((std::string(ARCPARK_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        output.append(buf.data(), n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The shipped content with a build configuration of the test's own.
void ContentWithBuildValues(const TempDir& dir, const std::string& remoteSettingsUrl) {
    const fs::path shipped = ARCPARK_SOURCE_CONTENT_DIR;
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "config")
            fs::create_directory_symlink(entry.path(), dir.Path() / "content" / entry.path().filename());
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
    auto events = EventsNamed(dir.Path() / "data", "REMOTE_SETTINGS_UPDATED");
    ASSERT_EQ(events.size(), 1u) << out;
    EXPECT_EQ(events[0].value("response", 0), 200);
    EXPECT_EQ(events[0].value("from_server", false), true);
}

TEST(RemoteSettingsStartUp, TheBuildsAddressIsFetchedAndAReturningLaunchAnswers304) {
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.SetRoute("/settings.json", {200, R"({"coins_per_rewarded": 45})", "\"v1\"", "", false});
    TempDir dir;
    fs::create_directories(dir.Path() / "content");
    ContentWithBuildValues(dir, server.Url("/settings.json"));
    const std::string args = "--headless --frames 120 --content " + (dir.Path() / "content").string() +
                             " --data-dir " + (dir.Path() / "data").string();
    std::string out;
    ASSERT_EQ(RunArcpark(args, out), 0) << out;
    ASSERT_EQ(RunArcpark(args, out), 0) << out;

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << out;
    EXPECT_EQ(requests[0].ifNoneMatch, "");
    EXPECT_EQ(requests[1].ifNoneMatch, "\"v1\"");
    auto events = EventsNamed(dir.Path() / "data", "REMOTE_SETTINGS_UPDATED");
    ASSERT_EQ(events.size(), 2u) << out;
    EXPECT_EQ(events[0].value("response", 0), 200);
    EXPECT_EQ(events[1].value("response", 0), 304);
    EXPECT_EQ(events[1].value("from_server", false), true);

    // The command line's address wins; an empty one means none at all.
    out.clear();
    ASSERT_EQ(RunArcpark(args + " --remote-settings ''", out), 0) << out;
    EXPECT_EQ(server.Requests().size(), 2u);
}

/// The same fault in-process: the answer is in before the progress store exists.
class EarlyAnswer : public GameScene {
protected:
    void TearDown() override {
        GameScene::TearDown();
        RemoteSettings::Shutdown();
        MainThread::Drain();
    }
};

TEST_F(EarlyAnswer, ReachesTheStoreOnceWhenItSubscribes) {
    m_data.Write("remote.json", R"({"coins_per_rewarded": 45})");
    RemoteSettings::Start((m_data.Path() / "remote.json").string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!RemoteSettings::HasKey("coins_per_rewarded") && std::chrono::steady_clock::now() < deadline) {
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(RemoteSettings::HasKey("coins_per_rewarded")) << "delivered with no one listening yet";

    Start();
    RunFor(0.5f);
    EXPECT_TRUE(Stats::Instance().IsRemoteSettingsUpdated());
    const std::vector<std::string> names = Names("engine");
    EXPECT_EQ(std::count(names.begin(), names.end(), "REMOTE_SETTINGS_UPDATED"), 1);
    EXPECT_NE(UIProc::Instance()->m_txtDebug->GetText().find("RemoteSettings COMPLETED ++ !! resp 200"),
              std::string::npos);
}

} // namespace
