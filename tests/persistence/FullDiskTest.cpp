#include "engine/ui/Image.h"
#include "game/RemoteDocument.h"
#include "ui/UiSceneFixture.h"

#include "engine/services/EventOutbox.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Set in the copy of the test that runs in a mount namespace of its own.
constexpr const char* kInside = "ARCPARK_TEST_OWN_MOUNTS";

uint64_t FreeBytes(const fs::path& dir) {
    struct statvfs vfs {};
    return ::statvfs(dir.c_str(), &vfs) == 0 ? static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize : 0;
}

int StoredInt(const fs::path& data, const char* key) {
    std::string json, error;
    if (!Preferences::DumpFile(data, json, error)) return -1;
    return nlohmann::json::parse(json).value(nlohmann::json::json_pointer("/" + std::string(key) + "/value"),
                                             1);
}

size_t MovedAside(const fs::path& data) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(data))
        n += entry.path().filename().string().starts_with("prefs.db.corrupt-");
    return n;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

/// The shipped game on a small tmpfs of its own, which the test fills and frees. Mounting needs a
/// mount namespace: the test runs itself again under `unshare`, as root there, and the first copy
/// only checks that the second passed.
class FullDisk : public UiScene {
protected:
    void SetUp() override {
        if (!std::getenv(kInside)) return;
        UiScene::SetUp();
        m_mount = m_data.Path() / "disk";
        fs::create_directories(m_mount);
        ASSERT_EQ(::mount("tmpfs", m_mount.c_str(), "tmpfs", 0, "size=6m"), 0) << std::strerror(errno);
        m_mounted = true;
        m_folder = m_mount / "data";
        DataDir::Set(m_folder);
        Preferences::Open(m_folder);
        // Delivery on, to a port where nothing answers: the queue keeps every row on the disk.
        EventOutbox::Start("http://127.0.0.1:9/");
        UseRemoteDocument(m_data, {{"skip_levels_num", 0}});
    }
    void TearDown() override {
        if (!std::getenv(kInside)) return;
        UiScene::TearDown();
        EventOutbox::Shutdown(std::chrono::milliseconds(0));
        RemoteSettings::Shutdown();
        if (m_mounted) ::umount2(m_mount.c_str(), MNT_DETACH);
    }
    /// The first copy: runs this test inside a mount namespace and passes when it passed there.
    bool RanInItsOwnMounts() {
        if (std::getenv(kInside)) return false;
        const ShellRun probe = RunShell("unshare -rm true");
        if (probe.exitCode != 0) {
            m_skipReason = "no mount namespace can be made here to mount a small tmpfs in (unshare -rm: " +
                           probe.output + "); it runs as root or where user namespaces are allowed";
            return true;
        }
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        m_inner = RunShell(std::string(kInside) + "=1 unshare -rm " + self +
                           " --gtest_filter=" + test->test_suite_name() + "." + test->name());
        return true;
    }
    /// Fills the disk up to `leave` bytes free with one file; `Free` gives the room back.
    void Fill(uint64_t leave) {
        const fs::path filler = m_mount / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(64 * 1024, 'f');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const uint64_t free = FreeBytes(m_mount);
        if (leave > free) {
            ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(std::min<uint64_t>(leave - free, size))), 0);
        }
        ::close(fd);
    }
    void Free() { fs::remove(m_mount / "filler"); }
    /// A skip, as a player gets one: from the main menu, Play, then the skip button (a debug build
    /// grants its video at once).
    /// The banner, once loaded, lifts the in-level display above itself; a tap is only sure to
    /// land where it aimed once that has happened.
    void WaitForTheBanner() {
        auto shown = [&] {
            const Image* cover = Obj("BannerCanvas/BannerCover").GetComponent<Image>();
            return cover && cover->Enabled() && Visible("BannerCanvas/BannerCover");
        };
        for (int frames = 0; !shown() && frames < 60 * 10; ++frames)
            Frame();
        ASSERT_TRUE(shown()) << "the banner never came";
    }
    void Skip() {
        m_play = CentreOf(Obj("UI/MainMenu/Play"));
        Tap("UI/MainMenu/Play");
        RunFor(0.2f);
        m_skip = CentreOf(Obj("UI/GameUI/Skip"));
        Tap("UI/GameUI/Skip");
        RunFor(0.5f);
    }
    bool NoticeShown() { return Visible("UI/SaveNotice/Panel"); }

    Vec2 m_play{0}, m_skip{0}; ///< where the last skip found its buttons
    fs::path m_mount;
    fs::path m_folder;
    bool m_mounted = false;
    ShellRun m_inner;
    std::string m_skipReason;
};

