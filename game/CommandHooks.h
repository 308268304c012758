#pragma once

#include "engine/app/CommandLine.h"

/// The game's hooks into the command line that every program built from it shares: its content
/// checks, remote settings and analytics addresses.
class CommandHooks {
public:
    static GameCommands Game();
};
