// Every frame of a chain of levels 1 to 10 played headless with the solver's answers, the way a
// player goes through them: each stage parked with its answer, the win window's COLLECT and NEXT,
// a crash and a continue (level 3), a crash and RESTART (level 4), a crash, RESTART and SKIP
// (level 5), and NEXT from level 10 into level 11. The game starts through the program's own
// start-up (the command line's options, its services) and gets its pointer and keys through the
// input system as from the window. Each frame is timed as the game's --frame-times times it.
// Target: every frame after the start-up frame under 1 ms headless (under 4 ms throttled).
//
//     bench_chain [--arcpark PATH] [--answers FILE] [--runs N] [--paced] [--script FILE] [--frames FILE]
//
// --arcpark: the program that solves the levels (default: beside this one); --answers: keep the
// solver's answers in this file and use it when it is there (a throttled run then need not
// solve); --runs: fresh processes (default 3); --paced: a frame every 1/60 s of real time, as on
// a device, so that the reading worker has the real time it would have (the wait is not timed;
// for throttled runs, where an unpaced run squeezes seconds of play into milliseconds); --script:
// write the pointer script played, to
// replay with `arcpark --headless --input FILE` and the --ads and --remote-settings files written
// beside it; --frames: each frame at its best run, with what it was part of.
#include "engine/app/App.h"
#include "engine/app/CommandLine.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UILayout.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"
#include "ui/GameUI.h"
#include "ui/UIProc.h"
#include "ui/WndGameOver.h"
#include "ui/WndGameWin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 10;
constexpr int kFps = 60;
constexpr int kDefaultWait = 24; ///< frames from a stage being ready to the press, as the solver
constexpr int kAimFrames = 30;   ///< the finger held on the drag, as the solver holds it
constexpr int kWaitLimit = 30 * kFps;

/// One stage's answer: where to release, and when to press after the stage is ready.
struct Answer {
    float releaseX = 270;
    int wait = kDefaultWait;
    int crashWait = -1; ///< a press time that crashes, when the solver named one
};

/// What the solver printed, by level.
std::map<int, std::vector<Answer>> Solve(const std::string& arcpark, const fs::path& dir) {
    std::map<int, std::vector<Answer>> answers;
    const std::regex stageLine(R"(^level (\d+) stage (\d+): press [0-9.]+,[0-9.]+ release (-?\d+))");
    const std::regex pressAt(R"( press at ([0-9.]+) s)");
    const std::regex crashesAt(R"(pressed at ([0-9.]+) s it crashes)");
    for (int level = 1; level <= kLevels; ++level) {
        const std::string command = arcpark + " --solve --jobs 4 --remote-settings '' --data-dir " +
                                    (dir / "solve").string() + " --level " + std::to_string(level);
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) continue;
        char buf[1024];
        while (std::fgets(buf, sizeof buf, out)) {
            const std::string line(buf);
            std::smatch m;
            if (!std::regex_search(line, m, stageLine)) continue;
            Answer a;
            a.releaseX = std::stof(m[3]);
            if (std::regex_search(line, m, pressAt))
                a.wait = static_cast<int>(std::lround(std::stof(m[1]) * kFps));
            if (std::regex_search(line, m, crashesAt))
                a.crashWait = static_cast<int>(std::lround(std::stof(m[1]) * kFps));
            answers[level].push_back(a);
        }
        ::pclose(out);
    }
    return answers;
}

/// Answers as "<level> <stage> <release x> <wait frames> <crash wait frames>" lines.
void WriteAnswers(const fs::path& file, const std::map<int, std::vector<Answer>>& answers) {
    std::ofstream out(file);
    for (const auto& [level, stages] : answers) {
        for (size_t s = 0; s < stages.size(); ++s)
            out << level << ' ' << s << ' ' << stages[s].releaseX << ' ' << stages[s].wait << ' '
                << stages[s].crashWait << '\n';
    }
}

std::map<int, std::vector<Answer>> ReadAnswers(const fs::path& file) {
    std::map<int, std::vector<Answer>> answers;
    std::ifstream in(file);
    for (int level = 0, stage = 0; in >> level >> stage;) {
        Answer a;
        in >> a.releaseX >> a.wait >> a.crashWait;
        answers[level].push_back(a);
    }
    return answers;
}

