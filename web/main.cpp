#include "engine/app/CommandLine.h"
#include "persistence/CoreConfig.h"

// The page's program: the game alone. The desktop's tools (the level solver, the player
// simulation, the content check) are not linked into the browser's module.
int main(int argc, char** argv) {
    return RunArcPark(argc, argv,
                      GameCommands{.remoteSettingsSource = [] { return CoreConfig::RemoteSettingsUrl(); },
                                   .analyticsUrl = [] { return CoreConfig::AnalyticsUrl(); },
                                   .analyticsKey = [] { return CoreConfig::AnalyticsCollectorKey(); }});
}
