#include "bots/TryPool.h"

#include "engine/app/App.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <semaphore.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // the kernel's value (Linux 6.1); older C library headers lack it
#endif

namespace {

constexpr int kClockFrames = 150; ///< frames that cost about a fork and an exit

/// The libraries the tries run: the C and C++ runtimes, physics (all of Bullet, as its libraries
/// share inline functions), the store, SDL's clock, image decoding for a prefab a stage loads late,
/// the sanitizers' runtimes, and the two whose fork handlers run in every copy.
// clang-format off
constexpr std::string_view kTryLibraries[] = {
    "ld-linux", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libBullet", "libLinearMath.so",
    "libsqlite3.so", "libSDL2-2.0.so", "libstb.so", "libasan.so", "libubsan.so", "libp11-kit.so",
    "libgnutls.so"};
// clang-format on

/// A file name such as libfoo.so or libfoo.so.1.2.
bool IsSharedLibrary(std::string_view name) {
    const size_t at = name.rfind(".so");
    if (at == std::string_view::npos || at == 0) return false;
    return name.substr(at + 3).find_first_not_of("0123456789.") == std::string_view::npos;
}

bool IsTryLibrary(std::string_view name) {
    return std::any_of(std::begin(kTryLibraries), std::end(kTryLibraries),
                       [&](std::string_view kept) { return name.substr(0, kept.size()) == kept; });
}

struct Range {
    uintptr_t lo, hi;
};
/// Mappings of libraries that forked copies do not get.
std::vector<Range> s_leftOut;

/// Set, in memory shared by a level's processes, when a copy died before it could report.
int* s_copyDied = nullptr;

/// Slots for tries running at once, shared by every process of one solve.
sem_t* s_slots = nullptr;

/// The `done` of the try this copy plays, set just before its fork: a copy that dies of a signal,
/// even inside fork() (a library's fork handler), marks it and gives its slot back on the way out.
volatile int* s_heldSlot = nullptr;

constexpr int kFinished = 1, kDied = 2;

extern "C" void GiveSlotBackAndDie(int signal) {
    if (volatile int* held = s_heldSlot) {
        s_heldSlot = nullptr;
        *held = kDied;
        sem_post(s_slots);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

/// Whether 2 MB at `chunk` are mostly in use already: a collapse fills the rest.
bool MostlyResident(void* chunk, size_t size, std::vector<unsigned char>& resident) {
    if (mincore(chunk, size, resident.data()) != 0) return false;
    return std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }) >=
           static_cast<long>(resident.size() / 2);
}

/// The anonymous private mapping (or the heap) of a line of /proc/self/maps, else false.
bool PrivateAnonymous(const std::string& line, uintptr_t& lo, uintptr_t& hi) {
    unsigned long long offset = 0, inode = 0;
    char perms[8] = {}, device[16] = {}, name[32] = {};
    const int fields = std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %7s %llx %15s %llu %31s", &lo,
                                   &hi, perms, &offset, device, &inode, name);
    // Anonymous and the heap only: not the stack, nor files or shared memory.
    const bool anonymous = fields == 6 || (fields == 7 && std::strcmp(name, "[heap]") == 0);
    return fields >= 6 && anonymous && inode == 0 && std::strcmp(perms, "rw-p") == 0;
}

/// The path of a line of /proc/self/maps naming a shared library, with its mapping; else false.
bool LibraryMapping(const std::string& line, uintptr_t& lo, uintptr_t& hi, std::string_view& name) {
    int pathAt = -1;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &lo, &hi, &pathAt) < 2 ||
        pathAt < 0)
        return false;
    const std::string_view path = std::string_view(line).substr(static_cast<size_t>(pathAt));
    name = path.substr(path.rfind('/') + 1);
    return !path.empty() && path[0] == '/' && IsSharedLibrary(name);
}

} // namespace

struct TryPool::TryResult {
    int done = 0;
    LevelSolver::Outcome outcome;
};

bool TryPool::Open(int jobs) {
    s_slots = SharedArray<sem_t>(1);
    return s_slots && sem_init(s_slots, 1, static_cast<unsigned>(jobs)) == 0;
}

void TryPool::Close() {
    sem_destroy(s_slots);
    FreeShared(s_slots, 1);
    s_slots = nullptr;
}

void TryPool::StartLevel() {
    s_copyDied = SharedArray<int>(1);
    GiveSlotBackOnDeath();
    LeaveOutUnusedLibraries();
}

void TryPool::GatherIntoHugePages() {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20, kLargest = uintptr_t{1} << 30;
    std::vector<unsigned char> resident(kHuge / static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)));
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        uintptr_t lo = 0, hi = 0;
        if (!PrivateAnonymous(line, lo, hi)) continue;
        // A mapping that large is a reservation (the address sanitizer's shadow, for one), mostly empty.
        if (hi - lo > kLargest) continue;
        for (uintptr_t at = (lo + kHuge - 1) & ~(kHuge - 1); at + kHuge <= hi; at += kHuge) {
            void* chunk = reinterpret_cast<void*>(at);
            // Refused, the copies stay on small pages: slower, no different.
            if (MostlyResident(chunk, kHuge, resident)) madvise(chunk, kHuge, MADV_COLLAPSE);
        }
    }
}

