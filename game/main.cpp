#include "engine/app/CommandLine.h"
#include "game/GameContentCheck.h"
#include "game/LevelSolver.h"

int main(int argc, char** argv) {
    return RunArcPark(argc, argv, GameCommands{.solve = RunSolver, .checkContent = GameContentCheck::Run});
}
