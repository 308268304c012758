/*
 * Checks that a change of progress spanning several keys reaches the store's file whole or not at
 * all. Each case in Changes() has a prepare step, after which the file's values are noted, and a
 * make step that causes the writes. One test makes the writes fail from the second on, another
 * kills a forked child at the second, and both compare the file with the values noted before. The
 * last test replaces the store's file with a folder during play. Fresh() clears the state between
 * cases, since they share one fixture and data folder.
 */
#include "ui/UiSceneFixture.h"

#include "game/Game.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"
#include "ui/WndShopMenu.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Values of `keys` from a dump of the store (null for an absent key).
nlohmann::json Pick(const std::string& dump, const std::vector<std::string>& keys) {
    // Parsing without exceptions turns a bad dump into a non-object, so each key comes out null
    // and the caller's comparison fails instead of the test aborting.
    nlohmann::json all = nlohmann::json::parse(dump, nullptr, false);
    nlohmann::json out = nlohmann::json::object();
    for (const auto& key : keys)
        out[key] = all.is_object() && all.contains(key) ? all[key]["value"] : nlohmann::json();
    return out;
}

/// Every change of progress that writes several keys, made by the player's taps (or play) in the
/// shipped scene, on a store that fails or dies between the writes.
class ProgressChange : public UiScene {
public:
    // The change must write at least two of its keys: the faults count only writes to these and
    // strike at the second.
    struct Change {
        const char* name;
        std::vector<std::string> keys;
        std::function<void(ProgressChange&)> prepare; ///< up to the moment before the change
        std::function<void(ProgressChange&)> make;    ///< the taps or the play that make it
    };

    static const std::vector<Change>& Changes() {
        static const std::vector<Change> changes = {
            {"collecting pays off the next car",
             {"num_coins2", "skin", "shop_mask", "skin_to_open"},
             [](ProgressChange& t) { t.OpenWin(480); },
             [](ProgressChange& t) { t.TapAndWait(t.Win().m_btnCoins); }},
            {"the video unlocks the car",
             {"num_coins2", "skin", "shop_mask", "skin_to_open"},
             [](ProgressChange& t) {
                 // 330 and the win's 30 coins make 360, short of the car's 500, so it is left for
                 // the video to unlock. In the case before, 480 and 30 make 510, which covers it.
                 t.OpenWin(330);
                 t.TapAndWait(t.Win().m_btnCoins, 2.5f);
             },
             [](ProgressChange& t) { t.TapAndWait(t.Win().m_btnCarUnlock); }},
            {"the second video gives a free car",
             {"rew_counter", "shop_mask", "cars_unlocked", "skin"},
             [](ProgressChange& t) {
                 Stats::Instance().RewCarCounter(1);
                 t.Start();
                 t.RunFor(0.3f);
                 t.TapAndWait(t.GetScene().Find("UI/MainMenu/Shop"));
             },
             [](ProgressChange& t) { t.TapAndWait(UIProc::Instance()->m_wndShop->m_bthFree); }},
            {"a level played to its end",
             {"curr_level", "global_level"},
             [](ProgressChange& t) {
                 // The press comes at 0.50 s, but only 0.3 s run here, so the shot and the level's
                 // end fall within the 3.2 s of the make step, after the file's values were noted.
                 t.m_data.Write("play.txt", "0.50 down 270 480\n0.90 up 270 480\n");
                 std::string error;
                 ASSERT_TRUE(Input::StartReplay((t.m_data.Path() / "play.txt").string(), error)) << error;
                 t.Start();
                 t.RunFor(0.3f);
             },
             [](ProgressChange& t) {
                 t.RunFor(3.2f);
                 EXPECT_TRUE(t.Win().IsVisible()) << "level 1 parked";
             }},
            {"skipping a level",
             {"curr_level", "global_level"},
             [](ProgressChange& t) {
                 Stats::Instance().restarts(3);
                 t.Start();
                 t.RunFor(0.5f);
             },
             [](ProgressChange& t) { t.TapAndWait(t.GetScene().Find("UI/GameUI/Skip")); }},
        };
        return changes;
    }

    /// The win window after level 1 paid 30 coins, cars 0 to 5 owned: car 6 (500 coins) is next.
    void OpenWin(int coins) {
        Stats& stats = Stats::Instance();
        stats.ShopMask("111111");
        stats.coins(coins);
        stats.level(2);
        Start();
        RunFor(0.3f);
        UIProc::Instance()->ShowWin(2, 30);
        RunFor(0.6f);
    }
    WndGameWin& Win() { return *UIProc::Instance()->m_wndGameWin; }
    void TapAndWait(const Ref<SceneObject>& o, float seconds = 0.2f) {
        ASSERT_TRUE(o && o->ActiveInHierarchy()) << (o ? o->Name() : "missing") << " is not shown";
        Tap(*o);
        RunFor(seconds);
    }
    void TapAndWait(SceneObject* o) { TapAndWait(Ref<SceneObject>(o)); }

