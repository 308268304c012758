#include "bots/LevelSolver.h"
#include "bots/PlayerSimulation.h"
#include "engine/app/CommandLine.h"
#include "game/CommandHooks.h"

/// The bots' program: the game's command line with the level solver and the player simulation.
/// `arcpark --solve` and `arcpark --simulate-players` hand over to it.
int main(int argc, char** argv) {
    GameCommands commands = CommandHooks::Game();
    commands.solve = RunSolver;
    commands.simulatePlayers = PlayerSimulation::Run;
    return RunArcPark(argc, argv, commands);
}