struct FrameTime {
    uint64_t frame;
    double us;
    std::string part;
    int level;
};

class Chain {
public:
    Chain(App& app, bool paced) : m_app(app), m_paced(paced), m_next(std::chrono::steady_clock::now()) {}

    std::vector<FrameTime> m_frames;
    std::string m_part = "start-up";
    bool m_failed = false;

    void Step() {
        if (m_paced) {
            // A frame every 1/60 s of real time, as a device shows them; the wait is not timed.
            m_next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(m_next);
        }
        const uint64_t frame = Time::FrameCount();
        const auto t0 = std::chrono::steady_clock::now();
        m_app.StepFrame(App::kHeadlessFrameTime);
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        m_frames.push_back({frame, us, m_part, Stats::Instance().level()});
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }
    bool WaitFor(const std::function<bool()>& done, const char* what) {
        for (int i = 0; i < kWaitLimit && !done(); ++i)
            Step();
        if (done()) return true;
        Fail(what);
        return false;
    }
    void Fail(const std::string& what) {
        std::fprintf(stderr, "bench_chain: level %d: %s\n", Stats::Instance().level(), what.c_str());
        m_failed = true;
    }

    static LevelController* Controller() {
        Game* game = Game::Instance();
        return game ? game->m_levelController.Get() : nullptr;
    }
    static bool StageReady(int stage) {
        LevelController* c = Controller();
        LevelPart* part = c ? c->CurrentPart() : nullptr;
        return c && c->isReady && c->m_index == stage && part && part->m_isPartActive && !part->IsReady();
    }

    /// Presses `wait` frames after the stage is ready, drags to `releaseX` and lets go.
    bool Shot(int stage, float releaseX, int wait) {
        if (!WaitFor([&] { return StageReady(stage); }, "the stage does not become ready")) return false;
        Steps(wait);
        const float x = static_cast<float>(Screen::Width()) / 2, y = static_cast<float>(Screen::Height()) / 2;
        Input::FeedPointer(PointerAction::Down, x, y);
        Steps(2);
        Input::FeedPointer(PointerAction::Move, releaseX, y);
        Steps(kAimFrames);
        Input::FeedPointer(PointerAction::Up, releaseX, y);
        Step();
        return true;
    }

    /// Parks stages `first` up to (not with) `last`; -1: to the last one.
    bool Park(const std::vector<Answer>& stages, int first, int last = -1) {
        m_part = "play";
        if (last < 0) last = static_cast<int>(stages.size());
        for (int s = first; s < last; ++s) {
            if (!Shot(s, stages[s].releaseX, stages[s].wait)) return false;
        }
        return true;
    }

    bool Won() {
        return WaitFor(
            [] {
                UIProc* ui = UIProc::Instance();
                return ui && ui->m_wndGameWin && ui->m_wndGameWin->GetSceneObject().ActiveSelf();
            },
            "the win window does not open");
    }

    /// A shot of stage `stage` that crashes: the answer pressed when it crashes, else a drag far
    /// to the side. The game-over window opens.
    bool Crash(int stage, const Answer& a) {
        m_part = "play";
        const bool ok = a.crashWait >= 0
                            ? Shot(stage, a.releaseX, a.crashWait)
                            : Shot(stage, static_cast<float>(Screen::Width()) * 0.05f, kDefaultWait);
        if (!ok) return false;
        m_part = "game-over";
        if (!WaitFor(
                [] {
                    UIProc* ui = UIProc::Instance();
                    return ui && ui->m_wndGameOver && ui->m_wndGameOver->GetSceneObject().ActiveSelf();
                },
                "the game-over window does not open"))
            return false;
        if (!Game::Instance()->m_gameOver) Fail("the car missed instead of crashing");
        return !m_failed;
    }

