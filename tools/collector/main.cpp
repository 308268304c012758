// arcpark-collector: between the players' games and the analytics store. See Collector.h and
// docs/analytics.md.
#include "tools/collector/Collector.h"
#include "tools/collector/CollectorOptions.h"
#include "tools/collector/Metrics.h"
#include "tools/collector/Spool.h"
#include "tools/collector/StoreWriter.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

int main(int argc, char** argv) {
    CollectorOptions options;
    std::string error;
    if (!CollectorOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        if (error == "usage") {
            std::fputs(CollectorOptions::Usage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "arcpark-collector: %s\n", error.c_str());
        return 2;
    }
    // Every thread started below leaves SIGTERM and SIGINT to the one that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Spool spool(options.spool, options.spoolLimits);
    if (!spool.Open(error)) {
        std::fprintf(stderr, "arcpark-collector: spool %s: %s\n", options.spool.c_str(), error.c_str());
        return 1;
    }
    Metrics metrics;
    Collector collector(spool, metrics, options.http);
    if (!collector.Bind(options.host, options.port, error)) {
        std::fprintf(stderr, "arcpark-collector: %s\n", error.c_str());
        return 1;
    }
    StoreWriter writer(spool, metrics, options.store);
    std::printf("arcpark-collector: listening on http://%s:%d\n", options.host.c_str(), collector.Port());
    std::fflush(stdout);
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        collector.Stop();
    });
    collector.Serve();
    // What the games were told is kept is in the spool; what the store has not taken yet goes
    // now if it can, else at the next start.
    writer.Stop(std::chrono::seconds(5));
    if (waiter.joinable()) {
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    std::fprintf(stderr, "arcpark-collector: stopped; %llu bytes of rows wait in the spool\n",
                 static_cast<unsigned long long>(spool.Pending()));
    return 0;
}
