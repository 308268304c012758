// Preloaded into the solver by a test: a library the tries are not expected to need, yet its fork
// handler runs in every forked copy, so a copy without it dies at once.
#include <pthread.h>

static volatile int s_forks;

static void CountFork(void) {
    s_forks = s_forks + 1;
}

__attribute__((constructor)) static void RegisterForkHandler(void) {
    pthread_atfork(0, 0, CountFork);
}
