/*
 * Plays the game headless as a crowd of seeded virtual players over a simulated calendar,
 * scattering each shot around a solved drag. The run first gets the solution, from a given file or
 * from a child process that solves the levels, then either plays its players itself or forks jobs
 * that each take a share. Each session starts a new App on the player's own data folder, so
 * progress passes from one session to the next on disk. Clock, preferences, stats, random and
 * input are process-wide and must be set up again before each App starts.
 */
#include "game/PlayerSimulation.h"

#include "engine/app/App.h"
#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/EventOutbox.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UILayout.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/SolverLines.h"
#include "persistence/GameClock.h"
#include "persistence/Stats.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr float kAim = 0.5f; ///< seconds the finger is held on the drag, as the solver does

/// What one virtual player is like, drawn once from its seed.
struct Player {
    int index = 0;
    float dragError = 10;   ///< pixels: the spread of its release around the parking drag
    float reaction = 0.25f; ///< seconds late on a timed stage, on average
    float engagement = 1;   ///< scales the chance of coming back
    float continueChance = 0.35f, skipChance = 0.3f, doubleChance = 0.3f;
    int installDay = 0;
    std::mt19937 rng;

    // The distributions are made anew for each draw, so the generator alone holds the state of the
    // sequence.
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    float Normal(float sigma) { return std::normal_distribution<float>(0, sigma)(rng); }
    bool Chance(float p) { return Uniform(0, 1) < p; }
};

Player MakePlayer(uint32_t seed, int index, int days) {
    Player p;
    p.index = index;
    // The stream depends on the run's seed and the index alone, so a player is the same whichever
    // job plays it. Traits and later decisions draw from this one stream: adding or reordering a
    // draw changes what comes after it.
    p.rng.seed(seed * 1000003u + static_cast<uint32_t>(index));
    const float skill = p.Uniform(0, 1);
    // Skill 1 gives a spread of 3 pixels, skill 0.5 gives 3 + 22 * 0.25 = 8.5, and skill 0 gives
    // 25.
    p.dragError = 3 + 22 * (1 - skill) * (1 - skill);
    p.reaction = 0.12f + 0.3f * (1 - skill);
    p.engagement = p.Uniform(0.5f, 1.3f);
    p.continueChance = p.Uniform(0.1f, 0.6f);
    p.skipChance = p.Uniform(0.1f, 0.5f);
    p.doubleChance = p.Uniform(0.15f, 0.5f);
    // Installs fall in the first half of the calendar, so 30 days give an install day from 0 to
    // 15.
    p.installDay = std::uniform_int_distribution<int>(0, std::max(0, days / 2))(p.rng);
    return p;
}

bool Shown(Scene& scene, const char* path) {
    SceneObject* o = scene.Find(path);
    return o && o->ActiveInHierarchy();
}

/// A finger down and up on a button, as a player taps it.
bool Tap(App& app, const char* path) {
    SceneObject* o = app.GetScene().Find(path);
    const RectTransform* r = o && o->ActiveInHierarchy() ? o->GetComponent<RectTransform>() : nullptr;
    Vec2 p;
    // An absent or inactive button returns false before any frame is stepped, which lets callers
    // try one button and fall back to another.
    if (!r || !UILayout::ScreenPoint(*r, Vec2(0.5f), p)) return false;
    Input::FeedPointer(PointerAction::Down, p.x, p.y);
    app.StepFrame(kFrame);
    Input::FeedPointer(PointerAction::Up, p.x, p.y);
    app.StepFrame(kFrame);
    return true;
}

/// Steps frames until `done` or `seconds` of game time went by.
template <class Done> bool RunUntil(App& app, float seconds, Done done) {
    // The condition is tested before each frame, so one that already holds costs no game time, and
    // once more after the last frame. A condition that is always false makes this a plain wait.
    for (float t = 0; t < seconds; t += kFrame) {
        if (done()) return true;
        app.StepFrame(kFrame);
    }
    return done();
}

