/*
 * Starts the program: the level solver sees the command line first, then RunArcPark gets it with a
 * table of callbacks for solving, checking, simulating and service settings.
 */
#include "engine/app/CommandLine.h"
#include "game/GameContentCheck.h"
#include "game/LevelSolver.h"
#include "game/PlayerSimulation.h"
#include "persistence/CoreConfig.h"

int main(int argc, char** argv) {
    LevelSolver::BindSymbolsForTries(argc, argv);
    // Settings go in as functions, so no build value is read while this table is filled.
    return RunArcPark(argc, argv,
                      GameCommands{.solve = RunSolver,
                                   .checkContent = GameContentCheck::Run,
                                   .remoteSettingsSource = [] { return CoreConfig::RemoteSettingsUrl(); },
                                   .analyticsUrl = [] { return CoreConfig::AnalyticsUrl(); },
                                   .analyticsKey = [] { return CoreConfig::AnalyticsCollectorKey(); },
                                   .simulatePlayers = PlayerSimulation::Run});
}