// A full disk never costs a player the progress: the store is kept as it is, what is played is
// held with a notice on the screen, and saved once there is room again; the analytics files and
// the delivery queue give the saves the last of the room. Then the same through the command line:
// launches on a full disk keep the store and its progress.
TEST_F(FullDisk, ProgressPlayedWhileTheDiskIsFullIsSavedOnceThereIsRoom) {
    if (RanInItsOwnMounts()) {
        if (!m_skipReason.empty()) GTEST_SKIP() << m_skipReason;
        EXPECT_EQ(m_inner.exitCode, 0) << m_inner.output;
        EXPECT_NE(m_inner.output.find("[  PASSED  ] 1 test"), std::string::npos) << m_inner.output;
        return;
    }
    Start();
    RunFor(0.5f);
    WaitForTheBanner();
    Skip();
    ASSERT_EQ(StoredInt(m_folder, "curr_level"), 2);
    ASSERT_FALSE(NoticeShown());

    // Nearly full: the saves still go through, the analytics stop short of their reserve.
    Fill(DataDir::kSaveReserveBytes + 256 * 1024);
    for (int i = 0; i < 3; ++i)
        Skip();
    const Vec2 play = m_play, skip = m_skip; // with the banner in, as the launch below will have it
    RunFor(2.0f);
    LineFile::FlushAll();
    EXPECT_EQ(StoredInt(m_folder, "curr_level"), 5);
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    EXPECT_FALSE(NoticeShown());
    EXPECT_GE(FreeBytes(m_mount), DataDir::kSaveReserveBytes - 128 * 1024)
        << "the analytics left the saves their room";

    // A start on a full disk: the store cannot even be opened for writing. It stays as it is, the
    // play goes on from its progress, and what is played is held.
    m_runner.reset();
    Stats::Reset();
    Preferences::Close();
    EventOutbox::Shutdown(std::chrono::milliseconds(0));
    Fill(0);
    {
        LogCapture log;
        EXPECT_FALSE(Preferences::Open(m_folder));
        EventOutbox::Start("http://127.0.0.1:9/");
        EXPECT_EQ(Stats::Instance().level(), 5) << "played on from the kept progress";
        Start();
        RunFor(0.5f);
        Skip();
        Skip();
        EXPECT_EQ(Stats::Instance().level(), 7);
        EXPECT_TRUE(Preferences::HasUnsavedChanges());
        EXPECT_TRUE(NoticeShown()) << "the player is told that progress cannot be saved";
        EXPECT_EQ(StoredInt(m_folder, "curr_level"), 5);
        EXPECT_EQ(MovedAside(m_folder), 0u);
        EXPECT_EQ(Count(Join(log.lines), "Preferences: cannot write " + (m_folder / "prefs.db").string()), 1u)
            << Join(log.lines);
    }

    // Room again: the notice's retry saves everything held, with no further change.
    Free();
    for (int frames = 0; Preferences::HasUnsavedChanges() && frames < 60 * 30; ++frames)
        Frame();
    Frame();
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(StoredInt(m_folder, "curr_level"), 7);
    m_runner.reset();
    Stats::Reset();
    Preferences::Close();
    EventOutbox::Shutdown(std::chrono::milliseconds(0));

    // The command line's way in: a launch on a full disk plays on with the kept progress, moves
    // nothing aside and says so once; the launch after room came back goes on from there.
    char script[256];
    // The taps come once the banner has come, where the in-process run found the buttons then.
    std::snprintf(script, sizeof script, "3.0 down %f %f\n3.1 up %f %f\n3.5 down %f %f\n3.6 up %f %f\n",
                  play.x, play.y, play.x, play.y, skip.x, skip.y, skip.x, skip.y);
    m_data.Write("skip.txt", script);
    const std::string launch =
        std::string(ARCPARK_EXE) + " --headless --debug --frames 300 --data-dir " + m_folder.string() +
        " --remote-settings " + (m_data.Path() / "remote.json").string() +
        " --analytics-url http://127.0.0.1:9/ --input " + (m_data.Path() / "skip.txt").string();
    Fill(0);
    const ShellRun full = RunShell(launch);
    EXPECT_EQ(full.exitCode, 0) << full.output;
    EXPECT_EQ(Count(full.output, "Preferences: cannot write " + (m_folder / "prefs.db").string() + " now"),
              1u)
        << full.output;
    EXPECT_EQ(full.output.find("not a usable database"), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("with changes that could not be written"), std::string::npos)
        << "its own skip could not be kept, and it says so: " << full.output;
    EXPECT_EQ(MovedAside(m_folder), 0u);
    EXPECT_EQ(StoredInt(m_folder, "curr_level"), 7);
    Free();
    const ShellRun room = RunShell(launch);
    EXPECT_EQ(room.exitCode, 0) << room.output;
    EXPECT_EQ(StoredInt(m_folder, "curr_level"), 8) << room.output;
    EXPECT_EQ(MovedAside(m_folder), 0u);
}

} // namespace