/// Keeps the libraries no try calls (sound, network, windows: most of the hundred the program
/// loads) out of every copy forked from now on, so that each fork and exit handles a fifth of the
/// mappings. Only when every symbol was bound at start (LD_BIND_NOW, which `arcpark` sets when
/// it hands a solve over): a lazy lookup reads the tables of every library.
void TryPool::LeaveOutUnusedLibraries() {
    const char* boundNow = std::getenv("LD_BIND_NOW");
    if (!boundNow || !*boundNow) return;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        uintptr_t lo = 0, hi = 0;
        std::string_view name;
        if (!LibraryMapping(line, lo, hi, name) || IsTryLibrary(name)) continue;
        if (madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTFORK) == 0) s_leftOut.push_back({lo, hi});
    }
}

bool TryPool::CopyDiedWithoutLibraries() {
    return s_copyDied && *s_copyDied && !s_leftOut.empty();
}

void TryPool::BringLibrariesBack() {
    for (const Range& r : s_leftOut)
        madvise(reinterpret_cast<void*>(r.lo), r.hi - r.lo, MADV_DOFORK);
    s_leftOut.clear();
    if (s_copyDied) *s_copyDied = 0;
}

void TryPool::MarkCopyDied() {
    if (s_copyDied) *s_copyDied = 1;
}

pid_t TryPool::Fork() {
    for (int attempt = 0;; ++attempt) {
        const pid_t pid = fork();
        if (pid >= 0 || errno != EAGAIN || attempt == 100) {
            if (pid < 0) std::fprintf(stderr, "arcpark: cannot start a try: %s\n", std::strerror(errno));
            return pid;
        }
        usleep(20000);
    }
}

void TryPool::Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void TryPool::GiveSlotBackOnDeath() {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, GiveSlotBackAndDie);
}

void TryPool::TakeSlot() {
    while (sem_wait(s_slots) != 0 && errno == EINTR) {
    }
}

/// Forks one copy of this process for each try, runs the clock forward from `frame` to the try's
/// press time (here between the forks, or with `eachRunsItsClock` in each copy), and waits for
/// them all.
void TryPool::ForkEach(App& app, const std::vector<int>& waits, int frame, TryResult* results,
                       bool eachRunsItsClock, const Play& play) {
    std::vector<size_t> order(waits.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return waits[a] < waits[b]; });
    std::map<pid_t, size_t> running;
    for (size_t i : order) {
        for (; !eachRunsItsClock && frame < waits[i]; ++frame)
            app.StepFrame(App::kHeadlessFrameTime);
        TakeSlot();
        s_heldSlot = &results[i].done;
        const pid_t pid = Fork();
        if (pid == 0) {
            for (; frame < waits[i]; ++frame)
                app.StepFrame(App::kHeadlessFrameTime);
            results[i].outcome = play(i);
            s_heldSlot = nullptr;
            results[i].done = kFinished;
            sem_post(s_slots);
            _exit(0);
        }
        s_heldSlot = nullptr;
        if (pid < 0)
            sem_post(s_slots);
        else
            running[pid] = i;
    }
    for (const auto& [pid, i] : running) {
        Wait(pid);
        // Killed outright, it gave its slot back through nobody.
        if (!results[i].done) sem_post(s_slots);
    }
}

std::vector<LevelSolver::Outcome> TryPool::PlayAll(App& app, const std::vector<int>& waits, int frame,
                                                   const Play& play) {
    std::vector<LevelSolver::Outcome> outcomes(waits.size());
    if (waits.empty()) return outcomes;
    TryResult* results = SharedArray<TryResult>(waits.size());
    if (!results) return outcomes;
    std::fflush(stdout);
    std::fflush(stderr);
    // A copy that only runs the clock on for the others costs a fork and an exit. Unless the frames
    // the tries would run twice come to more than that (a batch of press times), each try runs its
    // own clock on.
    int latest = frame, frames = 0;
    for (const int wait : waits) {
        latest = std::max(latest, wait);
        frames += wait - frame;
    }
    if (frames - (latest - frame) <= kClockFrames) {
        ForkEach(app, waits, frame, results, true, play);
    } else if (const pid_t clock = Fork(); clock == 0) {
        ForkEach(app, waits, frame, results, false, play);
        _exit(0);
    } else if (clock > 0) {
        Wait(clock);
    }
    for (size_t i = 0; i < waits.size(); ++i) {
        if (results[i].done == kFinished)
            outcomes[i] = results[i].outcome;
        else
            MarkCopyDied();
    }
    FreeShared(results, waits.size());
    return outcomes;
}