    /// Presses a key in the frame after which the game's level is to go into play: a level then
    /// starts at the same place in the physics clock's cycle (6 frames, 5 steps) as the first one.
    void KeyOnCycle(KeyCode key) {
        while ((Time::FrameCount() + 1) % 6 != 0)
            Step();
        Input::FeedKey(key);
        Step();
    }

    /// Waits until the level changed (a new one is in play) and marks the frames after it.
    bool NewLevel(const SceneObject* old, const std::string& part) {
        m_part = part;
        if (!WaitFor(
                [old] {
                    Game* g = Game::Instance();
                    return g->m_level.Get() != old && g->m_level && g->m_level->ActiveInHierarchy();
                },
                ("no new level after " + part).c_str()))
            return false;
        return true;
    }

    /// COLLECT, then NEXT once it shows (NO THANKS where the double-coins offer shows instead):
    /// both go on to the next level.
    bool CollectAndNext() {
        m_part = "win-window";
        Steps(90);
        Input::FeedKey(KeyCode::Return); // COLLECT
        Step();
        Steps(4 * kFps);
        WndGameWin* win = UIProc::Instance()->m_wndGameWin.Get();
        const bool next = win && win->m_btnNext && win->m_btnNext->ActiveInHierarchy();
        const SceneObject* old = Game::Instance()->m_level.Get();
        KeyOnCycle(next ? KeyCode::Return : KeyCode::Escape);
        return NewLevel(old, "next-level");
    }

    bool ContinueAt(int stage) {
        Steps(40);
        const SceneObject* old = Game::Instance()->m_level.Get();
        m_part = "continue";
        Input::FeedKey(KeyCode::Return); // CONTINUE, then the rewarded video
        Step();
        if (!NewLevel(old, "continue")) return false;
        return WaitFor([stage] { return StageReady(stage); }, "the continued stage does not become ready");
    }

    bool Restart() {
        // The offer ends (or there is none): RESTART is the window's main button.
        Steps(40);
        Input::FeedKey(KeyCode::Escape); // NO THANKS, where a continue is offered
        Steps(90);
        const SceneObject* old = Game::Instance()->m_level.Get();
        m_part = "restart";
        KeyOnCycle(KeyCode::Return);
        return NewLevel(old, "restart");
    }

    bool Skip() {
        m_part = "play";
        GameUI* gameUi = UIProc::Instance()->m_gameUI.Get();
        SceneObject* button = gameUi ? gameUi->m_btnSkip.Get() : nullptr;
        if (!WaitFor([button] { return button && button->ActiveInHierarchy(); }, "no skip button"))
            return false;
        Steps(10);
        Vec2 at;
        const RectTransform* rect = button->GetComponent<RectTransform>();
        if (!rect || !UILayout::ScreenPoint(*rect, Vec2(0.5f), at)) {
            Fail("the skip button is not on the screen");
            return false;
        }
        const SceneObject* old = Game::Instance()->m_level.Get();
        m_part = "skip";
        Input::FeedPointer(PointerAction::Down, at.x, at.y);
        Steps(3);
        Input::FeedPointer(PointerAction::Up, at.x, at.y);
        Step();
        return NewLevel(old, "skip");
    }

private:
    App& m_app;
    bool m_paced = false;
    std::chrono::steady_clock::time_point m_next;
};

struct Worst {
    double us = 0;
    uint64_t frame = 0;
    int level = 0;
    size_t count = 0;
};