    // Reads the file and not the running store, so changes held only in memory do not show.
    // InMemory gives the other side in the same form.
    nlohmann::json OnDisk(const std::vector<std::string>& keys) {
        std::string dump, error;
        EXPECT_TRUE(Preferences::DumpFile(m_data.Path(), dump, error)) << error;
        return Pick(dump, keys);
    }
    static nlohmann::json InMemory(const std::vector<std::string>& keys) {
        return Pick(Preferences::DumpJson(), keys);
    }
    static bool Touches(const Change& change, std::string_view key) {
        return std::find(change.keys.begin(), change.keys.end(), key) != change.keys.end();
    }
    /// A fresh player for the next case.
    void Fresh() {
        // The scene goes before the data it plays on. Stats is reset after the store is emptied,
        // so that it does not carry the last case's progress on.
        m_runner.reset();
        Prefab::ClearCache();
        Input::Reset();
        Preferences::DeleteAll();
        Stats::Reset();
    }
};

TEST_F(ProgressChange, AFailingWriteLeavesNoneOfTheChangeInTheFile) {
    for (const auto& change : Changes()) {
        SCOPED_TRACE(change.name);
        Fresh();
        change.prepare(*this);
        // An ASSERT inside prepare returns only from the function it stands in, so the test has to
        // ask for the failure itself.
        ASSERT_FALSE(HasFatalFailure());
        const nlohmann::json before = OnDisk(change.keys);

        int writes = 0;
        // The change's first row goes through, every later one fails as on a full disk.
        Preferences::SetWriteFault(
            [&](std::string_view key) { return Touches(change, key) && ++writes >= 2; });
        {
            LogCapture log;
            change.make(*this);
            EXPECT_TRUE(log.Contains("could not write"));
        }
        // The fault refers to this pass's local counter, so it must be gone before the pass ends,
        // and the Save below needs it off.
        Preferences::SetWriteFault(nullptr);
        EXPECT_GE(writes, 2);
        EXPECT_EQ(OnDisk(change.keys), before) << "none of the change is in the file";
        const nlohmann::json after = InMemory(change.keys);
        EXPECT_NE(after, before) << "the run goes on with the change";

        EXPECT_TRUE(Preferences::Save());
        EXPECT_EQ(OnDisk(change.keys), after) << "the next save writes it whole";
    }
}

TEST_F(ProgressChange, AKillBetweenItsWritesLeavesTheProgressBefore) {
    for (const auto& change : Changes()) {
        SCOPED_TRACE(change.name);
        Fresh();
        Preferences::Close(); // the child opens its own connection
        const fs::path beforeFile = m_data.Path() / "before.json";
        // With the last case's file gone, a child that dies early cannot be judged by old values.
        fs::remove(beforeFile);

        // The child inherits the failures recorded so far, and this tells them from one that its
        // own prepare step adds.
        const bool failedBefore = HasFailure();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Log::SetQuiet(true);
            if (!Preferences::Open(m_data.Path())) ::_exit(2);
            Stats::Reset();
            change.prepare(*this);
            if (HasFailure() && !failedBefore) ::_exit(3);
            // The temporary stream is closed at the end of this statement, so the values are on
            // file before the kill, which would lose anything still buffered.
            std::ofstream(beforeFile) << OnDisk(change.keys).dump();
            int writes = 0;
            Preferences::SetWriteFault([&](std::string_view key) {
                // The kill strikes when the second write is asked for, after the first was let
                // through. SIGKILL cannot be caught, so no cleanup or rollback code runs in the
                // child.
                if (Touches(change, key) && ++writes == 2) ::kill(::getpid(), SIGKILL);
                return false;
            });
            change.make(*this);
            ::_exit(4); // fewer than two writes: not killed
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that left by itself shows its exit code in the status, on Linux times 256: 512
        // for a store that did not open, 768 for a failed prepare, 1024 for too few writes.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        std::ifstream in(beforeFile);
        nlohmann::json before = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(before.is_object()) << "the child got to the change";
        EXPECT_EQ(OnDisk(change.keys), before) << "a half-made change is in the file";
        // The parent closed its store before the fork, and the next Fresh() needs it open to empty
        // it.
        ASSERT_TRUE(Preferences::Open(m_data.Path()));
    }
}

// Level 1 played while the store's file is swapped for a folder: the win is said once and lands,
// with everything from before the swap, in a fresh store.
TEST_F(ProgressChange, StoreSwappedForAFolderDuringPlayGetsTheWinInAFreshOne) {
    // The case is picked by position, so a new one placed before it in Changes() shifts this
    // index.
    Changes()[3].prepare(*this); // the level played to its end
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = m_data.Path() / "prefs.db";
    // SQLite keeps its log and shared memory beside the database under these suffixes. Removing
    // the names leaves the files already open in the running store usable, so the swap happens
    // under a live connection.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    fs::create_directory(file);

    LogCapture log;
    Changes()[3].make(*this);
    size_t said = 0;
    for (const auto& line : log.lines)
        said +=
            line.find(file.string() + " was replaced by a folder while the game ran") != std::string::npos;
    EXPECT_EQ(said, 1u);
    const nlohmann::json onDisk = OnDisk({"curr_level", "global_level", "first_start_day"});
    EXPECT_EQ(onDisk["curr_level"], 2);
    EXPECT_EQ(onDisk["global_level"], 2);
    EXPECT_TRUE(onDisk["first_start_day"].is_string()) << "written before the swap, kept all the same";
    size_t folders = 0;
    // Only directories count, so a database file moved aside under the same prefix would not pass
    // for the folder.
    for (const auto& entry : fs::directory_iterator(m_data.Path()))
        folders += entry.is_directory() && entry.path().filename().string().starts_with("prefs.db.corrupt-");
    EXPECT_EQ(folders, 1u) << "the folder is moved aside";
}

} // namespace