// Alternates between clearing windows and shooting. The player is held by reference, so its random
// stream runs on from session to session.
class Session {
public:
    Session(App& app, Player& player, const SolverLines& solution)
        : m_app(app), m_player(player), m_solution(solution) {}

    /// Plays `shots` shots, answering the windows as they come.
    void Play(int shots) {
        for (int shot = 0; shot < shots; ++shot) {
            if (!ReadyForAShot()) return;
            Shoot();
        }
    }

private:
    Scene& GetScene() { return m_app.GetScene(); }
    LevelController* Controller() {
        Game* game = Game::Instance();
        return game ? game->m_levelController.Get() : nullptr;
    }
    /// Deals with the windows until a stage takes a shot; false when the game is stuck.
    bool ReadyForAShot() {
        // Each pass answers one window or waits up to a second, so the limit ends a session that
        // never reaches a ready stage instead of looping forever.
        for (int step = 0; step < 40; ++step) {
            Scene& scene = GetScene();
            // Windows come before the ready check, so a shot is not fired while one of them is
            // still open.
            if (Shown(scene, "UI/GameWin")) {
                AnswerWin();
            } else if (Shown(scene, "UI/GameOver")) {
                AnswerGameOver();
            } else if (Shown(scene, "UI/RateUS")) {
                Tap(m_app, "UI/RateUS/Close");
                RunUntil(m_app, 0.5f, [] { return false; });
            } else if (LevelController* c = Controller(); c && c->isReady) {
                // Skipping is considered only after two game overs here. The chance comes last in
                // the condition, so the random stream advances only when the button is really on
                // offer.
                if (m_failsHere >= 2 && Shown(scene, "UI/GameUI/Skip") &&
                    m_player.Chance(m_player.skipChance)) {
                    Tap(m_app, "UI/GameUI/Skip");
                    m_failsHere = 0;
                    RunUntil(m_app, 40, [&] { return !Shown(GetScene(), "UI/GameUI/Skip"); });
                    m_readyAt = Time::TimeSinceStart();
                    continue;
                }
                return true;
            } else {
                // Frame by frame, to see the moment the stage takes a shot: timed stages count from it.
                RunUntil(m_app, 1, [&] {
                    // The ready moment is stored inside the condition because the wait ends on
                    // that very frame; the next pass of the outer loop then returns true.
                    LevelController* now = Controller();
                    if (now && now->isReady) m_readyAt = Time::TimeSinceStart();
                    return (now && now->isReady) || Shown(GetScene(), "UI/GameWin") ||
                           Shown(GetScene(), "UI/GameOver");
                });
            }
        }
        return false;
    }
    void AnswerWin() {
        m_failsHere = 0;
        // The result of the wait is ignored: if the button has not shown up in time, the taps
        // below simply do nothing.
        RunUntil(m_app, 1.5f, [&] { return Shown(GetScene(), "UI/GameWin/Collect"); });
        if (Shown(GetScene(), "UI/GameWin/CoinsX2") && m_player.Chance(m_player.doubleChance))
            Tap(m_app, "UI/GameWin/CoinsX2");
        else
            Tap(m_app, "UI/GameWin/Collect");
        // A video plays, or the coins fly; then the window offers to go on.
        RunUntil(m_app, 40, [&] {
            return Shown(GetScene(), "UI/GameWin/NoThanks") || Shown(GetScene(), "UI/GameWin/Next") ||
                   !Shown(GetScene(), "UI/GameWin");
        });
        RunUntil(m_app, 0.5f, [] { return false; });
        // The tap's own result picks the button: the second is tried only when the first is not
        // there.
        if (!Tap(m_app, "UI/GameWin/Next")) Tap(m_app, "UI/GameWin/NoThanks");
        // A provisional start, replaced if the ready check sees the next stage become ready.
        m_readyAt = Time::TimeSinceStart();
    }
    // Either continues, by the player's chance, or restarts. When the restart button cannot be
    // tapped yet, the offer is declined first and the restart follows once its button appears.
    void AnswerGameOver() {
        ++m_failsHere;
        RunUntil(m_app, 1, [&] {
            return Shown(GetScene(), "UI/GameOver/Continue") || Shown(GetScene(), "UI/GameOver/Restart");
        });
        if (Shown(GetScene(), "UI/GameOver/Continue") && m_player.Chance(m_player.continueChance)) {
            Tap(m_app, "UI/GameOver/Continue");
            RunUntil(m_app, 40, [&] { return !Shown(GetScene(), "UI/GameOver"); });
        } else if (!Tap(m_app, "UI/GameOver/Restart")) {
            Tap(m_app, "UI/GameOver/NoThanks");
            RunUntil(m_app, 10, [&] { return Shown(GetScene(), "UI/GameOver/Restart"); });
            Tap(m_app, "UI/GameOver/Restart");
        }
        m_readyAt = Time::TimeSinceStart();
    }
    void Shoot() {
        LevelController* c = Controller();
        const int levels = std::max(1, m_solution.Levels());
        // Levels past the last solved one wrap around: with 50 solved levels, level 50 stays 50
        // and level 51 uses the drag of level 1. The lower bound of 1 above keeps the modulo from
        // dividing by zero.
        const int level = (Stats::Instance().level() - 1) % levels + 1;
        const SolverLines::Stage* stage = c ? m_solution.Find(level, c->m_index + 1) : nullptr;
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        // Without a solved stage the press and the release both aim at the middle of the screen,
        // so only the player's error bends the shot.
        float pressX = w / 2, pressY = h / 2, releaseX = w / 2;
        float wait = 0.4f;
        if (stage) {
            pressX = stage->pressX;
            pressY = stage->pressY;
            releaseX = stage->releaseX;
            if (stage->pressAt) wait = *stage->pressAt;
        }
        // A solved press time of 1.2 s, a reaction of 0.2 s and a random part of -0.05 s give 1.35
        // s. The spread is half the reaction, so slower players are also less steady, and the
        // floor keeps an early draw from going below 0.05 s.
        wait = std::max(0.05f, wait + m_player.reaction + m_player.Normal(m_player.reaction * 0.5f));
        releaseX += m_player.Normal(m_player.dragError);
        // Time already gone since the stage became ready counts towards the wait: ready 0.3 s ago
        // with a wait of 0.5 s leaves about 0.2 s to step.
        RunUntil(m_app, wait, [&] { return Time::TimeSinceStart() >= m_readyAt + wait; });
        Input::FeedPointer(PointerAction::Down, pressX, pressY);
        // The press is held for two frames before the finger moves, so the game handles it at the
        // press point first.
        m_app.StepFrame(kFrame);
        m_app.StepFrame(kFrame);
        Input::FeedPointer(PointerAction::Move, releaseX, pressY);
        RunUntil(m_app, kAim, [] { return false; });
        Input::FeedPointer(PointerAction::Up, releaseX, pressY);
        RunUntil(m_app, 1.8f, [] { return false; });
        // This estimate stands only if the stage is already ready when the next shot is prepared;
        // otherwise the observed moment replaces it.
        m_readyAt = Time::TimeSinceStart() + 1.0f; // the next stage is ready 2.8 s after the release
    }