/// The worst frames of a run's frames (or of each frame at its best run), the start-up frame
/// apart, overall and by what the chain was doing.
void Report(const char* title, const std::vector<FrameTime>& frames) {
    std::map<std::string, Worst> parts;
    Worst all;
    std::vector<double> times;
    for (size_t i = 1; i < frames.size(); ++i) { // 0 is the start-up: the scene and its first level
        const FrameTime& f = frames[i];
        Worst& w = parts[f.part];
        ++w.count;
        times.push_back(f.us);
        for (Worst* x : {&w, &all}) {
            if (f.us > x->us) {
                x->us = f.us;
                x->frame = f.frame;
                x->level = f.level;
            }
        }
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times.empty() ? 0 : times[static_cast<size_t>(q * static_cast<double>(times.size() - 1))];
    };
    const auto over = std::count_if(times.begin(), times.end(), [](double us) { return us > 1000; });
    std::printf("%s: %zu frames, start-up frame %.2f ms (not counted)\n", title, frames.size(),
                frames.empty() ? 0 : frames.front().us / 1000);
    std::printf(
        "  worst %.3f ms (frame %llu, level %d), median %.3f ms, 99th percentile %.3f ms, %lld frames "
        "over 1 ms\n",
        all.us / 1000, static_cast<unsigned long long>(all.frame), all.level, at(0.5) / 1000, at(0.99) / 1000,
        static_cast<long long>(over));
    for (const auto& [name, w] : parts) {
        std::printf("  %-11s worst %.3f ms (frame %llu, level %d) of %zu frames\n", name.c_str(), w.us / 1000,
                    static_cast<unsigned long long>(w.frame), w.level, w.count);
    }
}

void WriteFrames(const std::string& path, const std::vector<FrameTime>& frames) {
    std::ofstream out(path);
    out << "# frame microseconds part level\n";
    for (const FrameTime& f : frames)
        out << f.frame << ' ' << f.us << ' ' << f.part << ' ' << f.level << '\n';
}

std::vector<FrameTime> ReadFrames(const std::string& path) {
    std::vector<FrameTime> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        FrameTime f;
        fields >> f.frame >> f.us >> f.part >> f.level;
        for (std::string word; fields >> word;) {
            f.part += " " + std::to_string(f.level);
            f.level = std::stoi(word);
        }
        frames.push_back(f);
    }
    return frames;
}

