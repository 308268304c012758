/*
 * Fills one GameCommands record with the content check and three callables that read CoreConfig
 * when called, not while the record is built.
 */
#include "game/CommandHooks.h"

#include "game/GameContentCheck.h"
#include "persistence/CoreConfig.h"

GameCommands CommandHooks::Game() {
    GameCommands commands;
    commands.checkContent = GameContentCheck::Run;
    commands.remoteSettingsSource = [] { return CoreConfig::RemoteSettingsUrl(); };
    commands.analyticsUrl = [] { return CoreConfig::AnalyticsUrl(); };
    commands.analyticsKey = [] { return CoreConfig::AnalyticsCollectorKey(); };
    return commands;
}