    App& m_app;
    Player& m_player;
    const SolverLines& m_solution;
    // A skip clears it too, so the next stage starts with no failures counted.
    int m_failsHere = 0; ///< crashes since the last win
    float m_readyAt = 0; ///< game time the current stage took shots from
};

/// The first day of the simulated calendar: a fixed date, so that runs repeat.
GameClock::TimePoint CalendarStart() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 2;
    t.tm_hour = 9;
    // A negative value leaves it to mktime to work out daylight saving for the local time zone.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

struct Totals {
    int sessions = 0;
};

// Walks one player through the calendar from its install day, deciding day by day whether it
// returns and playing each session in a newly started game.
void PlayPlayer(const PlayerSimulation::Options& o, const fs::path& base, int index,
                const SolverLines& solution, Totals& totals) {
    Player player = MakePlayer(o.seed, index, o.days);
    char name[32];
    // The start-up cleanup finds old folders by this "player-" prefix, so the two must change
    // together.
    std::snprintf(name, sizeof name, "player-%05d", index);
    const fs::path folder = base / name;
    for (int day = player.installDay; day < o.days; ++day) {
        // Day zero is always played: testing it first spends no draw and keeps zero from being
        // raised to a negative power. On later days engagement scales the curve, so 1.3 makes day
        // 1 about 58 % instead of 45 %.
        const int since = day - player.installDay;
        // A casual game's curve: about 45 % back on day 1, 15 % on day 7, 7 % on day 30.
        if (since > 0 &&
            !player.Chance(player.engagement * 0.45f * std::pow(static_cast<float>(since), -0.55f)))
            continue;
        // Only the install day can hold a second session, with a chance of 30 %.
        const int sessionsToday = since == 0 ? 1 + (player.Chance(0.3f) ? 1 : 0) : 1;
        for (int s = 0; s < sessionsToday; ++s) {
            const GameClock::TimePoint start = CalendarStart() + std::chrono::hours(24 * day) +
                                               std::chrono::minutes(static_cast<int>(player.Uniform(0, 600)));
            // One process plays many players in turn, so what the last session left in
            // process-wide state is dropped before this player's folder is opened.
            Stats::Reset();
            Preferences::Close();
            DataDir::Set(folder);
            Preferences::Open(folder);
            // The game's calendar advances with simulated frames, not with the time the run takes.
            // The start is captured by value because the source stays installed after this loop's
            // variable is gone.
            GameClock::SetSource([start] {
                return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(Time::TimeSinceStartPrecise()));
            });
            Time::Reset();
            Time::UseSimulatedRealtime(true);
            // The game's own randomness gets a seed per session, separate from the player's
            // stream, so a change in the game's draws does not shift the player's traits.
            Random::Seed(o.seed ^ static_cast<uint32_t>(index * 7919 + day * 131 + s));
            Input::Reset();
            {
                // The inner scope destroys the session and the app before the outbox is flushed.
                App app;
                std::string error;
                // A failed start gives up this player's remaining days, while the caller goes on
                // to the next player.
                if (!app.Start(
                        [](Scene& scene, std::string& err) {
                            return SceneLoader::LoadScene("scenes/game.json", scene, err);
                        },
                        error)) {
                    std::fprintf(stderr, "arcpark: %s\n", error.c_str());
                    return;
                }
                RunUntil(app, 0.6f, [] { return false; });
                Tap(app, "UI/MainMenu/Play");
                Session session(app, player, solution);
                session.Play(std::uniform_int_distribution<int>(6, 20)(player.rng));
            }
            // The session is over: what it logged goes out before the next player's starts.
            EventOutbox::Flush(std::chrono::seconds(10));
            ++totals.sessions;
        }
    }
}