/// Plays the chain once in this process; 0 when it went through.
int PlayOnce(const std::map<int, std::vector<Answer>>& a, const fs::path& dir, const std::string& scriptOut,
             const std::string& framesOut, bool paced) {
    // Rewarded videos of two seconds, always filled; no interstitial in the chain (their pacing
    // would hold the game's input for seconds at a time); SKIP after one restart.
    const fs::path files = scriptOut.empty() ? dir : fs::path(scriptOut).parent_path();
    const fs::path ads = files / "chain_ads.json", settings = files / "chain_settings.json";
    std::ofstream(ads) << R"({"fill_rate": 1, "timeout_rate": 0, "load_latency": 0.2, "init_delay": 0.2,
 "rewarded_seconds": 2, "close_button_delay": 1, "viewer_close_delay": 0.1})";
    std::ofstream(settings) << R"({"ad_interstitial_start_at": 1000000, "skip_levels_num": 1})";
    std::vector<std::string> args = {
        "arcpark",    "--headless",        "--data-dir",      (dir / "data").string(), "--ads",
        ads.string(), "--remote-settings", settings.string(), "--analytics-url",       ""};
    if (!scriptOut.empty()) {
        args.push_back("--record");
        args.push_back(scriptOut);
    }
    std::vector<const char*> argp;
    for (const std::string& arg : args)
        argp.push_back(arg.c_str());
    LaunchSettings launch;
    if (int code = ParseCommandLine(static_cast<int>(argp.size()), argp.data(), launch); code != kGoOn)
        return code;
    int result = 0;
    {
        App app;
        if (int code = Boot(launch, GameCommands{}, &app); code != kGoOn) {
            Shutdown();
            return code;
        }
        Time::UseSimulatedRealtime(true);
        Chain chain(app, paced);
        chain.Step(); // start-up
        auto won = [&](int level) {
            return chain.Park(a.at(level), 0) && chain.Won() && chain.CollectAndNext();
        };
        bool ok = won(1) && won(2);
        // Level 3: a crash at its second stage, a continue there, the rest parked.
        ok = ok && chain.Park(a.at(3), 0, 1) && chain.Crash(1, a.at(3)[1]) && chain.ContinueAt(1) &&
             chain.Park(a.at(3), 1) && chain.Won() && chain.CollectAndNext();
        // Level 4: a crash at its first stage, RESTART, parked.
        ok = ok && chain.Crash(0, a.at(4)[0]) && chain.Restart() && won(4);
        // Level 5: a crash, RESTART, SKIP.
        ok = ok && chain.Crash(0, a.at(5)[0]) && chain.Restart() && chain.Skip();
        for (int level = 6; ok && level <= kLevels; ++level)
            ok = won(level);
        if (ok) chain.Steps(2 * kFps); // level 11's first frames
        if (!ok) chain.Fail("the chain stopped");
        if (ok && Stats::Instance().level() != kLevels + 1) chain.Fail("the chain did not end at level 11");
        result = chain.m_failed ? 1 : 0;
        WriteFrames(framesOut, chain.m_frames);
    }
    Shutdown();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::string arcpark = (fs::path(argv[0]).parent_path() / "arcpark").string();
    std::string scriptOut, framesOut, answersIn, answersKept;
    int runs = 3;
    bool paced = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--paced") {
            paced = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_chain: %s needs a value\n", flag.c_str());
            return 2;
        }
        ++i;
        if (flag == "--arcpark") {
            arcpark = argv[i];
        } else if (flag == "--script") {
            scriptOut = fs::absolute(argv[i]).string();
        } else if (flag == "--frames") {
            framesOut = fs::absolute(argv[i]).string();
        } else if (flag == "--runs") {
            runs = std::max(1, std::atoi(argv[i]));
        } else if (flag == "--answers") {
            answersKept = fs::absolute(argv[i]).string();
        } else if (flag == "--play") {
            answersIn = argv[i]; // one run, in a fresh process of its own
        } else {
            std::fprintf(stderr,
                         "usage: bench_chain [--arcpark PATH] [--runs N] [--script FILE] [--frames FILE]\n");
            return 2;
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("arcpark-bench-chain-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if (!answersIn.empty()) {
        const int code = PlayOnce(ReadAnswers(answersIn), dir, scriptOut, framesOut, paced);
        fs::remove_all(dir);
        return code;
    }

    const fs::path answersFile = answersKept.empty() ? dir / "answers.txt" : fs::path(answersKept);
    std::map<int, std::vector<Answer>> answers;
    if (!answersKept.empty() && fs::exists(answersFile)) {
        answers = ReadAnswers(answersFile);
    } else {
        answers = Solve(arcpark, dir);
        WriteAnswers(answersFile, answers);
    }
    for (int level = 1; level <= kLevels; ++level) {
        if (answers.count(level) == 0) {
            std::fprintf(stderr, "bench_chain: %s --solve gave no answers for level %d\n", arcpark.c_str(),
                         level);
            return 1;
        }
    }
    // Each run a fresh process, so that every level is read, built and copied for the first time
    // in each; a frame's best run stands for the game's cost, a run's worst for what the machine
    // made of it.
    std::vector<std::vector<FrameTime>> played;
    for (int run = 0; run < runs; ++run) {
        const std::string frames = (dir / ("frames" + std::to_string(run) + ".txt")).string();
        std::string command =
            std::string(argv[0]) + " --play " + answersFile.string() + " --frames " + frames;
        if (run == 0 && !scriptOut.empty()) command += " --script " + scriptOut;
        if (paced) command += " --paced";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_chain: run %d of the chain failed\n", run + 1);
            return 1;
        }
        played.push_back(ReadFrames(frames));
        if (played.back().size() != played.front().size()) {
            std::fprintf(stderr, "bench_chain: run %d played %zu frames, run 1 %zu\n", run + 1,
                         played.back().size(), played.front().size());
            return 1;
        }
    }
    std::vector<FrameTime> best = played.front();
    for (const auto& run : played) {
        for (size_t i = 0; i < best.size(); ++i)
            best[i].us = std::min(best[i].us, run[i].us);
    }
    std::printf("chain of levels 1-%d headless%s, %d fresh processes (target: every frame under 1 ms)\n",
                kLevels, paced ? ", a frame every 1/60 s of real time" : "", runs);
    Report("each frame at its best run", best);
    for (size_t run = 0; run < played.size(); ++run)
        Report(("run " + std::to_string(run + 1)).c_str(), played[run]);
    if (!framesOut.empty()) WriteFrames(framesOut, best);
    fs::remove_all(dir);
    return 0;
}
