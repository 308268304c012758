#include "engine/app/CommandLine.h"
#include "game/LevelSolver.h"
#include "persistence/CoreConfig.h"

int main(int argc, char** argv) {
    return RunArcPark(argc, argv, GameCommands{.solve = RunSolver, .remoteSettingsSource = [] {
                                                   return CoreConfig::RemoteSettingsUrl();
                                               }});
}