/// In a child just forked: SIGTERM when the process that forked it ends.
void DieWithParent() {
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
}

/// `arcpark --solve` of this very program into `path`: a child of its own, no shell between. Its
/// data folder is one of the simulation's, its messages go to `log`.
bool SolveInto(const fs::path& base, const std::string& path, std::string& error) {
    const std::string log = (base / "solve.log").string();
    // Close-on-exec keeps the raw descriptors out of the solver; the copies that dup2 makes on 1
    // and 2 do not inherit the flag and stay open.
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) return error = "cannot write " + path + ": " + std::strerror(errno), false;
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (err < 0) {
        ::close(out);
        return error = "cannot write " + log + ": " + std::strerror(errno), false;
    }
    // These strings are built before the fork, so the child only has to redirect its output and
    // exec.
    const std::string content = Content::Root().string();
    const std::string data = (base / "solver").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        DieWithParent(); // a simulation stopped takes its solver with it
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The link in /proc names the running binary whatever the working directory. If exec
        // fails, the child leaves with 127, which the parent reports as the exit code.
        const char* argv[] = {"arcpark",    "--solve",    "--content", content.c_str(),
                              "--data-dir", data.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) return error = std::string("cannot start the solver: ") + std::strerror(errno), false;
    int status = 0;
    // A wait interrupted by a signal is repeated, so the status is not read before the child has
    // ended.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return error = "the solver (arcpark --solve) failed with " +
                       (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status))) +
                       "; see " + log + " (or give --solution)",
               false;
    return true;
}

