#pragma once

#include "bots/LevelSolver.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <sys/mman.h>
#include <sys/types.h>
#include <vector>

class App;

/// The processes of one solve: every try is a forked copy of the solving process, so that it
/// starts from exactly the state its answer will be played from. Slots shared by all the
/// processes bound the tries running at once; a copy that dies gives its slot back and is marked,
/// and the copies leave out the libraries no try calls while every symbol is bound.
class TryPool {
public:
    /// The outcome of try `i`, played in its copy once the clock stands at its press time.
    using Play = std::function<LevelSolver::Outcome(size_t i)>;

    /// Shares `jobs` slots between the processes forked from now on; false (errno set) when it cannot.
    static bool Open(int jobs);
    static void Close();

    /// In a level's solving process, before its first stage: the mark for dead copies, the slot
    /// given back on a crash, and the unused libraries left out of the copies.
    static void StartLevel();
    /// Moves the private memory of this process onto 2 MB pages where it can, before a stage's
    /// tries fork from it: a fork then copies one page table entry for each 2 MB instead of 512,
    /// and each try's exit has as few to take down.
    static void GatherIntoHugePages();
    /// A copy died while libraries were left out: the stage is to be solved again with them.
    static bool CopyDiedWithoutLibraries();
    /// Copies forked from now on get every library again; the mark of dead copies is cleared.
    static void BringLibrariesBack();
    /// Notes that a copy died before it could report.
    static void MarkCopyDied();

    /// Plays every try from the current state of the game, which this process keeps as it is:
    /// `waits[i]` is try i's press time in frames, `frame` the frames already run.
    static std::vector<LevelSolver::Outcome> PlayAll(App& app, const std::vector<int>& waits, int frame,
                                                     const Play& play);

    /// fork(), waiting a moment while the system is out of processes; says so when it gives up.
    static pid_t Fork();
    /// Waits for the child `pid` to end.
    static void Wait(pid_t pid);

    /// `count` objects in memory that the processes forked from now on share; null when there is none.
    template <class T> static T* SharedArray(size_t count) {
        void* p = mmap(nullptr, sizeof(T) * std::max<size_t>(count, 1), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<T*>(p);
    }
    template <class T> static void FreeShared(T* p, size_t count) {
        if (p) munmap(p, sizeof(T) * std::max<size_t>(count, 1));
    }

private:
    struct TryResult;
    static void LeaveOutUnusedLibraries();
    static void GiveSlotBackOnDeath();
    static void TakeSlot();
    static void ForkEach(App& app, const std::vector<int>& waits, int frame, TryResult* results,
                         bool eachRunsItsClock, const Play& play);
};