// Splits the players over child processes that run the same command line with a share added: four
// jobs get 0/4, 1/4, 2/4 and 3/4.
int RunJobs(const PlayerSimulation::Options& o) {
    std::vector<pid_t> children;
    for (int j = 0; j < o.jobs; ++j) {
        std::vector<std::string> args = o.command;
        args.push_back("--simulate-share");
        args.push_back(std::to_string(j) + "/" + std::to_string(o.jobs));
        pid_t pid = ::fork();
        if (pid == 0) {
            DieWithParent(); // no players left playing when the run is stopped
            std::vector<char*> argv;
            // The pointers refer into the strings of args, which must stay unchanged until exec.
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv("/proc/self/exe", argv.data());
            ::_exit(127);
        }
        if (pid > 0) children.push_back(pid);
    }
    int result = 0;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // One failed job marks the whole run as failed, but the others are still waited for.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = 1;
    }
    return result;
}

} // namespace

int PlayerSimulation::Run(const Options& o) {
    const fs::path base = DataDir::Path() / "simulation";
    std::string solutionPath = o.solution;
    if (solutionPath.empty()) {
        // Solved once per run, by the solver's own command line; the other jobs get the file.
        std::error_code ec;
        fs::create_directories(base, ec);
        solutionPath = (base / "solve.txt").string();
        // Only the process that is not a share solves; a share finds the finished file through the
        // option added below.
        if (o.shareCount == 1) {
            std::fprintf(stderr, "arcpark: solving the levels first (give --solution to skip this)\n");
            std::string error;
            if (!SolveInto(base, solutionPath, error)) {
                std::fprintf(stderr, "arcpark: %s\n", error.c_str());
                return 1;
            }
        }
    }
    SolverLines solution;
    std::string error;
    if (!solution.Read(solutionPath, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 2;
    }
    // Shares must not do this: they run side by side, and one would delete folders another is
    // already playing in.
    if (o.shareCount == 1) {
        // A fresh start: the same seed plays the same games.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(base, ec))
            if (entry.path().filename().string().rfind("player-", 0) == 0) fs::remove_all(entry.path(), ec);
    }
    // The share test also stops the recursion, as a child started by a job split plays its part
    // instead of splitting again.
    if (o.jobs > 1 && o.shareCount == 1) {
        Options share = o;
        if (o.solution.empty()) share.command.insert(share.command.end(), {"--solution", solutionPath});
        return RunJobs(share);
    }

    const auto began = std::chrono::steady_clock::now();
    Application::SetDebugBuild(false);
    Totals totals;
    // Players are dealt out in strides: with 10 players, share 1 of 4 plays 1, 5 and 9, and the
    // count printed below is (10 - 1 + 4 - 1) / 4 = 3.
    for (int i = o.shareIndex; i < o.players; i += o.shareCount)
        PlayPlayer(o, base, i, solution, totals);
    GameClock::SetSource(nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("simulated %d players (share %d/%d) over %d days: %d sessions in %.1f s\n",
                (o.players - o.shareIndex + o.shareCount - 1) / o.shareCount, o.shareIndex, o.shareCount,
                o.days, totals.sessions, seconds);
    return 0;
}
